/*
 * Reads a Firebird table's definition from the system tables into a FirebirdTableStructure and
 * turns that structure back into DDL text for a given table name. ReadFirebirdTableStructure
 * classifies the relation and then fills in the columns, keys, checks, indexes, grants, foreign
 * keys and triggers, each from its own catalog query. Some of these readers also query generator
 * values. Names read from the catalog have their trailing spaces trimmed. Names starting with
 * "RDB$" or "INTEG_" are treated as engine-given and left out, so the builders let the engine name
 * those objects again.
 */
#include "transfer/FirebirdStructure.h"

#include "transfer/TriggerForms.h"

#include "connections/access/DataAccess.h"
#include "connections/access/SqlText.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace bramblecast {

namespace {

using Row = std::vector<Variant>;

// A short local alias used throughout the readers.
std::string Name(const Variant& value) { return FirebirdName(value); }

// Source texts as the user wrote them, without the line breaks around them.
std::string Source(const Variant& value)
{
    // Null gives an empty string, which every caller treats as "no source".
    if (value.IsNull())
        return {};
    // Blanks are stripped from both ends, so "\n  X > 0\n" becomes "X > 0".
    std::string text = value.ToText();
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    return text.substr(start);
}

// A short local alias for FirebirdNumberOr.
int NumberOr(const Variant& value, int fallback) { return FirebirdNumberOr(value, fallback); }

// A plain prefix test; an empty name matches no non-empty prefix.
bool EngineMadeName(std::string_view name, std::string_view prefix) { return name.starts_with(prefix); }

// Whether the whole text is one parenthesised group: "(A + B)" but not "(A) + (B)".
bool WhollyParenthesised(std::string_view text)
{
    // Text that does not start with '(' cannot be wholly parenthesised.
    if (text.empty() || text.front() != '(')
        return false;
    // Parentheses inside quoted literals or quoted names are ignored. A doubled quote inside a
    // literal closes the quote and opens it again, which leaves the count unaffected.
    int depth = 0;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return i + 1 == text.size();
        }
    }
    // Text whose parentheses never balance back to 0 counts as not wholly parenthesised.
    return false;
}

// Wraps the expression only when it is not already one group, so "A + B" becomes "(A + B)" and "(A
// + B)" is left as it is.
std::string Parenthesised(const std::string& expression)
{
    return WhollyParenthesised(expression) ? expression : "(" + expression + ")";
}

// An empty character set name gives no clause at all.
std::string CharacterSetClause(const FirebirdDeclaredColumn& column)
{
    return column.characterSet.empty() ? std::string() : " CHARACTER SET " + column.characterSet;
}

// Builds a column's type from the catalog's field type code, sub-type, scale and lengths. It
// throws for arrays and for any code not listed.
std::string TypeText(const FirebirdDeclaredColumn& column)
{
    if (column.isArray)
        throw DataAccessError("column " + column.name + " is an array, which cannot be made anew");
    // A sub-type of 0 with a scale of 0 keeps the integer name. Otherwise the type becomes
    // NUMERIC, or DECIMAL for sub-type 2. A catalog precision of 0 falls back to the storage
    // precision, and the stored scale is negated. For example, code 8 with sub-type 1, scale -2
    // and precision 0 gives NUMERIC(9,2).
    const auto exact = [&](const char* integerName, int storagePrecision) -> std::string {
        if (column.subType == 0 && column.scale == 0)
            return integerName;
        const int precision = column.precision > 0 ? column.precision : storagePrecision;
        return std::string(column.subType == 2 ? "DECIMAL(" : "NUMERIC(") + std::to_string(precision) + "," +
               std::to_string(-column.scale) + ")";
    };
    switch (column.fieldType) {
    case 7:
        return exact("SMALLINT", 4);
    case 8:
        return exact("INTEGER", 9);
    case 16:
        return exact("BIGINT", 18);
    case 10:
        return "FLOAT";
    // Code 27 with a non-zero scale breaks out to the throw at the end.
    case 27:
        if (column.scale == 0)
            return "DOUBLE PRECISION";
        break;
    case 12:
        return "DATE";
    case 13:
        return "TIME";
    case 35:
        return "TIMESTAMP";
    case 23:
        return "BOOLEAN";
    case 14:
    case 37: {
        // The catalog's character length is used when present. Otherwise the byte length is
        // divided by the bytes per character, with at least 1 as divisor, so 40 bytes at 4 bytes
        // per character gives 10.
        const int characters =
            column.characterLength.value_or(column.length / std::max(1, column.bytesPerCharacter));
        return std::string(column.fieldType == 14 ? "CHAR(" : "VARCHAR(") + std::to_string(characters) + ")" +
               CharacterSetClause(column);
    }
    case 261: {
        // The character set is added only for sub-type 1; a segment size of 0 is omitted.
        std::string text = "BLOB SUB_TYPE " + std::to_string(column.subType);
        if (column.segmentLength > 0)
            text += " SEGMENT SIZE " + std::to_string(column.segmentLength);
        if (column.subType == 1)
            text += CharacterSetClause(column);
        return text;
    }
    default:
        break;
    }
    // The message starts with "column" so that RenameRefusal can embed it after "its ".
    throw DataAccessError("column " + column.name + " has a type (code " + std::to_string(column.fieldType) +
                          ") that cannot be made anew");
}

// The checks run in order of precedence: system flag or type 3 first, then view BLR or type 1,
// then an external file or type 2, then types 4 and 5. A null relation type with none of the other
// marks reads as Persistent.
FirebirdTableKind KindOf(const Row& relation)
{
    const int type = NumberOr(relation[0], 0);
    if (NumberOr(relation[3], 0) != 0 || type == 3)
        return FirebirdTableKind::System;
    if (NumberOr(relation[1], 0) != 0 || type == 1)
        return FirebirdTableKind::View;
    if (!Name(relation[2]).empty() || type == 2)
        return FirebirdTableKind::External;
    if (type == 4)
        return FirebirdTableKind::TemporaryPreserveRows;
    if (type == 5)
        return FirebirdTableKind::TemporaryDeleteRows;
    return FirebirdTableKind::Persistent;
}

// Rows come in field position order, so CREATE TABLE keeps the column order.
void ReadColumns(Connection& connection, const std::string& table, FirebirdTableStructure& layout)
{
    const auto rows = QueryRows(connection,
        "SELECT RF.RDB$FIELD_NAME, RF.RDB$FIELD_SOURCE, RF.RDB$NULL_FLAG, RF.RDB$DEFAULT_SOURCE,"
        " RF.RDB$COLLATION_ID, RF.RDB$IDENTITY_TYPE, RF.RDB$GENERATOR_NAME, RF.RDB$DESCRIPTION,"
        " F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH, F.RDB$FIELD_SCALE, F.RDB$FIELD_PRECISION,"
        " F.RDB$CHARACTER_LENGTH, F.RDB$SEGMENT_LENGTH, F.RDB$DIMENSIONS,"
        " CASE WHEN F.RDB$COMPUTED_BLR IS NULL THEN 0 ELSE 1 END, F.RDB$COMPUTED_SOURCE,"
        " F.RDB$DEFAULT_SOURCE, F.RDB$NULL_FLAG, F.RDB$COLLATION_ID,"
        " CS.RDB$CHARACTER_SET_NAME, CS.RDB$BYTES_PER_CHARACTER, CO.RDB$COLLATION_NAME, F.RDB$VALIDATION_SOURCE"
        " FROM RDB$RELATION_FIELDS RF"
        " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
        " LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID"
        " LEFT JOIN RDB$COLLATIONS CO ON CO.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID"
        "  AND CO.RDB$COLLATION_ID = COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID, 0)"
        " WHERE RF.RDB$RELATION_NAME = " + FirebirdStringLiteral(table) +
        " ORDER BY RF.RDB$FIELD_POSITION");
    for (const Row& row : rows) {
        FirebirdDeclaredColumn column;
        column.name = Name(row[0]);
        const std::string fieldSource = Name(row[1]);
        // A field source without the "RDB$" prefix is taken as a named domain. The column is then
        // declared by the domain's name, and the domain's own NOT NULL, default and check are kept
        // apart from the column's.
        const bool ofDomain = !EngineMadeName(fieldSource, "RDB$");
        if (ofDomain)
            column.domain = fieldSource;
        column.fieldType = NumberOr(row[8], 0);
        column.subType = NumberOr(row[9], 0);
        column.length = NumberOr(row[10], 0);
        column.scale = NumberOr(row[11], 0);
        column.precision = NumberOr(row[12], 0);
        // The character length stays unset when the catalog value is null, which makes TypeText
        // derive it from the byte length.
        if (auto characters = OptionalInteger(row[13]))
            column.characterLength = static_cast<int>(*characters);
        column.segmentLength = NumberOr(row[14], 0);
        column.isArray = NumberOr(row[15], 0) > 0;
        column.computed = NumberOr(row[16], 0) != 0;
        if (column.computed)
            column.computedSource = Source(row[17]);
        column.characterSet = Name(row[21]);
        if (ofDomain)
            column.domainCheck = Source(row[24]);
        column.bytesPerCharacter = NumberOr(row[22], 1);

        const std::optional<long long> columnCollation = OptionalInteger(row[4]);
        const std::optional<long long> domainCollation = OptionalInteger(row[20]);
        const std::string collationName = Name(row[23]);
        // A domain column keeps a collation only when it sets one that differs from the domain's.
        // For example, domain 0 and column 3 give the collation's name, while no column value
        // gives none. Other columns keep any effective collation that is not 0.
        if (ofDomain) {
            if (columnCollation && *columnCollation != domainCollation.value_or(0))
                column.collation = collationName;
        } else if (columnCollation.value_or(domainCollation.value_or(0)) != 0) {
            column.collation = collationName;
        }

        // The field's own NOT NULL counts only for columns without a domain; for domain columns it
        // is the domain's and goes to domainNotNull.
        column.notNull = NumberOr(row[2], 0) == 1 || (!ofDomain && NumberOr(row[19], 0) == 1);
        column.defaultSource = Source(row[3]);
        // A column without a domain falls back to its field's default when it has none of its own.
        if (column.defaultSource.empty() && !ofDomain)
            column.defaultSource = Source(row[18]);
        if (ofDomain) {
            column.domainNotNull = NumberOr(row[19], 0) == 1;
            column.domainDefaultSource = Source(row[18]);
        }
        // Any non-null identity type marks an identity column.
        column.identity = !row[5].IsNull();
        column.identityGenerator = Name(row[6]);
        // The generator holds the last value given; identity columns step by one.
        if (column.identity && !column.identityGenerator.empty()) {
            const auto current = QueryRows(connection, "SELECT GEN_ID(" + QuoteFirebirdName(column.identityGenerator) +
                                                           ", 0) + 1 FROM RDB$DATABASE");
            if (!current.empty())
                column.identityNextValue = OptionalInteger(current[0][0]);
        }
        column.description = OptionalText(row[7]);
        layout.columns.push_back(std::move(column));
    }
}

// There is one row per key column. Ordering by type, name and position groups each constraint's
// rows together, with PRIMARY KEY sorting before UNIQUE.
void ReadKeys(Connection& connection, const std::string& table, FirebirdTableStructure& layout)
{
    const auto rows = QueryRows(connection,
        "SELECT RC.RDB$CONSTRAINT_NAME, RC.RDB$CONSTRAINT_TYPE, RC.RDB$INDEX_NAME, I.RDB$INDEX_TYPE,"
        " S.RDB$FIELD_NAME"
        " FROM RDB$RELATION_CONSTRAINTS RC"
        " JOIN RDB$INDICES I ON I.RDB$INDEX_NAME = RC.RDB$INDEX_NAME"
        " JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
        " WHERE RC.RDB$RELATION_NAME = " + FirebirdStringLiteral(table) +
        " AND RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE')"
        " ORDER BY RC.RDB$CONSTRAINT_TYPE, RC.RDB$CONSTRAINT_NAME, S.RDB$FIELD_POSITION");
    std::string current;
    for (const Row& row : rows) {
        const std::string constraint = Name(row[0]);
        // A new key starts whenever the constraint name changes from the previous row.
        if (layout.keys.empty() || constraint != current) {
            current = constraint;
            FirebirdKey& key = layout.keys.emplace_back();
            key.primary = Name(row[1]) == "PRIMARY KEY";
            // "INTEG_" names are left unset so the engine names the key again.
            if (!EngineMadeName(constraint, "INTEG_"))
                key.constraintName = constraint;
            const std::string index = Name(row[2]);
            // An index name is kept only when it differs from the constraint's and is not
            // engine-given.
            if (index != constraint && !EngineMadeName(index, "RDB$"))
                key.indexName = index;
            key.descending = NumberOr(row[3], 0) == 1;
        }
        layout.keys.back().columns.push_back(Name(row[4]));
    }
}

void ReadChecks(Connection& connection, const std::string& table, FirebirdTableStructure& layout)
{
    // Each check constraint has an insert and an update trigger with the same source.
    const auto rows = QueryRows(connection,
        "SELECT RC.RDB$CONSTRAINT_NAME, MIN(T.RDB$TRIGGER_NAME)"
        " FROM RDB$RELATION_CONSTRAINTS RC"
        " JOIN RDB$CHECK_CONSTRAINTS CC ON CC.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME"
        " JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = CC.RDB$TRIGGER_NAME"
        " WHERE RC.RDB$RELATION_NAME = " + FirebirdStringLiteral(table) + " AND RC.RDB$CONSTRAINT_TYPE = 'CHECK'"
        " GROUP BY RC.RDB$CONSTRAINT_NAME ORDER BY RC.RDB$CONSTRAINT_NAME");
    for (const Row& row : rows) {
        FirebirdCheck check;
        const std::string constraint = Name(row[0]);
        if (!EngineMadeName(constraint, "INTEG_"))
            check.constraintName = constraint;
        const auto source = QueryRows(connection, "SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = " +
                                                  FirebirdStringLiteral(Name(row[1])));
        // When the trigger row is missing, the source stays empty.
        if (!source.empty())
            check.source = Source(source[0][0]);
        layout.checks.push_back(std::move(check));
    }
}

void ReadIndexes(Connection& connection, const std::string& table, FirebirdTableStructure& layout)
{
    // System indexes and those backing a constraint are left out; keys and foreign keys remake
    // their own indexes. The LEFT JOIN still yields one row, with a null field, for an expression
    // index that has no segments.
    const auto rows = QueryRows(connection,
        "SELECT I.RDB$INDEX_NAME, I.RDB$UNIQUE_FLAG, I.RDB$INDEX_TYPE, I.RDB$INDEX_INACTIVE,"
        " I.RDB$EXPRESSION_SOURCE, S.RDB$FIELD_NAME"
        " FROM RDB$INDICES I LEFT JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
        " WHERE I.RDB$RELATION_NAME = " + FirebirdStringLiteral(table) + " AND COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0"
        " AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS RC WHERE RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME)"
        " ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION");
    for (const Row& row : rows) {
        const std::string name = Name(row[0]);
        // Consecutive rows of the same index add columns to it; a new name starts a new index.
        if (layout.indexes.empty() || layout.indexes.back().name != name) {
            FirebirdIndex& index = layout.indexes.emplace_back();
            index.name = name;
            index.unique = NumberOr(row[1], 0) == 1;
            index.descending = NumberOr(row[2], 0) == 1;
            index.inactive = NumberOr(row[3], 0) == 1;
            index.expressionSource = Source(row[4]);
        }
        // Null segment fields, as on expression indexes, add no column.
        if (!row[5].IsNull())
            layout.indexes.back().columns.push_back(Name(row[5]));
    }
}

void ReadGrants(Connection& connection, const std::string& table, FirebirdTableStructure& layout)
{
    // Grants to the current user as a user of type 8 are skipped below; an empty result leaves the
    // name empty.
    const auto user = QueryRows(connection, "SELECT CURRENT_USER FROM RDB$DATABASE");
    const std::string currentUser = user.empty() ? std::string() : Name(user[0][0]);
    const auto rows = QueryRows(connection,
        "SELECT RDB$USER, RDB$USER_TYPE, RDB$PRIVILEGE, RDB$GRANT_OPTION, RDB$FIELD_NAME"
        " FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME = " + FirebirdStringLiteral(table) +
        " AND RDB$OBJECT_TYPE = 0 ORDER BY RDB$USER, RDB$USER_TYPE, RDB$PRIVILEGE, RDB$FIELD_NAME");
    // Only the privileges S, I, U, D and R are kept, and only the grantee types GranteeKeyword can
    // spell or type 8.
    static constexpr std::string_view kTablePrivileges = "SIUDR";
    static constexpr int kGranteeTypes[] = {1, 2, 5, 8, 13, 15, 18};
    for (const Row& row : rows) {
        FirebirdGrant grant;
        grant.grantee = Name(row[0]);
        // A null grantee type reads as 8.
        grant.granteeType = NumberOr(row[1], 8);
        const std::string privilege = Name(row[2]);
        if (privilege.size() != 1 || kTablePrivileges.find(privilege[0]) == std::string_view::npos)
            continue;
        if (std::find(std::begin(kGranteeTypes), std::end(kGranteeTypes), grant.granteeType) == std::end(kGranteeTypes))
            continue;
        if (grant.granteeType == 8 && grant.grantee == currentUser)
            continue;
        grant.privilege = privilege[0];
        grant.withGrantOption = NumberOr(row[3], 0) != 0;
        // An empty column means the grant covers the whole table.
        grant.column = Name(row[4]);
        layout.grants.push_back(std::move(grant));
    }
}

void ReadTriggers(Connection& connection, const std::string& table, FirebirdTableStructure& layout)
{
    // Triggers are ordered by firing sequence and then by name.
    const auto rows = QueryRows(connection,
        "SELECT RDB$TRIGGER_NAME, RDB$TRIGGER_TYPE, RDB$TRIGGER_INACTIVE, RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS"
        " WHERE RDB$RELATION_NAME = " + FirebirdStringLiteral(table) + " AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
        " ORDER BY RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_NAME");
    for (const Row& row : rows) {
        FirebirdTrigger& trigger = layout.triggers.emplace_back();
        trigger.name = Name(row[0]);
        trigger.type = NumberOr(row[1], 0);
        trigger.inactive = NumberOr(row[2], 0) == 1;
        trigger.source = Source(row[3]);
        // Only active triggers of type kBeforeInsertTrigger are examined for a generator counter.
        if (trigger.type != kBeforeInsertTrigger || trigger.inactive)
            continue;
        if (const auto counter = GeneratorCounterOf(trigger.source)) {
            const auto current = QueryRows(connection, "SELECT GEN_ID(" + QuoteFirebirdName(counter->generator) +
                                                           ", 0) FROM RDB$DATABASE");
            // A null generator value leaves generatorNext unset; otherwise it is the current value
            // plus 1.
            if (!current.empty() && !current[0][0].IsNull())
                trigger.generatorNext = std::stoll(current[0][0].ToText()) + 1;
        }
    }
}

}  // namespace

// Only trailing spaces are removed. For an all-space text, find_last_not_of returns npos, and npos
// + 1 wraps to 0, so "ABC   " becomes "ABC" and "   " becomes "".
std::string FirebirdName(const Variant& value)
{
    if (value.IsNull())
        return {};
    std::string text = value.ToText();
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

int FirebirdNumberOr(const Variant& value, int fallback)
{
    // Null gives the fallback; otherwise the text is parsed with std::stoll, which throws on text
    // that is not a number.
    return value.IsNull() ? fallback : static_cast<int>(std::stoll(value.ToText()));
}

FirebirdTableStructure ReadFirebirdTableStructure(Connection& connection, const std::string& table)
{
    const auto relation = QueryRows(connection,
        "SELECT RDB$RELATION_TYPE, CASE WHEN RDB$VIEW_BLR IS NULL THEN 0 ELSE 1 END, RDB$EXTERNAL_FILE,"
        " RDB$SYSTEM_FLAG, RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = " + FirebirdStringLiteral(table));
    // A name with no relation row throws before any other query runs.
    if (relation.empty())
        throw DataAccessError("Table " + table + " does not exist");
    FirebirdTableStructure layout;
    layout.name = table;
    layout.kind = KindOf(relation[0]);
    layout.description = OptionalText(relation[0][4]);
    // The readers append to the same layout object, and ReadColumns runs first.
    ReadColumns(connection, table, layout);
    ReadKeys(connection, table, layout);
    ReadChecks(connection, table, layout);
    ReadIndexes(connection, table, layout);
    ReadGrants(connection, table, layout);
    layout.foreignKeys = ReadForeignKeys(connection, table);
    ReadTriggers(connection, table, layout);
    return layout;
}

std::set<std::string> FirebirdNamesInUse(Connection& connection)
{
    std::set<std::string> names;
    // UNION removes duplicates, and the set gathers index and constraint names together in one
    // namespace.
    for (const auto& row : QueryRows(connection, "SELECT RDB$INDEX_NAME FROM RDB$INDICES UNION "
                                                 "SELECT RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS"))
        names.insert(Name(row[0]));
    return names;
}

// The parts are written in this order: the type or domain, identity, default, NOT NULL and
// COLLATE. A stored default source is appended as it stands.
std::string FirebirdColumnDefinition(const FirebirdDeclaredColumn& column)
{
    std::string definition = QuoteFirebirdName(column.name) + " ";
    // A computed column gets only its COMPUTED BY expression and no type. An empty source throws,
    // and RenameRefusal reports that.
    if (column.computed) {
        if (column.computedSource.empty())
            throw DataAccessError("computed column " + column.name + " has no expression text to be made anew from");
        return definition + "COMPUTED BY " + Parenthesised(column.computedSource);
    }
    // Domain columns are written with the domain's name, so TypeText, and with it its throws,
    // applies only to columns without a domain.
    definition += column.domain.empty() ? TypeText(column) : QuoteFirebirdName(column.domain);
    if (column.identity)
        definition += " GENERATED BY DEFAULT AS IDENTITY";
    if (!column.defaultSource.empty())
        definition += " " + column.defaultSource;
    if (column.notNull)
        definition += " NOT NULL";
    if (!column.collation.empty())
        definition += " COLLATE " + QuoteFirebirdName(column.collation);
    return definition;
}

std::string CreateTableStatement(const FirebirdTableStructure& layout, const std::string& tableName)
{
    // Both temporary kinds become GLOBAL TEMPORARY with the matching ON COMMIT clause; every other
    // kind becomes a plain CREATE TABLE.
    const bool temporary = layout.kind == FirebirdTableKind::TemporaryDeleteRows ||
                           layout.kind == FirebirdTableKind::TemporaryPreserveRows;
    std::string statement = std::string(temporary ? "CREATE GLOBAL TEMPORARY TABLE " : "CREATE TABLE ") +
                            QuoteFirebirdName(tableName) + " (";
    for (std::size_t i = 0; i < layout.columns.size(); ++i)
        statement += (i ? ", " : "") + FirebirdColumnDefinition(layout.columns[i]);
    statement += ")";
    if (layout.kind == FirebirdTableKind::TemporaryDeleteRows)
        statement += " ON COMMIT DELETE ROWS";
    else if (layout.kind == FirebirdTableKind::TemporaryPreserveRows)
        statement += " ON COMMIT PRESERVE ROWS";
    return statement;
}

std::string FirebirdNameList(const std::vector<std::string>& names)
{
    // Names are joined with ", " after quoting; an empty list gives an empty string.
    std::string list;
    for (const std::string& name : names) {
        if (!list.empty())
            list += ", ";
        list += QuoteFirebirdName(name);
    }
    return list;
}

std::string FirebirdKeyStatement(const FirebirdKey& key, const std::string& tableName)
{
    std::string statement = "ALTER TABLE " + QuoteFirebirdName(tableName) + " ADD ";
    if (!key.constraintName.empty())
        statement += "CONSTRAINT " + QuoteFirebirdName(key.constraintName) + " ";
    statement += std::string(key.primary ? "PRIMARY KEY" : "UNIQUE") + " (" + FirebirdNameList(key.columns) + ")";
    // A descending key without an index name of its own uses the constraint's name for its index.
    // For example, constraint PK_X gives USING DESC INDEX on PK_X. When that name is empty as
    // well, no USING clause is written.
    const std::string index = key.indexName.empty() && key.descending ? key.constraintName : key.indexName;
    if (!index.empty())
        statement += std::string(" USING ") + (key.descending ? "DESC " : "") + "INDEX " + QuoteFirebirdName(index);
    return statement;
}

std::string FirebirdIndexStatement(const FirebirdIndex& index, const std::string& tableName)
{
    std::string statement = std::string("CREATE ") + (index.unique ? "UNIQUE " : "") +
                            (index.descending ? "DESCENDING " : "") + "INDEX " + QuoteFirebirdName(index.name) +
                            " ON " + QuoteFirebirdName(tableName);
    // An index with an expression is written with COMPUTED BY; its columns are then ignored.
    if (!index.expressionSource.empty())
        statement += " COMPUTED BY " + Parenthesised(index.expressionSource);
    else
        statement += " (" + FirebirdNameList(index.columns) + ")";
    return statement;
}

std::vector<std::string> FirebirdCommentStatements(const FirebirdTableStructure& layout, const std::string& tableName)
{
    const std::string table = QuoteFirebirdName(tableName);
    std::vector<std::string> statements;
    // A comment statement is made only where a description is present, for the table and for each
    // column.
    if (layout.description)
        statements.push_back("COMMENT ON TABLE " + table + " IS " + FirebirdStringLiteral(*layout.description));
    for (const FirebirdDeclaredColumn& column : layout.columns)
        if (column.description)
            statements.push_back("COMMENT ON COLUMN " + table + "." + QuoteFirebirdName(column.name) + " IS " +
                                 FirebirdStringLiteral(*column.description));
    return statements;
}

}  // namespace bramblecast
