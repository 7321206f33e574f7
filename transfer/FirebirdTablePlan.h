#pragma once

#include "connections/access/DataAccess.h"
#include "transfer/TablePlanText.h"
#include "transfer/Widening.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace bramblecast {

// How the values of one target column are written in an INSERT text.
enum class FirebirdValueForm : std::uint8_t {
    Number,     // unquoted, locale-free, exact: 7, 12.30, 0.1, 277236580110369e0/549755813888
    Text,       // quoted with quotes doubled, the bytes as they stand: 'O''Brien'
    Binary,     // X'00FF41'
    Date,       // '01/05/1970'
    Time,       // '13:45:10' or '13:45:10.1234'
    Timestamp,  // '11/07/2013 13:45:10' or '11/07/2013 13:45:10.5'
};

struct FirebirdTargetColumn {
    std::string name;      // as the source reports it, unquoted
    // INTEGER, VARCHAR(20) CHARACTER SET UTF8, VARCHAR(16) CHARACTER SET OCTETS,
    // BLOB SUB_TYPE TEXT CHARACTER SET UTF8
    std::string typeText;
    FirebirdValueForm valueForm = FirebirdValueForm::Text;
    bool numeric = false;  // written without quotes
    // Why the column is not of its natural type, when it is not.
    Widening widening = Widening::None;
};

// Everything the copy of one MySQL table into Firebird writes: the CREATE TABLE text
// and the INSERT text of any row. Made once per table from the source row set's fields
// and what the survey of its values found; pure and cheap to use once per row.
//
// Text columns say what they hold, CHARACTER SET UTF8, sized in characters, so that
// the table does not depend on the database's default character set and Firebird
// measures, compares and sorts them as text.
//
// The fast path prepares ParameterisedInsertText() once and binds each source value;
// the literal INSERT text is then only needed for a row that fails, for the report.
// Literal texts are exact: executed, each one stores the values it was made from, with
// two limits of Firebird's own. A FLOAT beyond 3.4e38 has no literal Firebird accepts
// (it is written anyway, and refused). And a text may hold NUL bytes and exceed 64 KB,
// so it must be executed with its length as a 32-bit count (IAttachment::execute), not
// through the legacy calls' 16-bit length or NUL-terminated text.
class FirebirdTablePlan {
public:
    // Firebird refuses a table whose stored record would be longer than this.
    static constexpr std::size_t kLongestRecord = 65535;
    // Firebird refuses a string or X'' literal of more bytes than this; longer values are
    // written as a concatenation that makes a BLOB.
    static constexpr std::size_t kLongestLiteral = 65535;

    // `widenings` has one entry per field, or none when no column is widened.
    FirebirdTablePlan(std::string_view tableName, std::span<const Field> fields,
                      std::span<const Widening> widenings = {});

    const std::string& TableName() const { return tableName_; }
    const std::vector<FirebirdTargetColumn>& Columns() const { return columns_; }

    // CREATE TABLE "people"("id" INTEGER,"name" VARCHAR(20) CHARACTER SET UTF8,"born" DATE,
    // "price" NUMERIC(10,2))
    const std::string& CreateTableText() const { return createTableText_; }
    // INSERT INTO "people" VALUES(?,?,?,?)
    const std::string& ParameterisedInsertText() const { return parameterisedInsertText_; }
    // The INSERTs of `rows` rows in one statement, the values of row r in parameters
    // r * columns to r * columns + columns - 1, each declared of its column's type so
    // that a value is converted exactly as the one-row INSERT converts it:
    // EXECUTE BLOCK (P0 INTEGER = ?, P1 ... = ?) AS BEGIN
    // INSERT INTO "people" VALUES(:P0,:P1); INSERT INTO "people" VALUES(:P2,:P3); END
    std::string ExecuteBlockInsertText(int rows) const;
    // Firebird's stored size of one record of this table, in bytes.
    std::size_t RecordBytes() const { return recordBytes_; }

    // Appends INSERT INTO "people" VALUES(1, 'O''Brien', '01/05/1970', NULL) for one row.
    // A row with another number of values than the table has columns throws
    // std::invalid_argument.
    void AppendInsertText(std::string& out, std::span<const Variant> row) const;

    // The same with the row's values read through valueAt(column), for example
    // [&](std::size_t i) -> const Variant& { return recordSet.Fields(int(i)).Value; }.
    template <typename ValueAt>
        requires std::is_invocable_r_v<const Variant&, ValueAt&, std::size_t>
    void AppendInsertText(std::string& out, ValueAt&& valueAt) const
    {
        out.append(insertHead_);
        AppendValueList(out, *this, valueAt);
    }

    // Appends one value as written for the given column: NULL, a number or a literal.
    void AppendValue(std::string& out, std::size_t column, const Variant& value) const;

private:
    std::string tableName_;
    std::vector<FirebirdTargetColumn> columns_;
    std::string createTableText_;
    std::string parameterisedInsertText_;
    std::string insertHead_;
    std::size_t recordBytes_ = 0;
};

}  // namespace bramblecast
