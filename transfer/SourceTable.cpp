/*
 * Checks a source table's values, before the copy, for what the target type cannot hold, and keeps
 * one snapshot open for the survey and the rows. The MySQL survey sends one aggregate query over
 * its TIME and unsigned columns. The Firebird survey finds text columns in character set NONE from
 * the catalog and has the engine read them as UTF-8, trying columns one at a time only when the
 * combined read is refused. SourceTable begins the snapshot in its constructor and surveys inside
 * it. OpenRows then streams the rows, and the destructor closes them and commits.
 */
#include "transfer/SourceTable.h"

#include "connections/access/FirebirdLimits.h"
#include "connections/access/SqlText.h"

#include <algorithm>
#include <set>

namespace bramblecast {

namespace {

// NULL counts as false, which is what MIN/MAX return on an empty table or an all-NULL column, so
// such a column stays None.
bool IsTrue(const Variant& value) { return !value.IsNull() && value.ToText() == "1"; }

// The most UTF-8 characters of four bytes a Firebird VARCHAR holds.
constexpr std::int64_t kLongestUtf8VarChar = kLongestFirebirdVarChar / 4;

// An expression that makes the engine read every value of the column as UTF-8 text;
// it fails with "Malformed string" on bytes that are not.
std::string Utf8Reading(const Field& field)
{
    const std::string column = QuoteFirebirdName(field.Name);
    // Long text, or a size beyond what a VARCHAR holds in four-byte characters, is cast to a text
    // BLOB. Otherwise it becomes a VARCHAR of the same character count, and a defined size of 0 or
    // less becomes VARCHAR(1).
    if (field.Type == adLongVarChar || field.DefinedSize > kLongestUtf8VarChar)
        return "OCTET_LENGTH(CAST(" + column + " AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8))";
    return "OCTET_LENGTH(CAST(" + column + " AS VARCHAR(" + std::to_string(std::max<std::int64_t>(field.DefinedSize, 1))
        + ") CHARACTER SET UTF8))";
}

// The names of the table's text columns that are stored in character set NONE.
std::set<std::string> TextColumnsWithoutCharacterSet(Connection& firebird, const std::string& table)
{
    // Trailing blanks are trimmed so the names match field names exactly in the set lookup. A
    // missing character set id counts as 0.
    RecordSet rows = firebird.Execute(
        "SELECT TRIM(TRAILING FROM RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF"
        " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
        " WHERE RF.RDB$RELATION_NAME = "
        + FirebirdStringLiteral(table)
        + " AND COALESCE(F.RDB$CHARACTER_SET_ID, 0) = 0"
          " AND (F.RDB$FIELD_TYPE IN (14, 37) OR (F.RDB$FIELD_TYPE = 261 AND F.RDB$FIELD_SUB_TYPE = 1))");
    std::set<std::string> names;
    for (; !rows.Eof(); rows.MoveNext())
        names.insert(rows.Fields(0).Value.ToText());
    return names;
}

// Runs a query that only looks; false when the engine refused it for what it found.
// A connection that failed as a whole fails the survey.
bool EngineAccepts(Connection& connection, const std::string& query)
{
    try {
        connection.Execute(query);
        return true;
    } catch (const DataAccessError& failure) {
        // Only a failure that leaves the connection usable counts as a refusal. An unusable
        // connection is rethrown, so no column is marked because of a lost link.
        if (failure.ConnectionUnusable())
            throw;
        return false;
    }
}

}  // namespace

std::string_view WideningReason(Widening widening)
{
    // None, and any value outside the cases, yields empty text.
    switch (widening) {
    case Widening::None:
        break;
    case Widening::TimeBeyondADay:
        return "it holds times outside 00:00:00 to 23:59:59, which a Firebird TIME cannot hold";
    case Widening::UnsignedBeyondBigInt:
        return "it holds numbers above 9223372036854775807, which a Firebird BIGINT cannot hold";
    case Widening::BytesNotUtf8:
        return "it holds bytes that are not UTF-8 text, which MySQL text cannot hold";
    case Widening::ArrayAsJson:
        return "it is a Firebird array, which MySQL has not; its elements arrive as a JSON array";
    }
    return "";
}

std::vector<Widening> SurveyMySqlValues(Connection& mysql, const std::string& table, std::span<const Field> fields)
{
    std::vector<Widening> widenings(fields.size(), Widening::None);
    // Each entry pairs a field index with its widening, in select-column order, so result column k
    // maps back to asked[k].
    std::vector<std::pair<std::size_t, Widening>> asked;
    std::string query = "SELECT ";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string column = QuoteMySqlName(fields[i].Name);
        // The comma goes only before the second and later expressions.
        if (!asked.empty() && (fields[i].Type == adDBTime || fields[i].Type == adUnsignedBigInt))
            query += ", ";
        if (fields[i].Type == adDBTime) {
            // A time outside one day has negative seconds or 86400 or more: 25:00:00 gives 90000.
            query += "TIME_TO_SEC(MIN(" + column + ")) < 0 OR TIME_TO_SEC(MAX(" + column + ")) >= 86400";
            asked.emplace_back(i, Widening::TimeBeyondADay);
        } else if (fields[i].Type == adUnsignedBigInt) {
            // This is the largest signed 64-bit value, so 9223372036854775808 makes the expression
            // true.
            query += "MAX(" + column + ") > 9223372036854775807";
            asked.emplace_back(i, Widening::UnsignedBeyondBigInt);
        }
    }
    // No TIME or unsigned column means no query is sent.
    if (asked.empty())
        return widenings;
    // Aggregates without GROUP BY give one row. On an empty table they are NULL, and IsTrue treats
    // NULL as false.
    RecordSet answer = mysql.Execute(query + " FROM " + QuoteMySqlName(table));
    for (std::size_t k = 0; k < asked.size(); ++k)
        if (!answer.Eof() && IsTrue(answer.Fields(static_cast<int>(k)).Value))
            widenings[asked[k].first] = asked[k].second;
    return widenings;
}

std::vector<Widening> SurveyFirebirdValues(Connection& firebird, const std::string& table,
                                           std::span<const Field> fields)
{
    std::vector<Widening> widenings(fields.size(), Widening::None);
    const std::set<std::string> withoutCharacterSet = TextColumnsWithoutCharacterSet(firebird, table);
    std::vector<std::size_t> asked;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int type = fields[i].Type;
        // An array column is marked without asking the engine, and it is never text-checked.
        if (fields[i].IsArray)
            widenings[i] = Widening::ArrayAsJson;
        else if ((type == adChar || type == adVarChar || type == adLongVarChar) && withoutCharacterSet.contains(fields[i].Name))
            asked.push_back(i);
    }
    if (asked.empty())
        return widenings;

    // Most such tables hold only UTF-8 (or ASCII): one reading of every column says so.
    // Otherwise each column is read alone to find the ones that do not.
    const std::string from = " FROM " + QuoteFirebirdName(table);
    std::string all = "SELECT ";
    for (std::size_t k = 0; k < asked.size(); ++k)
        all += (k > 0 ? ", MAX(" : "MAX(") + Utf8Reading(fields[asked[k]]) + ")";
    // If the combined read is accepted, no column holds bad bytes and every checked column stays
    // None.
    if (EngineAccepts(firebird, all + from))
        return widenings;
    // If it is refused, each column is read alone, and only the columns refused alone are marked.
    for (std::size_t i : asked)
        if (!EngineAccepts(firebird, "SELECT MAX(" + Utf8Reading(fields[i]) + ")" + from))
            widenings[i] = Widening::BytesNotUtf8;
    return widenings;
}

SourceTable::SourceTable(Connection& source, const std::string& table) : source_(source)
{
    const bool firebird = source.EngineKind() == Engine::Firebird;
    select_ = "SELECT * FROM " + (firebird ? QuoteFirebirdName(table) : QuoteMySqlName(table));
    // The snapshot begins before the column probe, so the survey and the later rows see the same
    // data.
    source.BeginSnapshot();
    try {
        // WHERE 1 = 0 returns no rows but still gives the column list.
        const std::vector<Field> fields = FieldsOf(source.Execute(select_ + " WHERE 1 = 0"));
        widenings_ = firebird ? SurveyFirebirdValues(source, table, fields) : SurveyMySqlValues(source, table, fields);
    } catch (...) {
        // Any failure ends the snapshot. A rollback error is swallowed so the original exception
        // is the one that propagates.
        try {
            source.RollbackTrans();
        } catch (const DataAccessError&) {
        }
        throw;
    }
}

void SourceTable::OpenRows()
{
    rows_.Open(select_, source_);
    // The widenings are sized to the streamed columns: extra columns get None, and surplus entries
    // are dropped.
    widenings_.resize(static_cast<std::size_t>(rows_.FieldCount()), Widening::None);
}

SourceTable::~SourceTable()
{
    // The row set closes before the commit.
    rows_.Close();
    // Errors are swallowed because a destructor that lets one escape calls std::terminate.
    try {
        if (source_.InTransaction())
            source_.CommitTrans();
    } catch (const DataAccessError&) {
        // A snapshot that only read has nothing to lose.
    }
}

}  // namespace bramblecast
