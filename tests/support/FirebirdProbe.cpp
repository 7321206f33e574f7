/*
 * Opens one Firebird attachment through the object-oriented API and uses it to run statements,
 * store array slices and read query results back as text. Handles holds the shared status wrapper
 * and the attachment. Execute, PutArray and Query each start their own transaction on that
 * attachment and commit it at the end. Execute and Query roll back when the engine throws and
 * rethrow as std::runtime_error with the engine's formatted message. Query turns each column into
 * a string by its SQL type, using the helpers in the anonymous namespace for exact decimals,
 * shortest floating-point text, dates and times.
 */
#include "tests/support/FirebirdProbe.h"

#include <firebird/Interface.h>

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace bramblecast::test {

using namespace Firebird;

namespace {

IMaster* Master() { return fb_get_master_interface(); }

// formatStatus writes the whole status vector as readable text into the fixed buffer, which is
// then copied into the returned string.
std::string Describe(const FbException& error)
{
    char buffer[2048];
    Master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, error.getStatus());
    return buffer;
}

template <typename Number>
std::string Shortest(Number value)
{
    char buffer[64];
    // With no format or precision, to_chars gives the shortest text that reads back to the same
    // value; 64 bytes covers any float or double.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Renders an integer stored with a decimal scale as exact decimal text. A scale of zero or more
// appends that many zeros, so 5 with scale 2 gives "500". For a negative scale the sign is set
// aside and the digits are padded so at least one digit stays before the point. For example, -5
// with scale -3 gives digits "5", padded to "0005", then "0.005", returned as "-0.005".
std::string ScaledInteger(std::int64_t value, int scale)
{
    std::string digits = std::to_string(value);
    if (scale >= 0)
        return digits + std::string(scale, '0');
    bool negative = value < 0;
    if (negative)
        digits.erase(0, 1);
    std::size_t fraction = static_cast<std::size_t>(-scale);
    if (digits.size() <= fraction)
        digits.insert(0, fraction - digits.size() + 1, '0');
    digits.insert(digits.size() - fraction, ".");
    return (negative ? "-" : "") + digits;
}

// Two digits with a leading zero, e.g. 7 gives "07"; used for months, days, hours, minutes and
// seconds.
std::string TwoDigits(unsigned value) { return std::string{char('0' + value / 10), char('0' + value % 10)}; }

std::string DateText(ISC_DATE date)
{
    unsigned year = 0, month = 0, day = 0;
    Master()->getUtilInterface()->decodeDate(date, &year, &month, &day);
    std::string y = std::to_string(year);
    // The year is zero-padded to four digits, so year 5 gives "0005"; a year of four or more
    // digits is left as it is.
    return std::string(4 - std::min<std::size_t>(4, y.size()), '0') + y + "-" + TwoDigits(month) + "-" + TwoDigits(day);
}

std::string TimeText(ISC_TIME time)
{
    unsigned hours = 0, minutes = 0, seconds = 0, fractions = 0;
    Master()->getUtilInterface()->decodeTime(time, &hours, &minutes, &seconds, &fractions);
    // ISC_TIME fractions count ten-thousandths of a second, so they are padded to four digits: 500
    // gives "0500".
    std::string f = std::to_string(fractions);
    return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds) + "." + std::string(4 - f.size(), '0') + f;
}

}  // namespace

// Every probe call shares the one status wrapper, and ThrowStatusWrapper turns any engine error
// into an FbException. The destructor detaches; if detach throws, release drops the interface
// instead, so destruction does not throw. The status is disposed last.
struct FirebirdProbe::Handles {
    ThrowStatusWrapper status{Master()->getStatus()};
    IAttachment* attachment = nullptr;
    ~Handles()
    {
        if (attachment) {
            try {
                attachment->detach(&status);
            } catch (const FbException&) {
                attachment->release();
            }
        }
        status.dispose();
    }
};

// A local file opened as SYSDBA with no password, in the given connection character set.
FirebirdProbe::FirebirdProbe(const std::string& path, const std::string& characterSet)
    : FirebirdProbe(path, "SYSDBA", "", characterSet)
{
}

// The character set NONE makes texts on the server come back as the bytes stored.
FirebirdProbe::FirebirdProbe(const LoginDetails& login)
    : FirebirdProbe(login.fireBirdDatabase, login.fireBirdUser, login.fireBirdPassword, "NONE")
{
}

FirebirdProbe::FirebirdProbe(const std::string& database, const std::string& user, const std::string& password,
                             const std::string& characterSet)
    : handles_(std::make_unique<Handles>())
{
    try {
        IXpbBuilder* dpb = Master()->getUtilInterface()->getXpbBuilder(&handles_->status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&handles_->status, isc_dpb_user_name, user.c_str());
        dpb->insertString(&handles_->status, isc_dpb_lc_ctype, characterSet.c_str());
        // The password tag is added only when there is one, so the local-file form attaches
        // without it.
        if (!password.empty())
            dpb->insertString(&handles_->status, isc_dpb_password, password.c_str());
        handles_->attachment = Master()->getDispatcher()->attachDatabase(&handles_->status, database.c_str(),
                                                                         dpb->getBufferLength(&handles_->status),
                                                                         dpb->getBuffer(&handles_->status));
        // The parameter buffer is disposed only after attachDatabase has read it.
        dpb->dispose();
    } catch (const FbException& error) {
        // If this throws, the already built handles_ member is destroyed; with no attachment set,
        // that only disposes the status.
        throw std::runtime_error("Cannot attach " + database + ": " + Describe(error));
    }
}

FirebirdProbe::~FirebirdProbe() = default;

void FirebirdProbe::Execute(const std::vector<std::string>& statements)
{
    ThrowStatusWrapper& status = handles_->status;
    // All statements share one transaction, so a refusal rolls back the earlier statements of the
    // same call as well.
    ITransaction* transaction = handles_->attachment->startTransaction(&status, 0, nullptr);
    for (const std::string& statement : statements) {
        try {
            // The statement goes with its exact length, so texts with NUL bytes or over 64 KB are
            // sent whole, in SQL dialect 3.
            handles_->attachment->execute(&status, transaction, static_cast<unsigned>(statement.size()),
                                          statement.data(), 3, nullptr, nullptr, nullptr, nullptr);
        } catch (const FbException& error) {
            std::string message = Describe(error);
            // The message is formatted first, then the whole batch is rolled back before the
            // refusal is reported.
            transaction->rollback(&status);
            throw std::runtime_error("Firebird refused \"" + statement.substr(0, 300) + "\": " + message);
        }
    }
    try {
        transaction->commit(&status);
    } catch (const FbException& error) {
        std::string message = Describe(error);
        transaction->rollback(&status);
        // The commit covers the whole batch, so the last statement is quoted only to identify the
        // call.
        throw std::runtime_error("Firebird refused to commit \"" + statements.back().substr(0, 300) + "\": " + message);
    }
}

// Array slices are written with the legacy ISC calls. fb_get_database_handle and
// fb_get_transaction_handle give legacy handles for the same attachment and transaction, so the
// slice and the UPDATE that links it share one commit.
void FirebirdProbe::PutArray(const std::string& table, const std::string& column, const std::string& condition,
                             const std::string& slice)
{
    ThrowStatusWrapper& status = handles_->status;
    ITransaction* transaction = handles_->attachment->startTransaction(&status, 0, nullptr);
    ISC_STATUS_ARRAY legacy{};
    isc_db_handle database = 0;
    isc_tr_handle legacyTransaction = 0;
    fb_get_database_handle(legacy, &database, handles_->attachment);
    fb_get_transaction_handle(legacy, &legacyTransaction, transaction);
    ISC_ARRAY_DESC desc{};
    // The bounds lookup fills the descriptor with the column's element type, length and dimensions
    // from the table's metadata.
    isc_array_lookup_bounds(legacy, &database, &legacyTransaction, table.c_str(), column.c_str(), &desc);
    ISC_QUAD id{};
    // The slice is copied because isc_array_put_slice takes a writable buffer and a writable
    // length.
    std::string bytes = slice;
    ISC_LONG length = static_cast<ISC_LONG>(bytes.size());
    // legacy[1] is nonzero once a legacy call fails. The slice is written only after a successful
    // lookup and creates a new array whose id lands in `id`.
    if (legacy[1] == 0)
        isc_array_put_slice(legacy, &database, &legacyTransaction, &id, &desc, bytes.data(), &length);
    if (legacy[1] != 0) {
        transaction->rollback(&status);
        char line[512];
        const ISC_STATUS* cursor = legacy;
        fb_interpret(line, sizeof line, &cursor);
        throw std::runtime_error("Firebird refused the array of " + table + "." + column + ": " + line);
    }
    // The table, column and condition texts are pasted into the statement as given; the new array
    // id is bound as its only parameter.
    const std::string update = "UPDATE " + table + " SET " + column + " = ? WHERE " + condition;
    IStatement* statement = handles_->attachment->prepare(&status, transaction, 0, update.c_str(), 3, 0);
    IMessageMetadata* parameters = statement->getInputMetadata(&status);
    std::vector<unsigned char> message(parameters->getMessageLength(&status), 0);
    // The zero-filled message leaves the parameter's null indicator at 0, so copying the id in at
    // its offset binds a non-null array id.
    std::memcpy(message.data() + parameters->getOffset(&status, 0), &id, sizeof id);
    statement->execute(&status, transaction, parameters, message.data(), nullptr, nullptr);
    parameters->release();
    statement->free(&status);
    transaction->commit(&status);
}

// Reads every row of `select` into Rows. A NULL column becomes an empty optional, and any other
// column becomes the text described for this class.
Rows FirebirdProbe::Query(const std::string& select)
{
    ThrowStatusWrapper& status = handles_->status;
    IAttachment* attachment = handles_->attachment;
    ITransaction* transaction = attachment->startTransaction(&status, 0, nullptr);
    Rows rows;
    try {
        IStatement* statement = attachment->prepare(&status, transaction, 0, select.c_str(), 3,
                                                    IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* metadata = statement->getOutputMetadata(&status);
        const unsigned count = metadata->getCount(&status);
        // One message buffer is reused for every row; each column sits at the offset its metadata
        // gives.
        std::vector<unsigned char> message(metadata->getMessageLength(&status));
        IResultSet* cursor = statement->openCursor(&status, transaction, nullptr, nullptr, metadata, 0);
        // fetchNext returns RESULT_OK while rows remain, and anything else ends the loop.
        while (cursor->fetchNext(&status, message.data()) == IStatus::RESULT_OK) {
            std::vector<std::optional<std::string>> row;
            for (unsigned i = 0; i < count; ++i) {
                const unsigned char* data = message.data() + metadata->getOffset(&status, i);
                short isNull = 0;
                // The null indicator is a 16-bit value at its own offset; any nonzero value marks
                // SQL NULL.
                std::memcpy(&isNull, message.data() + metadata->getNullOffset(&status, i), sizeof isNull);
                if (isNull) {
                    row.emplace_back();
                    continue;
                }
                const int scale = metadata->getScale(&status, i);
                std::string text;
                // The low bit of a Firebird type is the nullable flag, so it is masked off: a
                // nullable VARCHAR still matches SQL_VARYING.
                switch (metadata->getType(&status, i) & ~1u) {
                case SQL_VARYING: {
                    unsigned short length = 0;
                    // A VARYING value starts with a 2-byte length, followed by that many bytes.
                    std::memcpy(&length, data, sizeof length);
                    text.assign(reinterpret_cast<const char*>(data) + 2, length);
                    break;
                }
                case SQL_TEXT:
                    // CHAR values come back at their full declared length, padding included.
                    text.assign(reinterpret_cast<const char*>(data), metadata->getLength(&status, i));
                    break;
                case SQL_SHORT: {
                    std::int16_t v;
                    std::memcpy(&v, data, sizeof v);
                    text = ScaledInteger(v, scale);
                    break;
                }
                case SQL_LONG: {
                    std::int32_t v;
                    std::memcpy(&v, data, sizeof v);
                    text = ScaledInteger(v, scale);
                    break;
                }
                case SQL_INT64: {
                    std::int64_t v;
                    std::memcpy(&v, data, sizeof v);
                    text = ScaledInteger(v, scale);
                    break;
                }
                case SQL_FLOAT: {
                    float v;
                    std::memcpy(&v, data, sizeof v);
                    text = Shortest(v);
                    break;
                }
                case SQL_DOUBLE: {
                    double v;
                    std::memcpy(&v, data, sizeof v);
                    text = Shortest(v);
                    break;
                }
                case SQL_BOOLEAN:
                    // Any nonzero byte counts as true and prints as "1".
                    text = *data ? "1" : "0";
                    break;
                case SQL_TYPE_DATE: {
                    ISC_DATE v;
                    std::memcpy(&v, data, sizeof v);
                    text = DateText(v);
                    break;
                }
                case SQL_TYPE_TIME: {
                    ISC_TIME v;
                    std::memcpy(&v, data, sizeof v);
                    text = TimeText(v);
                    break;
                }
                case SQL_TIMESTAMP: {
                    ISC_TIMESTAMP v;
                    std::memcpy(&v, data, sizeof v);
                    // A timestamp is its date and its time text, joined by one space.
                    text = DateText(v.timestamp_date) + " " + TimeText(v.timestamp_time);
                    break;
                }
                case SQL_BLOB: {
                    ISC_QUAD id;
                    std::memcpy(&id, data, sizeof id);
                    // The blob id from the row opens the blob in the same transaction, and it is
                    // read in 16 KB pieces. RESULT_SEGMENT means only part of a longer segment fit
                    // in the buffer, so it is appended and reading goes on. Any other result,
                    // including the end of the blob, stops the loop.
                    IBlob* blob = attachment->openBlob(&status, transaction, &id, 0, nullptr);
                    char segment[16384];
                    unsigned got = 0;
                    for (;;) {
                        int result = blob->getSegment(&status, sizeof segment, segment, &got);
                        if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT)
                            break;
                        text.append(segment, got);
                    }
                    blob->close(&status);
                    break;
                }
                default:
                    // A column type with no case here stops the query, naming the column index and
                    // the select text.
                    throw std::runtime_error("The probe cannot read column " + std::to_string(i) + " of " + select);
                }
                row.emplace_back(std::move(text));
            }
            rows.push_back(std::move(row));
        }
        cursor->close(&status);
        statement->free(&status);
        // The cursor and statement are released before the commit that ends the read-only work.
        transaction->commit(&status);
    } catch (const FbException& error) {
        std::string message = Describe(error);
        transaction->rollback(&status);
        throw std::runtime_error("Firebird refused \"" + select + "\": " + message);
    }
    return rows;
}

}  // namespace bramblecast::test
