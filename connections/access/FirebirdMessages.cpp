/*
 * Translates Firebird message metadata into the layouts and field descriptions the data layer
 * uses, decodes fetched rows, and reads and writes blobs. DescribeColumns and DescribeParameters
 * turn each metadata entry into a Slot through DescribeSlot, and columns also into a Field through
 * DescribeField. OutputMetadata, ParameterMetadata and BlobsAsStrings first rewrite the engine's
 * metadata: other character sets are delivered as UTF-8, CHAR parameters become VARCHAR, and blob
 * parameters can be bound as strings. DecodeRow then reads a message slot by slot into the fields'
 * Variants, calling BlobReader for blob and array ids. Slots and fields share indexes, so a layout
 * must come from the metadata the message was built with.
 */
#include "connections/access/FirebirdMessages.h"

#include <algorithm>
#include <cstring>

namespace bramblecast::detail::firebird {

namespace {

using Firebird::IMessageMetadata;
using Firebird::IStatus;

// Firebird character set ids for OCTETS, UNICODE_FSS and UTF8.
constexpr unsigned kOctetsCharSet = 1;
constexpr unsigned kUnicodeFssCharSet = 3;
constexpr unsigned kUtf8CharSet = 4;

// Bytes per character of the character sets whose characters take more than one.
unsigned BytesPerCharacter(unsigned charSet)
{
    // Any set not listed here, the single-byte sets among them, counts one byte per character.
    switch (charSet) {
    case 5:   // SJIS_0208
    case 6:   // EUCJ_0208
    case 44:  // KSC_5601
    case 56:  // BIG_5
    case 57:  // GB_2312
    case 67:  // GBK
    case 68:  // CP943C
        return 2;
    case 69:  // GB18030
        return 4;
    default:
        return 1;
    }
}

// Bytes per character of text as this layer delivers it: other character sets have
// been converted to UTF-8 by OutputMetadata.
unsigned DeliveredBytesPerCharacter(unsigned charSet)
{
    // Set 0, NONE, and OCTETS count one byte, UNICODE_FSS three and UTF8 four, and any other set
    // counts its own width: a 40-byte VARCHAR in a two-byte set reports 20 characters.
    switch (charSet) {
    case kUnicodeFssCharSet:
        return 3;
    case kUtf8CharSet:
        return 4;
    case 0:
    case kOctetsCharSet:
        return 1;
    default:
        return BytesPerCharacter(charSet);
    }
}

struct Storage {
    int definedSize;
    int precision;
};

// Stored bytes, and the most decimal digits each integer width holds: 2 bytes hold up to 5 digits,
// 4 up to 10, 8 up to 19. Any kind other than Short or Long gets the 64-bit figures.
Storage IntegerStorage(SlotKind kind)
{
    switch (kind) {
    case SlotKind::Short:
        return {2, 5};
    case SlotKind::Long:
        return {4, 10};
    default:
        return {8, 19};
    }
}

// Where one value lies in the message and how it is read or written. `column` names
// it in the failure for a type this layer cannot handle (empty for a parameter).
Slot DescribeSlot(IMessageMetadata* metadata, ThrowStatus* status, unsigned index, std::string_view column)
{
    Slot slot;
    slot.offset = metadata->getOffset(status, index);
    slot.nullOffset = metadata->getNullOffset(status, index);
    // The low bit of a type code marks a nullable value and is cleared before comparing; only the
    // low byte of the character set is kept.
    const unsigned type = metadata->getType(status, index) & ~1u;
    const int subType = metadata->getSubType(status, index);
    const int scale = metadata->getScale(status, index);
    const unsigned length = metadata->getLength(status, index);
    const unsigned charSet = metadata->getCharSet(status, index) & 0xFF;
    switch (type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        slot.kind = type == SQL_SHORT ? SlotKind::Short : type == SQL_LONG ? SlotKind::Long : SlotKind::Int64;
        // Subtype 1 is NUMERIC and 2 is DECIMAL. Such a column, or any with a scale, is read as
        // exact decimal text with -scale fraction digits, so NUMERIC(9,0) stays exact rather than
        // becoming a plain integer.
        if (scale != 0 || subType == 1 || subType == 2) {
            slot.exact = true;
            slot.fractionDigits = -scale;
        }
        break;
    case SQL_FLOAT:
        slot.kind = SlotKind::Float;
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        slot.kind = SlotKind::Double;
        break;
    case SQL_TYPE_DATE:
        slot.kind = SlotKind::Date;
        break;
    case SQL_TYPE_TIME:
        slot.kind = SlotKind::Time;
        break;
    case SQL_TIMESTAMP:
        slot.kind = SlotKind::Timestamp;
        break;
    case SQL_TEXT:
    case SQL_VARYING:
        slot.kind = type == SQL_TEXT ? SlotKind::Char : SlotKind::VarChar;
        slot.length = length;
        slot.octets = charSet == kOctetsCharSet;
        // A UTF8 or UNICODE_FSS CHAR has a buffer sized for its widest characters, so `characters`
        // records its declared width for trimming in DecodeRow: a UTF8 CHAR(6) has length 24 and
        // characters 6. Other CHARs keep 0 and are delivered whole.
        if (type == SQL_TEXT && charSet == kUtf8CharSet)
            slot.characters = length / 4;
        else if (type == SQL_TEXT && charSet == kUnicodeFssCharSet)
            slot.characters = length / 3;
        break;
    case SQL_BLOB:
        slot.kind = SlotKind::Blob;
        slot.textBlob = subType == 1;
        // A text blob in any set other than NONE, OCTETS, UNICODE_FSS or UTF8 keeps its set, so
        // BlobReader converts it to UTF-8.
        if (slot.textBlob && !StoredAsUtf8OrBytes(charSet))
            slot.blobCharSet = charSet;
        break;
    case SQL_BOOLEAN:
        slot.kind = SlotKind::Boolean;
        break;
    case SQL_NULL:
        slot.kind = SlotKind::Null;
        break;
    case SQL_ARRAY:
        // Only read: no parameter carries an array, there is no way back to one.
        if (!column.empty()) {
            slot.kind = SlotKind::Array;
            break;
        }
        [[fallthrough]];
    default:
        throw DataAccessError("Firebird type " + std::to_string(type)
                              + (column.empty() ? std::string(" of a parameter")
                                                : " of column \"" + std::string(column) + "\"")
                              + " cannot be read or written by this program");
    }
    return slot;
}

// A type of one size: its code, stored size and the digits of its text.
void DescribeFixed(Field& field, int type, int definedSize, int precision)
{
    field.Type = type;
    field.DefinedSize = definedSize;
    field.Precision = precision;
}

// How a column of the given slot appears to the caller: type code and sizes.
void DescribeField(IMessageMetadata* metadata, ThrowStatus* status, unsigned index, const Slot& slot, Field& field)
{
    const unsigned charSet = metadata->getCharSet(status, index) & 0xFF;
    switch (slot.kind) {
    case SlotKind::Short:
    case SlotKind::Long:
    case SlotKind::Int64: {
        const Storage storage = IntegerStorage(slot.kind);
        // Firebird holds any value its storage can take, whatever precision was
        // declared, so the precision reported is the storage's.
        field.Precision = storage.precision;
        if (slot.exact) {
            // Every exact numeric reports 19 as its defined size, whatever its storage, and its
            // scale as NumericScale.
            field.Type = metadata->getSubType(status, index) == 2 ? adDecimal : adNumeric;
            field.DefinedSize = 19;
            field.NumericScale = slot.fractionDigits;
        } else {
            field.Type = slot.kind == SlotKind::Short ? adSmallInt : slot.kind == SlotKind::Long ? adInteger : adBigInt;
            field.DefinedSize = storage.definedSize;
        }
        return;
    }
    case SlotKind::Float:
        DescribeFixed(field, adSingle, 4, 7);
        return;
    case SlotKind::Double:
        DescribeFixed(field, adDouble, 8, 15);
        return;
    case SlotKind::Date:
        DescribeFixed(field, adDBDate, 6, 10);
        return;
    case SlotKind::Time:
        DescribeFixed(field, adDBTime, 6, 13);
        return;
    case SlotKind::Timestamp:
        DescribeFixed(field, adDBTimeStamp, 16, 24);
        return;
    case SlotKind::Char:
    case SlotKind::VarChar:
        if (slot.kind == SlotKind::Char)
            field.Type = slot.octets ? adBinary : adChar;
        else
            field.Type = slot.octets ? adVarBinary : adVarChar;
        field.DefinedSize = slot.length;
        // Characters are bytes divided by the delivered width, so a UTF8 VARCHAR of 80 bytes
        // reports 20; binary columns report 0.
        field.DefinedCharacters = slot.octets ? 0 : slot.length / DeliveredBytesPerCharacter(charSet);
        return;
    case SlotKind::Blob:
        field.Type = slot.textBlob ? adLongVarChar : adLongVarBinary;
        // A blob has no length known ahead, so it reports the largest 32-bit signed size; arrays
        // do the same below.
        field.DefinedSize = 2147483647;
        return;
    case SlotKind::Boolean:
        field.Type = adBoolean;
        field.DefinedSize = 2;
        return;
    case SlotKind::Null:
        field.Type = adVarChar;
        return;
    case SlotKind::Array:
        field.Type = adLongVarChar;
        field.DefinedSize = 2147483647;
        field.IsArray = true;
        return;
    }
}

// The first `characters` characters of UTF-8 text: a CHAR(6) holding "café" is
// "café  ", not "café" and the 18 blanks that fill the rest of its 24-byte buffer.
std::string_view FirstCharacters(std::string_view utf8, unsigned characters)
{
    // Counts lead bytes, those not of the form 10xxxxxx, and cuts just before the lead byte of
    // character characters+1. For a UTF8 CHAR(6) holding "café  ", the seventh lead byte is the
    // first padding blank, so 7 bytes remain. Shorter text is returned whole.
    unsigned seen = 0;
    for (std::size_t at = 0; at < utf8.size(); ++at)
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80 && seen++ == characters)
            return utf8.substr(0, at);
    return utf8;
}

}  // namespace

void AppendScaled(std::string& out, std::int64_t value, int fractionDigits)
{
    // The magnitude is negated in unsigned arithmetic, so the most negative int64, whose negation
    // overflows a signed value, still gives 9223372036854775808.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // Least significant digit first; at least one digit before the point.
    char digits[48];
    int count = 0;
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    const int fraction = fractionDigits > 0 ? fractionDigits : 0;
    // Zeros are added until there is at least one digit before the point: 5 with 3 fraction digits
    // is stored as 5,0,0,0 and prints 0.005.
    while (count <= fraction)
        digits[count++] = '0';
    if (value < 0)
        out.push_back('-');
    // When fractionDigits is negative, fraction is 0, so the whole number prints here and the
    // zeros follow: 12 with -2 gives 1200.
    for (int i = count - 1; i >= fraction; --i)
        out.push_back(digits[i]);
    // A positive scale (never made by DDL, possible in old databases) means trailing zeros.
    for (int i = fractionDigits; i < 0; ++i)
        out.push_back('0');
    if (fraction > 0) {
        out.push_back('.');
        for (int i = fraction - 1; i >= 0; --i)
            out.push_back(digits[i]);
    }
}

DateTimeParts DecodeDate(ISC_DATE date)
{
    unsigned year = 0, month = 0, day = 0;
    // The engine's util splits its day number into year, month and day; the time fields are left
    // as DateTimeParts initialises them.
    Util()->decodeDate(date, &year, &month, &day);
    DateTimeParts parts;
    parts.year = static_cast<int>(year);
    parts.month = static_cast<int>(month);
    parts.day = static_cast<int>(day);
    return parts;
}

void DecodeTime(ISC_TIME time, DateTimeParts& parts)
{
    unsigned hours = 0, minutes = 0, seconds = 0, fractions = 0;
    Util()->decodeTime(time, &hours, &minutes, &seconds, &fractions);
    parts.hour = static_cast<int>(hours);
    parts.minute = static_cast<int>(minutes);
    parts.second = static_cast<int>(seconds);
    // Firebird time fractions are 1/10000 s, so a fraction of 5000 becomes 500000000 ns, half a
    // second.
    parts.nanosecond = static_cast<int>(fractions) * kNanosecondsPerFirebirdFraction;
}

bool StoredAsUtf8OrBytes(unsigned charSet)
{
    // These sets are passed on with no conversion: NONE and OCTETS as raw bytes, UNICODE_FSS and
    // UTF8 as UTF-8 already.
    return charSet == 0 || charSet == kOctetsCharSet || charSet == kUnicodeFssCharSet || charSet == kUtf8CharSet;
}

MessageLayout DescribeColumns(IMessageMetadata* metadata, ThrowStatus* status, std::vector<Field>& fields)
{
    MessageLayout layout;
    const unsigned count = metadata->getCount(status);
    // Each Name is set before DescribeSlot runs, so a failure for an unhandled type can name the
    // column.
    fields.assign(count, Field{});
    layout.slots.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        fields[i].Name = metadata->getAlias(status, i);
        layout.slots.push_back(DescribeSlot(metadata, status, i, fields[i].Name));
        DescribeField(metadata, status, i, layout.slots.back(), fields[i]);
        // Array columns get an index into layout.arrays, which keeps their table and column for
        // ArrayReader's bounds lookup.
        if (layout.slots.back().kind == SlotKind::Array) {
            layout.slots.back().arrayColumn = static_cast<int>(layout.arrays.size());
            layout.arrays.push_back({metadata->getRelation(status, i), metadata->getField(status, i)});
        }
    }
    // A fetch buffer must hold at least this many bytes.
    layout.length = metadata->getMessageLength(status);
    return layout;
}

Owned<IMessageMetadata> OutputMetadata(Firebird::IStatement* statement, ThrowStatus* status)
{
    Owned<IMessageMetadata> declared(statement->getOutputMetadata(status));
    const unsigned count = declared->getCount(status);
    Owned<Firebird::IMetadataBuilder> builder;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned type = declared->getType(status, i) & ~1u;
        const unsigned charSet = declared->getCharSet(status, i) & 0xFF;
        // Only CHAR and VARCHAR columns in other sets are rewritten. When there are none, the
        // declared metadata is returned unchanged and no builder is made.
        if ((type != SQL_TEXT && type != SQL_VARYING) || StoredAsUtf8OrBytes(charSet))
            continue;
        if (!builder)
            builder = Owned<Firebird::IMetadataBuilder>(declared->getBuilder(status));
        // The new length allows four bytes per character, the UTF-8 worst case, capped at the
        // longest CHAR or VARCHAR: a 200-byte VARCHAR in a two-byte set holds 100 characters and
        // becomes 400 bytes.
        const unsigned characters = declared->getLength(status, i) / BytesPerCharacter(charSet);
        builder->setCharSet(status, i, kUtf8CharSet);
        builder->setLength(status, i, std::min(characters * 4, type == SQL_TEXT ? kLongestFirebirdChar : kLongestFirebirdVarChar));
    }
    if (!builder)
        return declared;
    return Owned<IMessageMetadata>(builder->getMetadata(status));
}

Owned<IMessageMetadata> ParameterMetadata(Firebird::IStatement* statement, ThrowStatus* status)
{
    Owned<IMessageMetadata> declared(statement->getInputMetadata(status));
    const unsigned count = declared->getCount(status);
    bool hasChar = false;
    // Once a CHAR is found, the || stops calling getType for the remaining parameters.
    for (unsigned i = 0; i < count; ++i)
        hasChar = hasChar || (declared->getType(status, i) & ~1u) == SQL_TEXT;
    if (!hasChar)
        return declared;

    Owned<Firebird::IMetadataBuilder> builder(declared->getBuilder(status));
    for (unsigned i = 0; i < count; ++i) {
        if ((declared->getType(status, i) & ~1u) == SQL_TEXT) {
            const unsigned length = declared->getLength(status, i);
            // Each CHAR parameter is rebound as a VARCHAR of the same byte length, so the value
            // sent carries its own length word instead of filling the declared width.
            builder->setType(status, i, SQL_VARYING);
            builder->setLength(status, i, length);
        }
    }
    return Owned<IMessageMetadata>(builder->getMetadata(status));
}

MessageLayout DescribeParameters(IMessageMetadata* metadata, ThrowStatus* status)
{
    MessageLayout layout;
    const unsigned count = metadata->getCount(status);
    layout.slots.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        layout.slots.push_back(DescribeSlot(metadata, status, i, {}));
    layout.length = metadata->getMessageLength(status);
    return layout;
}

// Works out how long a VARCHAR each blob parameter can become while the whole input message stays
// within kFirebirdLongestInputMessage. Returns 0 when there are no blobs, when the other
// parameters leave no room, or when the share per blob is under kShortestStringBoundBlob.
unsigned BlobStringLength(IMessageMetadata* declared, ThrowStatus* status)
{
    const unsigned count = declared->getCount(status);
    unsigned blobs = 0;
    for (unsigned i = 0; i < count; ++i)
        blobs += (declared->getType(status, i) & ~1u) == SQL_BLOB;
    if (blobs == 0)
        return 0;
    // Each blob holds an 8-byte id in the message; removing them leaves the bytes of the other
    // parameters.
    const unsigned others = declared->getMessageLength(status) - blobs * sizeof(ISC_QUAD);
    if (others >= kFirebirdLongestInputMessage)
        return 0;
    // Each string also takes its length word and up to two bytes of alignment.
    const unsigned perBlob = (kFirebirdLongestInputMessage - others) / blobs;
    const unsigned length = std::min(kLongestFirebirdVarChar, perBlob > 4 ? perBlob - 4 : 0);
    return length >= kShortestStringBoundBlob ? length : 0;
}

Owned<IMessageMetadata> BlobsAsStrings(IMessageMetadata* declared, ThrowStatus* status, unsigned length,
                                       const std::vector<char>& asBlob)
{
    Owned<Firebird::IMetadataBuilder> builder(declared->getBuilder(status));
    const unsigned count = declared->getCount(status);
    for (unsigned i = 0; i < count; ++i) {
        // The raw type keeps its nullable bit, which is carried over so the VARCHAR stays nullable
        // if the blob was.
        const unsigned type = declared->getType(status, i);
        // Parameters marked in asBlob stay blobs; asBlob needs one entry per parameter.
        if ((type & ~1u) != SQL_BLOB || asBlob[i])
            continue;
        const bool text = declared->getSubType(status, i) == 1;
        builder->setType(status, i, SQL_VARYING | (type & 1u));
        builder->setSubType(status, i, 0);
        builder->setScale(status, i, 0);
        builder->setLength(status, i, length);
        // Text blobs keep their character set, while binary ones become OCTETS so their bytes are
        // not converted.
        builder->setCharSet(status, i, text ? declared->getCharSet(status, i) : kOctetsCharSet);
    }
    return Owned<IMessageMetadata>(builder->getMetadata(status));
}

// Gives the bytes a slot's value occupies in `message`: a fixed size for most kinds, and the
// declared length for CHAR. A VARCHAR counts its length word plus the length stored in it, so a
// VARCHAR holding 5 bytes gives 7, which needs the filled message.
std::size_t SlotDataBytes(const Slot& slot, const unsigned char* message)
{
    switch (slot.kind) {
    case SlotKind::Null: return 0;
    case SlotKind::Short: return sizeof(std::int16_t);
    case SlotKind::Long: return sizeof(std::int32_t);
    case SlotKind::Int64: return sizeof(std::int64_t);
    case SlotKind::Float: return sizeof(float);
    case SlotKind::Double: return sizeof(double);
    case SlotKind::Date: return sizeof(ISC_DATE);
    case SlotKind::Time: return sizeof(ISC_TIME);
    case SlotKind::Timestamp: return sizeof(ISC_TIMESTAMP);
    case SlotKind::Char: return slot.length;
    case SlotKind::VarChar: return sizeof(ISC_USHORT) + Load<ISC_USHORT>(message + slot.offset);
    case SlotKind::Blob: return sizeof(ISC_QUAD);
    case SlotKind::Boolean: return sizeof(FB_BOOLEAN);
    case SlotKind::Array: return sizeof(ISC_QUAD);
    }
    return 0;
}

void BlobReader::read(const ISC_QUAD& id, std::string& out, unsigned charSet)
{
    out.clear();
    ISC_QUAD blobId = id;
    ThrowStatus* status = status_.get();
    // A text blob in another character set is converted by the engine's own blob filter.
    const unsigned char convert[] = {isc_bpb_version1,
                                     isc_bpb_source_type, 1, 1,
                                     isc_bpb_source_interp, 1, static_cast<unsigned char>(charSet),
                                     isc_bpb_target_type, 1, 1,
                                     isc_bpb_target_interp, 1, static_cast<unsigned char>(kUtf8CharSet)};
    // With a set given, the blob parameters ask the engine to convert text from that set to UTF8;
    // with 0 the blob is opened with no parameters and read as stored.
    Owned<Firebird::IBlob> blob(charSet ? attachment_->openBlob(status, transaction_, &blobId, sizeof convert, convert)
                                        : attachment_->openBlob(status, transaction_, &blobId, 0, nullptr));
    // Segments land in a chunk of their own: growing `out` by a whole chunk before each
    // read would clear 32 KB for every value, most of them short.
    if (!chunk_)
        chunk_ = std::make_unique<char[]>(kBlobChunk);
    // Each call fills at most kBlobChunk bytes, and the bytes are appended before the end is
    // checked. RESULT_NO_DATA ends the loop; other results keep it going, and errors throw through
    // ThrowStatus.
    for (;;) {
        unsigned got = 0;
        const int result = blob->getSegment(status, kBlobChunk, chunk_.get(), &got);
        out.append(chunk_.get(), got);
        if (result == IStatus::RESULT_NO_DATA)
            break;
    }
    // A successful close releases the interface, so abandon only drops the pointer; if close
    // throws, the Owned still cancels and releases the blob.
    blob->close(status);
    blob.abandon();
}

void DecodeRow(const MessageLayout& layout, const unsigned char* message, std::vector<Field>& fields,
               BlobReader& blobs)
{
    // Columns are walked by the number of fields, so layout.slots must have at least as many
    // entries, as DescribeColumns makes them.
    const std::size_t count = fields.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Slot& slot = layout.slots[i];
        Variant& value = fields[i].Value;
        // A nonzero null indicator makes the value NULL whatever the kind, and the data bytes are
        // not read.
        if (Load<std::int16_t>(message + slot.nullOffset) != 0) {
            value.SetNull();
            continue;
        }
        const unsigned char* data = message + slot.offset;
        switch (slot.kind) {
        case SlotKind::Null:
            value.SetNull();
            break;
        case SlotKind::Short:
        case SlotKind::Long:
        case SlotKind::Int64: {
            const std::int64_t number = slot.kind == SlotKind::Short ? Load<std::int16_t>(data)
                : slot.kind == SlotKind::Long                        ? Load<std::int32_t>(data)
                                                                     : Load<std::int64_t>(data);
            if (slot.exact)
                AppendScaled(value.SetBytes(Variant::Kind::Decimal), number, slot.fractionDigits);
            else
                value.SetInteger(number);
            break;
        }
        case SlotKind::Float:
            value.SetSingle(Load<float>(data));
            break;
        case SlotKind::Double:
            value.SetDouble(Load<double>(data));
            break;
        case SlotKind::Date: {
            const DateTimeParts parts = DecodeDate(Load<ISC_DATE>(data));
            value.SetDate(parts.year, parts.month, parts.day);
            break;
        }
        case SlotKind::Time: {
            DateTimeParts parts;
            DecodeTime(Load<ISC_TIME>(data), parts);
            value.SetTime(parts.hour, parts.minute, parts.second, parts.nanosecond);
            break;
        }
        case SlotKind::Timestamp: {
            const ISC_TIMESTAMP stamp = Load<ISC_TIMESTAMP>(data);
            DateTimeParts parts = DecodeDate(stamp.timestamp_date);
            DecodeTime(stamp.timestamp_time, parts);
            value.SetDateTime(parts);
            break;
        }
        case SlotKind::Char: {
            std::string_view bytes(reinterpret_cast<const char*>(data), slot.length);
            // Trimming happens only when DescribeSlot recorded a character width; otherwise the
            // whole buffer, padding included, is kept.
            if (slot.characters != 0)
                bytes = FirstCharacters(bytes, slot.characters);
            value.SetBytes(slot.octets ? Variant::Kind::Binary : Variant::Kind::Text).assign(bytes);
            break;
        }
        case SlotKind::VarChar:
            value.SetBytes(slot.octets ? Variant::Kind::Binary : Variant::Kind::Text)
                .assign(reinterpret_cast<const char*>(data) + sizeof(ISC_USHORT), Load<ISC_USHORT>(data));
            break;
        case SlotKind::Blob: {
            std::string& bytes = value.SetBytes(slot.textBlob ? Variant::Kind::Text : Variant::Kind::Binary);
            // When inlineSlot names another slot that is not null, that slot's VARCHAR bytes
            // become the value and no blob is opened; otherwise the blob is read by its id.
            if (slot.inlineSlot >= 0) {
                const Slot& shortForm = layout.slots[static_cast<std::size_t>(slot.inlineSlot)];
                if (Load<std::int16_t>(message + shortForm.nullOffset) == 0) {
                    const unsigned char* inlineData = message + shortForm.offset;
                    bytes.assign(reinterpret_cast<const char*>(inlineData) + sizeof(ISC_USHORT),
                                 Load<ISC_USHORT>(inlineData));
                    break;
                }
            }
            // A nonzero blobCharSet makes BlobReader convert the text to UTF-8.
            blobs.read(Load<ISC_QUAD>(data), bytes, slot.blobCharSet);
            break;
        }
        case SlotKind::Boolean:
            value.SetBoolean(*data != 0);
            break;
        case SlotKind::Array:
            // The array is read whole by its id and written as JSON into the Variant's text.
            blobs.arrays.read(layout.arrays[static_cast<std::size_t>(slot.arrayColumn)], Load<ISC_QUAD>(data),
                              value.SetBytes(Variant::Kind::Text));
            break;
        }
    }
}

// Creates a blob in `transaction`, writes the bytes in segments of at most kBlobChunk, closes it,
// and returns its id. Empty input makes an empty blob. If a call throws before close, the Owned
// cancels and releases the blob.
ISC_QUAD WriteBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view bytes,
                   ThrowStatus* status)
{
    ISC_QUAD id{};
    Owned<Firebird::IBlob> blob(attachment->createBlob(status, transaction, &id, 0, nullptr));
    for (std::size_t written = 0; written < bytes.size();) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(kBlobChunk, bytes.size() - written));
        blob->putSegment(status, chunk, bytes.data() + written);
        written += chunk;
    }
    blob->close(status);
    blob.abandon();
    return id;
}

}  // namespace bramblecast::detail::firebird
