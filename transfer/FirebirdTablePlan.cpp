#include "transfer/FirebirdTablePlan.h"

#include "transfer/DataTypeName.h"
#include "connections/access/DateTimeText.h"
#include "connections/access/FirebirdLimits.h"
#include "transfer/NumberLiterals.h"
#include "connections/access/SqlText.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace bramblecast {

namespace {

enum class TargetKind {
    VarChar,
    Octets,
    DoublePrecision,
    Float,
    SmallInt,
    Integer,
    BigInt,
    Numeric,
    Decimal,
    Date,
    Timestamp,
    Time,
};

// Unsigned types go to the next wider type so that every value fits, which is why they
// come before the rules whose fragments they also contain.
constexpr std::array<TypeRule<TargetKind>, 15> kTypeRules{{
    {{"binary", ""}, TargetKind::Octets},
    {{"varwchar", ""}, TargetKind::VarChar},
    {{"longvar", ""}, TargetKind::VarChar},
    {{"double", ""}, TargetKind::DoublePrecision},
    {{"single", ""}, TargetKind::Float},
    {{"unsignedsmallint", ""}, TargetKind::Integer},
    {{"smallint", "tinyint"}, TargetKind::SmallInt},
    {{"bigint", "unsignedint"}, TargetKind::BigInt},
    {{"int", ""}, TargetKind::Integer},
    {{"currency", "numeric"}, TargetKind::Numeric},
    {{"decimal", ""}, TargetKind::Decimal},
    {{"date", ""}, TargetKind::Date},
    {{"timestamp", ""}, TargetKind::Timestamp},
    {{"dbtime", ""}, TargetKind::Time},
    {{"bool", ""}, TargetKind::SmallInt},
}};

// Firebird 3 keeps at most 18 digits in a NUMERIC or DECIMAL.
constexpr int kLargestExactPrecision = 18;

// The stored size and alignment of a column in a Firebird 3 record (64-bit build).
struct Storage {
    std::size_t bytes;
    std::size_t alignment;
};

// A column being planned: what the CREATE TABLE will say and how big it is.
struct PlannedColumn {
    FirebirdTargetColumn column;
    Storage storage{};
    // Bytes of a VARCHAR that may still become a BLOB when the record is too long.
    std::int64_t varCharBytes = 0;
    bool octets = false;
};

// Bytes a character takes at most in the column's character set.
std::int64_t BytesPerCharacter(bool octets) { return octets ? 1 : 4; }

void MakeBlob(PlannedColumn& planned, bool octets)
{
    planned.octets = octets;
    planned.column.valueForm = octets ? FirebirdValueForm::Binary : FirebirdValueForm::Text;
    planned.column.numeric = false;
    planned.column.typeText = octets ? "BLOB SUB_TYPE BINARY" : "BLOB SUB_TYPE TEXT CHARACTER SET UTF8";
    planned.storage = {8, 8};
    planned.varCharBytes = 0;
}

// A VARCHAR of `length` bytes (octets) or characters (UTF8), or a BLOB beyond
// Firebird's longest VARCHAR.
void MakeVarChar(PlannedColumn& planned, std::int64_t length, bool octets)
{
    // Firebird refuses VARCHAR(0); a zero-length source column holds only '' and NULL.
    length = std::max<std::int64_t>(length, 1);
    const std::int64_t bytes = length * BytesPerCharacter(octets);
    if (bytes > kLongestFirebirdVarChar) {
        MakeBlob(planned, octets);
        return;
    }
    planned.octets = octets;
    planned.column.valueForm = octets ? FirebirdValueForm::Binary : FirebirdValueForm::Text;
    planned.column.numeric = false;
    planned.column.typeText = "VARCHAR(";
    AppendInteger(planned.column.typeText, length);
    planned.column.typeText += octets ? ") CHARACTER SET OCTETS" : ") CHARACTER SET UTF8";
    planned.storage = {static_cast<std::size_t>(bytes) + 2, 2};
    planned.varCharBytes = bytes;
}

// The declared length of a text column in characters; a source that does not say
// is measured by its bytes, which never undercounts.
std::int64_t TextLength(const Field& field)
{
    return field.DefinedCharacters > 0 ? field.DefinedCharacters : field.DefinedSize;
}

// Text long enough for MySQL's own text of any TIME: -838:59:59.999999.
constexpr std::int64_t kLongestTimeText = 17;
// Digits of the largest unsigned 64-bit number.
constexpr std::int64_t kLongestUnsignedText = 20;

void MakeFixed(PlannedColumn& planned, const char* typeText, FirebirdValueForm form, bool numeric, Storage storage)
{
    planned.column.typeText = typeText;
    planned.column.valueForm = form;
    planned.column.numeric = numeric;
    planned.storage = storage;
}

void MakeExactNumber(PlannedColumn& planned, const char* typeWord, const Field& field)
{
    if (field.Precision > kLargestExactPrecision) {
        // The value travels as its exact text: sign and point besides the digits, and
        // the 0 MySQL writes before the point when every digit is a fraction digit.
        const std::int64_t leadingZero = field.NumericScale >= field.Precision ? 1 : 0;
        MakeVarChar(planned, std::int64_t{field.Precision} + 2 + leadingZero, false);
        return;
    }
    std::string& text = planned.column.typeText;
    text = typeWord;
    text += '(';
    AppendInteger(text, field.Precision);
    text += ',';
    AppendInteger(text, field.NumericScale);
    text += ')';
    planned.column.valueForm = FirebirdValueForm::Number;
    planned.column.numeric = true;
    // Dialect 3 stores a NUMERIC in the smallest integer that holds its precision.
    if (field.Precision <= 4)
        planned.storage = {2, 2};
    else if (field.Precision <= 9)
        planned.storage = {4, 4};
    else
        planned.storage = {8, 8};
}

PlannedColumn PlanColumn(const Field& field, Widening widening)
{
    PlannedColumn planned;
    planned.column.name = field.Name;
    planned.column.widening = widening;
    switch (widening) {
    case Widening::TimeBeyondADay:
        MakeVarChar(planned, kLongestTimeText, false);
        return planned;
    case Widening::UnsignedBeyondBigInt:
        MakeVarChar(planned, kLongestUnsignedText, false);
        return planned;
    case Widening::None:
    case Widening::BytesNotUtf8:
    case Widening::ArrayAsJson:
        break;
    }
    using Form = FirebirdValueForm;
    switch (KindOfType(field.Type, kTypeRules, TargetKind::VarChar)) {
    case TargetKind::VarChar:
        MakeVarChar(planned, TextLength(field), false);
        break;
    case TargetKind::Octets:
        MakeVarChar(planned, field.DefinedSize, true);
        break;
    case TargetKind::DoublePrecision:
        MakeFixed(planned, "DOUBLE PRECISION", Form::Number, true, {8, 8});
        break;
    case TargetKind::Float:
        MakeFixed(planned, "FLOAT", Form::Number, true, {4, 4});
        break;
    case TargetKind::SmallInt:
        MakeFixed(planned, "SMALLINT", Form::Number, true, {2, 2});
        break;
    case TargetKind::Integer:
        MakeFixed(planned, "INTEGER", Form::Number, true, {4, 4});
        break;
    case TargetKind::BigInt:
        MakeFixed(planned, "BIGINT", Form::Number, true, {8, 8});
        break;
    case TargetKind::Numeric:
        MakeExactNumber(planned, "NUMERIC", field);
        break;
    case TargetKind::Decimal:
        MakeExactNumber(planned, "DECIMAL", field);
        break;
    case TargetKind::Date:
        MakeFixed(planned, "DATE", Form::Date, false, {4, 4});
        break;
    case TargetKind::Timestamp:
        MakeFixed(planned, "TIMESTAMP", Form::Timestamp, false, {8, 8});
        break;
    case TargetKind::Time:
        MakeFixed(planned, "TIME", Form::Time, false, {4, 4});
        break;
    }
    return planned;
}

// The record begins with one null bit per column, rounded up to whole 32-bit words;
// each column then starts at a multiple of its alignment.
std::size_t StoredRecordBytes(const std::vector<PlannedColumn>& columns)
{
    std::size_t offset = ((columns.size() + 32) & ~std::size_t{31}) / 8;
    for (const PlannedColumn& planned : columns) {
        const std::size_t alignment = planned.storage.alignment;
        offset = (offset + alignment - 1) / alignment * alignment;
        offset += planned.storage.bytes;
    }
    return offset;
}

// The largest VARCHARs become BLOBs, one at a time, until the record fits.
void FitRecord(std::vector<PlannedColumn>& columns)
{
    while (StoredRecordBytes(columns) > FirebirdTablePlan::kLongestRecord) {
        auto largest = std::max_element(columns.begin(), columns.end(),
                                        [](const PlannedColumn& a, const PlannedColumn& b) {
                                            return a.varCharBytes < b.varCharBytes;
                                        });
        if (largest == columns.end() || largest->varCharBytes == 0)
            return;
        MakeBlob(*largest, largest->octets);
    }
}

// Splits a long value into literals of at most kLongestLiteral bytes, never inside a
// UTF-8 character, so that each piece is valid text on a UTF8 connection too.
std::size_t PieceLength(std::string_view bytes, bool keepCharacters)
{
    std::size_t length = std::min(bytes.size(), FirebirdTablePlan::kLongestLiteral);
    if (!keepCharacters || length == bytes.size())
        return length;
    for (int step = 0; step < 3 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80; ++step)
        --length;
    return length;
}

// One literal, or for a value longer than a literal may be, a BLOB made of several:
// CAST('…' AS BLOB SUB_TYPE TEXT)||'…'. Concatenation with a BLOB yields a BLOB.
void AppendLongValue(std::string& out, std::string_view bytes, bool binary)
{
    auto appendPiece = [&](std::string_view piece) {
        if (binary)
            AppendHexLiteral(out, piece);
        else
            AppendFirebirdStringLiteral(out, piece);
    };
    if (bytes.size() <= FirebirdTablePlan::kLongestLiteral) {
        appendPiece(bytes);
        return;
    }
    std::size_t length = PieceLength(bytes, !binary);
    out.append("CAST(");
    appendPiece(bytes.substr(0, length));
    out.append(binary ? " AS BLOB SUB_TYPE BINARY)" : " AS BLOB SUB_TYPE TEXT)");
    bytes.remove_prefix(length);
    while (!bytes.empty()) {
        length = PieceLength(bytes, !binary);
        out.append("||");
        appendPiece(bytes.substr(0, length));
        bytes.remove_prefix(length);
    }
}

void AppendTextLiteral(std::string& out, const Variant& value)
{
    switch (value.kind()) {
    case Variant::Kind::Text:
    case Variant::Kind::Decimal:
        AppendLongValue(out, value.Bytes(), false);
        return;
    case Variant::Kind::Binary:
        AppendLongValue(out, value.Bytes(), true);
        return;
    default:
        // Numbers, dates and booleans have no quote in their text.
        out.push_back('\'');
        value.AppendText(out);
        out.push_back('\'');
        return;
    }
}

// An exact decimal from the engine (-12.30), checked so that nothing but a number is
// ever written without quotes.
bool IsPlainDecimal(std::string_view text)
{
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    auto digitsEnd = [](std::string_view digits) {
        std::size_t at = 0;
        while (at < digits.size() && digits[at] >= '0' && digits[at] <= '9')
            ++at;
        return at;
    };
    std::size_t integerDigits = digitsEnd(text);
    if (integerDigits == 0)
        return false;
    text.remove_prefix(integerDigits);
    if (text.empty())
        return true;
    if (text.front() != '.')
        return false;
    text.remove_prefix(1);
    std::size_t fractionDigits = digitsEnd(text);
    return fractionDigits > 0 && fractionDigits == text.size();
}

void AppendNumber(std::string& out, const Variant& value)
{
    switch (value.kind()) {
    case Variant::Kind::Integer:
    case Variant::Kind::Unsigned:
    case Variant::Kind::Boolean:
        value.AppendText(out);
        return;
    case Variant::Kind::Double:
        AppendFirebirdDouble(out, value.AsDouble());
        return;
    case Variant::Kind::Single:
        AppendFirebirdFloat(out, value.AsSingle());
        return;
    case Variant::Kind::Decimal:
        if (IsPlainDecimal(value.Bytes())) {
            out.append(value.Bytes());
            return;
        }
        break;
    default:
        break;
    }
    AppendTextLiteral(out, value);
}

void AppendDateTimeValue(std::string& out, const Variant& value, FirebirdValueForm form)
{
    const DateTimeParts& parts = value.Parts();
    switch (value.kind()) {
    case Variant::Kind::Date:
        out.push_back('\'');
        AppendDate(out, parts, DateOrder::MonthFirst);
        if (form == FirebirdValueForm::Timestamp)
            out.append(" 00:00:00");
        out.push_back('\'');
        return;
    case Variant::Kind::DateTime:
        out.push_back('\'');
        AppendDate(out, parts, DateOrder::MonthFirst);
        // A DATE column refuses a time part; one that is not midnight is kept, so that
        // the row is refused and reported rather than its time silently dropped.
        if (form != FirebirdValueForm::Date || HasTimeOfDay(parts)) {
            out.push_back(' ');
            AppendClockTime(out, parts, kFirebirdFractionDigits);
        }
        out.push_back('\'');
        return;
    case Variant::Kind::Time:
        out.push_back('\'');
        AppendClockTime(out, parts, kFirebirdFractionDigits);
        out.push_back('\'');
        return;
    default:
        AppendTextLiteral(out, value);
        return;
    }
}

}  // namespace

FirebirdTablePlan::FirebirdTablePlan(std::string_view tableName, std::span<const Field> fields,
                                     std::span<const Widening> widenings)
    : tableName_(tableName)
{
    std::vector<PlannedColumn> planned = PlanColumns<PlannedColumn>(fields, widenings, PlanColumn);
    FitRecord(planned);
    recordBytes_ = StoredRecordBytes(planned);

    insertHead_ = InsertHeadText(tableName_, AppendFirebirdName);
    parameterisedInsertText_ = insertHead_;
    parameterisedInsertText_ += '(';
    columns_.reserve(planned.size());
    for (std::size_t position = 0; position < planned.size(); ++position) {
        FirebirdTargetColumn& column = planned[position].column;
        if (position > 0)
            parameterisedInsertText_ += ',';
        parameterisedInsertText_ += '?';
        columns_.push_back(std::move(column));
    }
    parameterisedInsertText_ += ')';
    createTableText_ = CreateTableOfColumns<FirebirdTargetColumn>(tableName_, columns_, AppendFirebirdName);
}

std::string FirebirdTablePlan::ExecuteBlockInsertText(int rows) const
{
    const std::size_t count = static_cast<std::size_t>(rows) * columns_.size();
    std::string text = "EXECUTE BLOCK (";
    for (std::size_t parameter = 0; parameter < count; ++parameter) {
        if (parameter > 0)
            text += ',';
        text += 'P';
        AppendInteger(text, static_cast<std::int64_t>(parameter));
        text += ' ';
        text += columns_[parameter % columns_.size()].typeText;
        text += " = ?";
    }
    text += ") AS BEGIN\n";
    for (std::size_t parameter = 0; parameter < count; ++parameter) {
        const bool first = parameter % columns_.size() == 0;
        if (first)
            text += insertHead_ + '(';
        else
            text += ',';
        text += ":P";
        AppendInteger(text, static_cast<std::int64_t>(parameter));
        if ((parameter + 1) % columns_.size() == 0)
            text += ");\n";
    }
    text += "END";
    return text;
}

void FirebirdTablePlan::AppendInsertText(std::string& out, std::span<const Variant> row) const
{
    CheckRowWidth(row.size(), columns_.size());
    AppendInsertText(out, [&](std::size_t column) -> const Variant& { return row[column]; });
}

void FirebirdTablePlan::AppendValue(std::string& out, std::size_t column, const Variant& value) const
{
    if (value.IsNull()) {
        out.append("NULL");
        return;
    }
    switch (FirebirdValueForm form = columns_[column].valueForm) {
    case FirebirdValueForm::Number:
        AppendNumber(out, value);
        return;
    case FirebirdValueForm::Text:
        AppendTextLiteral(out, value);
        return;
    case FirebirdValueForm::Binary:
        if (value.kind() == Variant::Kind::Text)
            AppendLongValue(out, value.Bytes(), true);
        else
            AppendTextLiteral(out, value);
        return;
    case FirebirdValueForm::Date:
    case FirebirdValueForm::Time:
    case FirebirdValueForm::Timestamp:
        AppendDateTimeValue(out, value, form);
        return;
    }
}

}  // namespace bramblecast
