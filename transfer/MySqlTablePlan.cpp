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

MySqlTargetColumn PlanColumn(const Field& field, Widening widening)
{
    MySqlTargetColumn column;
    column.name = field.Name;
    column.widening = widening;
    const bool bytes = widening == Widening::BytesNotUtf8;
    if (bytes)
        column.valueForm = MySqlValueForm::Binary;
    switch (KindOfType(field.Type, kTypeRules, TargetKind::Text)) {
    case TargetKind::Text:
        column.typeText = bytes ? "BLOB" : "TEXT";
        break;
    case TargetKind::LongText:
        column.typeText = bytes ? "LONGBLOB" : "LONGTEXT";
        break;
    case TargetKind::LongBlob:
        column.typeText = "LONGBLOB";
        column.valueForm = MySqlValueForm::Binary;
        break;
    case TargetKind::Decimal:
        column.typeText = "DECIMAL(";
        AppendDecimal(column.typeText, field.Precision);
        column.typeText += ',';
        AppendDecimal(column.typeText, field.NumericScale);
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
    createTableText_ += " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;";
    insertHead_ = InsertHeadText(tableName_, AppendMySqlName);
}

void MySqlTablePlan::AppendInsertText(std::string& out, std::span<const Variant> row) const
{
    out.append(insertHead_);
    AppendRowValues(out, row);
}

void MySqlTablePlan::AppendRowValues(std::string& out, std::span<const Variant> row) const
{
    CheckRowWidth(row.size(), columns_.size());
    AppendRowValues(out, [&](std::size_t column) -> const Variant& { return row[column]; });
}

void MySqlTablePlan::AppendValue(std::string& out, std::size_t column, const Variant& value) const
{
    switch (value.kind()) {
    case Variant::Kind::Null:
        out.append("NULL");
        return;
    case Variant::Kind::Binary:
        AppendHexLiteral(out, value.Bytes());
        return;
    case Variant::Kind::Text:
        if (columns_[column].valueForm == MySqlValueForm::Binary)
            AppendHexLiteral(out, value.Bytes());
        else
            AppendMySqlStringLiteral(out, value.Bytes());
        return;
    case Variant::Kind::Decimal:
        AppendMySqlStringLiteral(out, value.Bytes());
        return;
    case Variant::Kind::Single:
        out.push_back('\'');
        AppendMySqlFloat(out, value.AsSingle());
        out.push_back('\'');
        return;
    case Variant::Kind::Date:
        out.push_back('\'');
        value.AppendText(out);
        if (columns_[column].valueForm == MySqlValueForm::DateTime)
            out.append(" 00:00:00");
        out.push_back('\'');
        return;
    default:
        // Numbers, times, date-times and booleans: no character in their text needs escaping.
        out.push_back('\'');
        value.AppendText(out);
        out.push_back('\'');
        return;
    }
}

}  // namespace bramblecast
