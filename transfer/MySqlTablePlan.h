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

// How the values of one target column are written in an INSERT text. Every value but
// NULL and bytes is quoted ('7'); MySQL converts the text to the column's type.
enum class MySqlValueForm : std::uint8_t {
    Text,      // 'O''Brien', with backslash and NUL escaped as well
    Binary,    // X'00FF41'
    DateTime,  // '2013-11-07 00:00:00', '2013-11-07 13:45:10.1234'
};

struct MySqlTargetColumn {
    std::string name;      // as the source reports it, unquoted
    std::string typeText;  // INT, TEXT, DECIMAL(18,4), DATETIME(4), LONGBLOB
    MySqlValueForm valueForm = MySqlValueForm::Text;
    // Why the column is not of its natural type, when it is not.
    Widening widening = Widening::None;
};

// Everything the copy of one Firebird/InterBase table into MySQL writes: the CREATE
// TABLE text and the INSERT text of any row, one row at a time or many rows in one
// statement. Made once per table from the source row set's fields and what the survey
// of its values found.
//
// The table is utf8mb4 whatever the database's default, since Firebird text arrives
// as UTF-8, and compares its text by the bytes as Firebird does (utf8mb4_bin), so
// that values unique on Firebird stay unique.
//
// One row:   INSERT INTO `CUSTOMER` VALUES('7', 'O''Brien', '2013-11-07', NULL)
// Many rows: InsertHead(), then AppendRowValues() for each row with "," between them:
//            INSERT INTO `CUSTOMER` VALUES('7', 'O''Brien', '2013-11-07', NULL),('8', ...)
// Texts assume the server reads a backslash in a quoted value as an escape character,
// which is MySQL's default (no NO_BACKSLASH_ESCAPES in sql_mode).
class MySqlTablePlan {
public:
    // `widenings` has one entry per field, or none when no column is widened.
    MySqlTablePlan(std::string_view tableName, std::span<const Field> fields,
                   std::span<const Widening> widenings = {});

    const std::string& TableName() const { return tableName_; }
    const std::vector<MySqlTargetColumn>& Columns() const { return columns_; }

    // CREATE TABLE `CUSTOMER`(`ID` INT,`NAME` TEXT,`SINCE` TEXT,`NOTE` TEXT)
    //     CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;
    const std::string& CreateTableText() const { return createTableText_; }
    // INSERT INTO `CUSTOMER` VALUES
    const std::string& InsertHead() const { return insertHead_; }
    // INSERT INTO `CUSTOMER` VALUES(?,?,?,?), for rows bound as parameters.
    std::string ParameterisedInsertText() const;

    // Appends the whole INSERT text of one row. A row with another number of values than
    // the table has columns throws std::invalid_argument.
    void AppendInsertText(std::string& out, std::span<const Variant> row) const;
    // Appends one row's "(...)" for a statement begun with InsertHead().
    void AppendRowValues(std::string& out, std::span<const Variant> row) const;

    // The same with the row's values read through valueAt(column), for example
    // [&](std::size_t i) -> const Variant& { return recordSet.Fields(int(i)).Value; }.
    template <typename ValueAt>
        requires std::is_invocable_r_v<const Variant&, ValueAt&, std::size_t>
    void AppendInsertText(std::string& out, ValueAt&& valueAt) const
    {
        out.append(insertHead_);
        AppendRowValues(out, valueAt);
    }

    template <typename ValueAt>
        requires std::is_invocable_r_v<const Variant&, ValueAt&, std::size_t>
    void AppendRowValues(std::string& out, ValueAt&& valueAt) const
    {
        AppendValueList(out, *this, valueAt);
    }

    // Appends one value as written for the given column: NULL or a literal.
    void AppendValue(std::string& out, std::size_t column, const Variant& value) const;

    // The same value as a bound parameter carries it: the literal's text without its
    // quotes and escapes, or its bytes; nothing for NULL. Returns how it travels.
    Command::CellForm AppendBoundValue(std::string& out, std::size_t column, const Variant& value) const;
    // The literal AppendValue writes for a value AppendBoundValue gave.
    static void AppendBoundLiteral(std::string& out, Command::CellForm form, std::string_view content);

private:
    Command::CellForm BoundForm(std::size_t column, const Variant& value) const;

    std::string tableName_;
    std::vector<MySqlTargetColumn> columns_;
    std::string createTableText_;
    std::string insertHead_;
};

}  // namespace bramblecast
