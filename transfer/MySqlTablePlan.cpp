/*
 * Maps each source field to a MySQL column type and value form, and builds the CREATE TABLE text
 * and INSERT head once in the constructor. After that, row values are written in two ways: as
 * literals for INSERT texts (AppendValue), or as raw content for bound parameters
 * (AppendBoundValue). Both ways take a value's form from BoundForm, so a text value goes into a
 * binary column as hex either way. AppendBoundLiteral turns bound content back into the literal
 * AppendValue would have written.
 */
#include "transfer/MySqlTablePlan.h"

#include "transfer/DataTypeName.h"
#include "transfer/NumberLiterals.h"
#include "connections/access/SqlText.h"

#include <array>

namespace bramblecast {

namespace {

enum class TargetKind {
    Text,
    LongText,
    LongBlob,
    Decimal,
    Float,
    Double,
    SmallInt,
    Int,
    BigInt,
    UnsignedBigInt,
    DateTime,
    FractionalDateTime,
};

// Each integer type goes to one that holds all its values, so the unsigned types come
// before the rules whose fragments they also contain.
constexpr std::array<TypeRule<TargetKind>, 14> kTypeRules{{
    {{"binary", ""}, TargetKind::LongBlob},
    {{"longvar", ""}, TargetKind::LongText},
    {{"char", ""}, TargetKind::Text},
    {{"decimal", ""}, TargetKind::Decimal},
    {{"single", ""}, TargetKind::Float},
    {{"unsignedbigint", ""}, TargetKind::UnsignedBigInt},
    {{"bigint", "unsignedint"}, TargetKind::BigInt},
    {{"unsignedsmallint", ""}, TargetKind::Int},
    {{"smallint", "tinyint"}, TargetKind::SmallInt},
    {{"int", ""}, TargetKind::Int},
    {{"numeric", ""}, TargetKind::Decimal},
    {{"date", ""}, TargetKind::DateTime},
    {{"timestamp", ""}, TargetKind::FractionalDateTime},
    {{"double", ""}, TargetKind::Double},
}};

// BytesNotUtf8 switches the value form to Binary and text types to BLOB types. ArrayAsJson returns
// JSON before any type rule is consulted, keeping the Text form. Types no rule matches become
// Text.
MySqlTargetColumn PlanColumn(const Field& field, Widening widening)
{
    MySqlTargetColumn column;
    column.name = field.Name;
    column.widening = widening;
    const bool bytes = widening == Widening::BytesNotUtf8;
    if (bytes)
        column.valueForm = MySqlValueForm::Binary;
    if (widening == Widening::ArrayAsJson) {
        column.typeText = "JSON";
        return column;
    }
    switch (KindOfType(field.Type, kTypeRules, TargetKind::Text)) {
    case TargetKind::Text:
        column.typeText = bytes ? "BLOB" : "TEXT";
        break;
    case TargetKind::LongText:
        column.typeText = bytes ? "LONGBLOB" : "LONGTEXT";
        break;
    // LongBlob is binary whatever the widening, since its content is bytes.
    case TargetKind::LongBlob:
        column.typeText = "LONGBLOB";
        column.valueForm = MySqlValueForm::Binary;
        break;
    case TargetKind::Decimal:
        // Precision 18 and scale 4 give "DECIMAL(18,4)".
        column.typeText = "DECIMAL(";
        AppendInteger(column.typeText, field.Precision);
        column.typeText += ',';
        AppendInteger(column.typeText, field.NumericScale);
        column.typeText += ')';
        break;
    case TargetKind::Float:
        column.typeText = "FLOAT";
        break;
    case TargetKind::Double:
        column.typeText = "DOUBLE";
        break;
    case TargetKind::SmallInt:
        column.typeText = "SMALLINT";
        break;
    case TargetKind::Int:
        column.typeText = "INT";
        break;
    case TargetKind::BigInt:
        column.typeText = "BIGINT";
        break;
    case TargetKind::UnsignedBigInt:
        column.typeText = "BIGINT UNSIGNED";
        break;
    // A source date becomes DATETIME, so AppendBoundValue pads date values with a midnight time.
    case TargetKind::DateTime:
        column.typeText = "DATETIME";
        column.valueForm = MySqlValueForm::DateTime;
        break;
    case TargetKind::FractionalDateTime:
        // Firebird keeps 1/10000 s.
        column.typeText = "DATETIME(4)";
        column.valueForm = MySqlValueForm::DateTime;
        break;
    }
    return column;
}

}  // namespace

MySqlTablePlan::MySqlTablePlan(std::string_view tableName, std::span<const Field> fields,
                               std::span<const Widening> widenings)
    : tableName_(tableName), columns_(PlanColumns<MySqlTargetColumn>(fields, widenings, PlanColumn))
{
    createTableText_ = CreateTableOfColumns<MySqlTargetColumn>(tableName_, columns_, AppendMySqlName);
    // Appended after the column list, so the table has this character set and collation whatever
    // the database's defaults are.
    createTableText_ += " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;";
    insertHead_ = InsertHeadText(tableName_, AppendMySqlName);
}

std::string MySqlTablePlan::ParameterisedInsertText() const
{
    // With three columns: InsertHead() followed by "(?,?,?)".
    std::string text = insertHead_ + "(";
    for (std::size_t column = 0; column < columns_.size(); ++column)
        text += column == 0 ? "?" : ",?";
    return text + ")";
}

void MySqlTablePlan::AppendInsertText(std::string& out, std::span<const Variant> row) const
{
    out.append(insertHead_);
    AppendRowValues(out, row);
}

void MySqlTablePlan::AppendRowValues(std::string& out, std::span<const Variant> row) const
{
    // The width is checked before anything is appended, so a wrong row leaves `out` untouched.
    CheckRowWidth(row.size(), columns_.size());
    AppendRowValues(out, [&](std::size_t column) -> const Variant& { return row[column]; });
}

void MySqlTablePlan::AppendValue(std::string& out, std::size_t column, const Variant& value) const
{
    // Binary values are always written as hex. Text and decimal values are routed through
    // BoundForm, so text in a Binary-form column is also written as hex, while decimals are
    // written as escaped strings.
    switch (value.kind()) {
    case Variant::Kind::Null:
        out.append("NULL");
        return;
    case Variant::Kind::Binary:
        AppendHexLiteral(out, value.Bytes());
        return;
    case Variant::Kind::Text:
    case Variant::Kind::Decimal:
        AppendBoundLiteral(out, BoundForm(column, value), value.Bytes());
        return;
    default:
        // Numbers, times, dates and booleans: no character in their text needs escaping.
        out.push_back('\'');
        AppendBoundValue(out, column, value);
        out.push_back('\'');
        return;
    }
}

// Only text values follow the column's value form. Decimals, numbers, dates and other kinds always
// travel as Text.
Command::CellForm MySqlTablePlan::BoundForm(std::size_t column, const Variant& value) const
{
    switch (value.kind()) {
    case Variant::Kind::Null:
        return Command::CellForm::Null;
    case Variant::Kind::Binary:
        return Command::CellForm::Bytes;
    case Variant::Kind::Text:
        return columns_[column].valueForm == MySqlValueForm::Binary ? Command::CellForm::Bytes
                                                                    : Command::CellForm::Text;
    default:
        return Command::CellForm::Text;
    }
}

Command::CellForm MySqlTablePlan::AppendBoundValue(std::string& out, std::size_t column, const Variant& value) const
{
    // NULL appends nothing; the returned form alone marks it.
    switch (value.kind()) {
    case Variant::Kind::Null:
        break;
    case Variant::Kind::Binary:
    case Variant::Kind::Text:
    case Variant::Kind::Decimal:
        out.append(value.Bytes());
        break;
    case Variant::Kind::Single:
        AppendMySqlFloat(out, value.AsSingle());
        break;
    case Variant::Kind::Date:
        value.AppendText(out);
        // In a DateTime column, 2013-11-07 becomes "2013-11-07 00:00:00".
        if (columns_[column].valueForm == MySqlValueForm::DateTime)
            out.append(" 00:00:00");
        break;
    default:
        value.AppendText(out);
        break;
    }
    // The form comes from the value and the column, not from the bytes just appended.
    return BoundForm(column, value);
}

// Static, because the form already decides how the literal is written. Null writes NULL and
// ignores `content`.
void MySqlTablePlan::AppendBoundLiteral(std::string& out, Command::CellForm form, std::string_view content)
{
    switch (form) {
    case Command::CellForm::Null:
        out.append("NULL");
        return;
    case Command::CellForm::Bytes:
        AppendHexLiteral(out, content);
        return;
    case Command::CellForm::Text:
        AppendMySqlStringLiteral(out, content);
        return;
    }
}

}  // namespace bramblecast
