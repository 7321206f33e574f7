#pragma once

// Firebird messages (the byte buffers rows and parameters travel in): how a column
// is described to the caller and how a row is decoded into Variants. How a Variant
// becomes a parameter of the statement's own type is in FirebirdParameters.h.

#include "connections/access/DateTimeText.h"
#include "connections/access/FirebirdArrays.h"
#include "connections/access/FirebirdClient.h"
#include "connections/access/FirebirdLimits.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bramblecast::detail::firebird {

// Blobs are read and written in segments of at most this many bytes.
constexpr unsigned kBlobChunk = 32768;

// Messages are byte buffers without alignment guarantees.
template <typename T>
T Load(const unsigned char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void Store(unsigned char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

enum class SlotKind : std::uint8_t {
    Null,  // the untyped NULL of a select list or of "? IS NULL"
    Short,
    Long,
    Int64,
    Float,
    Double,
    Date,
    Time,
    Timestamp,
    Char,
    VarChar,
    Blob,
    Boolean,
    Array,
};

// Where one value lies in a message and how to read or write it.
struct Slot {
    SlotKind kind = SlotKind::Null;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    // Bytes of a CHAR or VARCHAR (without the VARCHAR's length word).
    unsigned length = 0;
    // Characters of a CHAR in UTF8 or UNICODE_FSS, whose buffer has room for the
    // longest characters and is filled up with blanks beyond the value; 0 otherwise.
    unsigned characters = 0;
    // Digits after the decimal point of a NUMERIC or DECIMAL.
    int fractionDigits = 0;
    // NUMERIC/DECIMAL, read and written as exact decimal text.
    bool exact = false;
    // Character set OCTETS: bytes rather than text.
    bool octets = false;
    bool textBlob = false;
    // The character set a text blob is stored in, when its bytes are read as UTF-8
    // (0: read as stored).
    unsigned blobCharSet = 0;
    // A blob whose value also comes inline when it is short: the index of that
    // VARCHAR slot, which is NULL when the value is too long to come that way.
    int inlineSlot = -1;
    // A VARCHAR parameter that stands for a blob parameter of the statement (see
    // BlobsAsStrings): a value longer than it holds goes through a blob handle.
    bool blobCarrier = false;
    // An ARRAY column: its index in MessageLayout::arrays.
    int arrayColumn = -1;
};

struct MessageLayout {
    std::vector<Slot> slots;
    std::vector<ArrayColumn> arrays;
    unsigned length = 0;
};

// Text in these character sets is read as it is stored: NONE and OCTETS are bytes
// without a character set, UNICODE_FSS and UTF8 are UTF-8 already.
bool StoredAsUtf8OrBytes(unsigned charSet);

// The output message of a statement as this layer reads it: text columns stored in a
// character set other than NONE, OCTETS, UNICODE_FSS or UTF8 come as UTF-8, converted
// by the engine, so their text reaches the other side as what it says rather than as
// bytes of a character set nobody there knows.
Owned<Firebird::IMessageMetadata> OutputMetadata(Firebird::IStatement* statement, ThrowStatus* status);

// The columns of a result: their Field description (type code, sizes, alias) and
// their places in the row message. A column type this layer cannot read throws.
MessageLayout DescribeColumns(Firebird::IMessageMetadata* metadata, ThrowStatus* status, std::vector<Field>& fields);

// The parameters of a statement as they are sent: CHAR parameters become VARCHAR ones
// of the same byte length, so that the engine pads a short value itself (with blanks,
// or zero bytes for OCTETS) instead of this layer guessing the pad character.
Owned<Firebird::IMessageMetadata> ParameterMetadata(Firebird::IStatement* statement, ThrowStatus* status);
MessageLayout DescribeParameters(Firebird::IMessageMetadata* metadata, ThrowStatus* status);

// A blob made through its own handle costs several calls into the engine for every
// value, each a network round trip through a server, while the engine makes the blob
// itself from a string parameter at no cost. So blob parameters are sent as VARCHAR
// parameters (of the blob's character set; OCTETS for binary blobs) as long as the
// whole input message stays within kFirebirdLongestInputMessage; longer values still go
// through a blob handle. The longest such string is the longest VARCHAR, or less
// where the message has many blobs (a statement inserting many rows at once).
// Below this the strings would catch too few values to be worth it.
constexpr unsigned kShortestStringBoundBlob = 256;

// The length of the VARCHAR parameters that stand for the blob parameters of
// `declared`, or 0 when it has none or they would be too short.
unsigned BlobStringLength(Firebird::IMessageMetadata* declared, ThrowStatus* status);

// `declared` with every blob parameter i for which asBlob[i] is 0 made a VARCHAR of
// `length` bytes.
Owned<Firebird::IMessageMetadata> BlobsAsStrings(Firebird::IMessageMetadata* declared, ThrowStatus* status,
                                                 unsigned length, const std::vector<char>& asBlob);

// The bytes a set parameter takes in the message (of a VARCHAR, only those in use).
std::size_t SlotDataBytes(const Slot& slot, const unsigned char* message);

// Reads blobs of one attachment and transaction whole.
class BlobReader {
public:
    void bind(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction)
    {
        attachment_ = attachment;
        transaction_ = transaction;
        arrays.bind(attachment, transaction);
    }
    // Replaces `out` with the blob's bytes, keeping the string's capacity; a text blob
    // stored in `charSet` (not 0) is read converted to UTF-8.
    void read(const ISC_QUAD& id, std::string& out, unsigned charSet = 0);
    // Arrays are stored as blobs of their own kind, read in the same transaction.
    ArrayReader arrays;

private:
    Firebird::IAttachment* attachment_ = nullptr;
    Firebird::ITransaction* transaction_ = nullptr;
    Status status_;
    std::unique_ptr<char[]> chunk_;
};

// How the values of a message are written as text.
void AppendScaled(std::string& out, std::int64_t value, int fractionDigits);
DateTimeParts DecodeDate(ISC_DATE date);
void DecodeTime(ISC_TIME time, DateTimeParts& parts);

// Loads every value of one row message into the fields' values, reusing their buffers.
// Slots beyond the fields are only read through a blob's inlineSlot.
void DecodeRow(const MessageLayout& layout, const unsigned char* message, std::vector<Field>& fields,
               BlobReader& blobs);

// Writes a blob in the transaction and returns its id for the parameter message.
ISC_QUAD WriteBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view bytes,
                   ThrowStatus* status);

}  // namespace bramblecast::detail::firebird
