/*
 * Turns the structure of a table on one engine into the statements that rebuild it on the other
 * engine, together with a list of the parts that cannot be carried and why. Toward Firebird,
 * FirebirdCreateTableText may mark one counting column as an identity in the CREATE TABLE,
 * FirebirdStructureFor adds NOT NULL, defaults, keys, indexes, comments, checks, list checks and
 * an ON UPDATE trigger, and FirebirdStructureAfterRows also restarts the identity past the rows
 * already copied. Toward MySQL, MySqlCreateTableText sizes key columns and declares the primary
 * key inside the CREATE TABLE, and MySqlStructureFor emits the rest, ending with counters.
 * MySqlColumnTypes feeds both MySQL builders, so their column types agree with each other.
 */
#include "transfer/CarriedStructure.h"

#include "connections/access/Blanks.h"
#include "connections/access/DataAccess.h"
#include "connections/access/FirebirdLimits.h"
#include "connections/access/CaseInsensitive.h"
#include "connections/access/SqlText.h"
#include "transfer/CheckTranslation.h"
#include "transfer/TriggerForms.h"

#include <algorithm>
#include <map>
#include <regex>

namespace bramblecast {

namespace {

// Matches the whole text only: an optional sign, digits, an optional fraction and an optional
// exponent, so "5." and "-1e3" pass but ".5" and "0x10" do not.
bool IsNumber(const std::string& text)
{
    // Static, so the pattern is compiled once and reused on every call.
    static const std::regex number(R"([-+]?[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?)");
    return std::regex_match(text, number);
}

// Works on its copy, so the caller keeps the text as it was.
std::string Upper(std::string text)
{
    MakeUpperAscii(text);
    return text;
}

// The CREATE TABLE text with one column's declaration changed: `declaration` as the
// plan wrote it, standing between "(" or "," and "," or ")", becomes `replacement`.
std::string WithDeclaration(std::string createText, const std::string& declaration, const std::string& replacement)
{
    // Each occurrence is tried in turn, because the declaration can also appear inside a longer
    // one; only an occurrence flanked by "(" or "," before it and "," or ")" after it is a whole
    // column. For example `"ID" INTEGER` in `("ID" INTEGER,"NAME" ...)` matches, while one
    // followed by " NOT NULL" does not.
    for (std::size_t at = createText.find(declaration); at != std::string::npos;
         at = createText.find(declaration, at + 1)) {
        const std::size_t end = at + declaration.size();
        const bool starts = at > 0 && (createText[at - 1] == '(' || createText[at - 1] == ',');
        const bool ends = end < createText.size() && (createText[end] == ',' || createText[end] == ')');
        if (starts && ends)
            return createText.replace(at, declaration.size(), replacement);
    }
    // No whole match leaves the text unchanged, so the caller gets its CREATE TABLE back
    // untouched.
    return createText;
}

// Exact, case-sensitive name match; nullptr when the source has no such column.
const MySqlDeclaredColumn* MySqlColumn(const MySqlTableStructure& source, const std::string& name)
{
    for (const MySqlDeclaredColumn& column : source.columns)
        if (column.name == name)
            return &column;
    return nullptr;
}

// nullptr means the plan does not carry the column, and callers use that to skip it.
const FirebirdTargetColumn* PlannedColumn(const FirebirdTablePlan& plan, const std::string& name)
{
    for (const FirebirdTargetColumn& column : plan.Columns())
        if (column.name == name)
            return &column;
    return nullptr;
}

// Only these three planned types can carry a Firebird identity.
bool CountingType(const std::string& typeText)
{
    return typeText == "SMALLINT" || typeText == "INTEGER" || typeText == "BIGINT";
}

// Returns the Firebird text of a MySQL default, or nothing with `whyNot` set to the reason.
std::optional<std::string> FirebirdDefaultText(const MySqlDefault& value, const FirebirdTargetColumn& column,
                                               std::string& whyNot)
{
    switch (value.kind) {
    case MySqlDefault::Kind::Literal:
        // A zero date such as "0000-00-00 00:00:00" has nothing on Firebird to stand for it.
        if (value.text.starts_with("0000-00-00")) {
            whyNot = "Firebird has no zero date";
            return std::nullopt;
        }
        // A number stays bare only in a numeric column; a numeric default on a text column is
        // still quoted, so "42" there becomes a string.
        if (column.numeric && IsNumber(value.text))
            return value.text;
        return FirebirdStringLiteral(value.text);
    case MySqlDefault::Kind::CurrentTimestamp:
        return "CURRENT_TIMESTAMP";
    case MySqlDefault::Kind::CurrentDate:
        return "CURRENT_DATE";
    case MySqlDefault::Kind::CurrentTime:
        return "CURRENT_TIME";
    case MySqlDefault::Kind::Expression:
        // Expressions break out to the shared refusal below the switch.
        break;
    }
    whyNot = "it is an expression, which Firebird would read otherwise";
    return std::nullopt;
}

// DATETIME(4) -> "(4)", DATETIME -> "", and no value for a type without a time.
std::optional<std::string> DateTimePrecision(const std::string& typeText)
{
    // TIMESTAMP and every other type give no value, so callers also use the result as a yes or no
    // on "is DATETIME".
    if (!typeText.starts_with("DATETIME"))
        return std::nullopt;
    // "DATETIME" is eight characters, so what follows it is the precision, with its parentheses.
    return typeText.substr(8);
}

// Returns the MySQL text of a parsed Firebird default, or nothing with `whyNot` set.
std::optional<std::string> MySqlDefaultText(const MySqlDefault& value, const std::string& typeText,
                                            std::string& whyNot)
{
    switch (value.kind) {
    case MySqlDefault::Kind::Literal:
        // A numeric literal goes bare, anything else as a quoted MySQL string.
        return IsNumber(value.text) ? value.text : MySqlStringLiteral(value.text);
    case MySqlDefault::Kind::CurrentTimestamp:
        // Only a DATETIME column takes this default, written with the column's precision, so
        // DATETIME(3) gives CURRENT_TIMESTAMP(3).
        if (auto precision = DateTimePrecision(typeText))
            return "CURRENT_TIMESTAMP" + *precision;
        break;
    case MySqlDefault::Kind::CurrentDate:
        // The current date goes in parentheses, as an expression default, and again only on a
        // DATETIME column.
        if (DateTimePrecision(typeText))
            return "(CURRENT_DATE)";
        break;
    case MySqlDefault::Kind::CurrentTime:
    case MySqlDefault::Kind::Expression:
        whyNot = "MySQL has no such default for a column of type " + typeText;
        return std::nullopt;
    }
    // Reached when a current timestamp or current date meets a column that is not DATETIME.
    whyNot = "MySQL has no such default for a column of type " + typeText;
    return std::nullopt;
}

// MySQL indexes a TEXT or BLOB column only with a prefix length, so a key column of these types
// becomes VARCHAR or VARBINARY sized from the source column; any other type is returned as it is.
std::string MySqlTypeWithKeyLength(const FirebirdDeclaredColumn& column, const std::string& typeText)
{
    const bool text = typeText == "TEXT" || typeText == "LONGTEXT";
    const bool bytes = typeText == "BLOB" || typeText == "LONGBLOB";
    if (!text && !bytes)
        return typeText;
    if (bytes)
        return "VARBINARY(" + std::to_string(std::max(column.length, 1)) + ")";
    // Without a declared character length, the byte length is divided by the bytes per character:
    // 400 bytes at 4 bytes per character give VARCHAR(100). The divisor is at least 1.
    const int characters = column.characterLength.value_or(column.length / std::max(1, column.bytesPerCharacter));
    // At least 1, so a zero length still yields a valid type.
    return "VARCHAR(" + std::to_string(std::max(characters, 1)) + ")";
}

// The MySQL type of each column as the CREATE TABLE declares it, key columns sized.
std::map<std::string, std::string> MySqlColumnTypes(const MySqlTablePlan& plan, const FirebirdTableStructure& source)
{
    // Collects every column that some key, plain-column index or foreign key uses; only these are
    // resized.
    std::set<std::string> keyed;
    for (const FirebirdKey& key : source.keys)
        keyed.insert(key.columns.begin(), key.columns.end());
    // An index on an expression names no stored columns of its own to size, so it is left out.
    for (const FirebirdIndex& index : source.indexes)
        if (index.expressionSource.empty())
            keyed.insert(index.columns.begin(), index.columns.end());
    for (const ForeignKey& key : source.foreignKeys)
        keyed.insert(key.columns.begin(), key.columns.end());
    std::map<std::string, std::string> types;
    for (const MySqlTargetColumn& planned : plan.Columns()) {
        std::string type = planned.typeText;
        if (keyed.contains(planned.name))
            for (const FirebirdDeclaredColumn& column : source.columns)
                if (column.name == planned.name)
                    type = MySqlTypeWithKeyLength(column, planned.typeText);
        types.emplace(planned.name, std::move(type));
    }
    return types;
}

// One direction for the whole key: {"a", "b"} descending gives `a` DESC, `b` DESC.
std::string MySqlKeyColumns(const std::vector<std::string>& columns, bool descending)
{
    std::string list;
    for (const std::string& column : columns)
        list += (list.empty() ? "" : ", ") + QuoteMySqlName(column) + (descending ? " DESC" : "");
    return list;
}

// True only for the three field type codes listed and a scale of zero; any other scale fails.
bool IntegerColumn(const FirebirdDeclaredColumn& column)
{
    return (column.fieldType == 7 || column.fieldType == 8 || column.fieldType == 16) && column.scale == 0;
}

// True only for a key of exactly this one column; a key of several columns that includes it does
// not count.
bool SoleKeyColumn(const FirebirdTableStructure& source, const std::string& column)
{
    return std::any_of(source.keys.begin(), source.keys.end(), [&](const FirebirdKey& key) {
        return key.columns == std::vector<std::string>{column};
    });
}

// What the source's triggers stand for on MySQL: the columns a counting trigger keeps,
// with the value its generator gives next, and the columns stamped with the time of
// each change. Every other trigger is named as not carried.
struct TriggerMeanings {
    // Column to the generator's next value, which may be unknown.
    std::map<std::string, std::optional<std::int64_t>> counters;
    // Columns set to the current time on each update.
    std::set<std::string> stampedOnUpdate;
};

// Each trigger ends as exactly one of a counter, a stamp, or an entry in `notCarried`; only the
// counter and stamp forms recognised in TriggerForms are ever carried.
TriggerMeanings MeaningsOfTriggers(const FirebirdTableStructure& source, const std::map<std::string, std::string>& types,
                                   std::vector<std::string>& notCarried)
{
    TriggerMeanings meanings;
    for (const FirebirdTrigger& trigger : source.triggers) {
        const std::string what = "trigger " + trigger.name;
        // Inactive triggers are reported and never read.
        if (trigger.inactive) {
            notCarried.push_back(what + ": it is inactive, and triggers are not carried");
            continue;
        }
        if (trigger.type == kBeforeInsertTrigger) {
            if (const auto counter = GeneratorCounterOf(trigger.source)) {
                const auto column = std::find_if(source.columns.begin(), source.columns.end(),
                                                 [&](const FirebirdDeclaredColumn& c) { return c.name == counter->column; });
                // A counter is kept only on a whole-number column that is the sole column of a
                // key, is carried, is not already an identity, and has no counter yet; a second
                // counting trigger on the same column is reported here instead.
                if (column != source.columns.end() && IntegerColumn(*column) && SoleKeyColumn(source, column->name) &&
                    types.contains(column->name) && !column->identity && !meanings.counters.contains(column->name)) {
                    meanings.counters.emplace(column->name, trigger.generatorNext);
                    continue;
                }
                notCarried.push_back(what + ": it counts with generator " + counter->generator + " in column " +
                                     counter->column + ", which MySQL counts only in an integer column that is a key "
                                     "of its own");
                continue;
            }
        }
        if (trigger.type == kBeforeUpdateTrigger) {
            const std::vector<std::string> stamped = ColumnsStampedOnUpdate(trigger.source);
            // Every stamped column must be carried and DATETIME; one TIMESTAMP or missing column
            // sends the whole trigger to the generic refusal below.
            const bool allDateTimes = !stamped.empty() && std::all_of(stamped.begin(), stamped.end(), [&](const std::string& c) {
                return types.contains(c) && DateTimePrecision(types.at(c));
            });
            if (allDateTimes) {
                meanings.stampedOnUpdate.insert(stamped.begin(), stamped.end());
                continue;
            }
        }
        // Also reached by a before-insert trigger that is not a counter and by any trigger of
        // another type.
        notCarried.push_back(what + ": it does more than keep a counter or stamp the time of a change, and triggers "
                                    "are not carried");
    }
    return meanings;
}

}  // namespace

// Cuts a name to at most `bytes` bytes without splitting a UTF-8 character: while the first byte
// to be dropped is a continuation byte, the cut moves one byte back. For "café" (c, a, f, 0xC3,
// 0xA9) and 4 bytes, byte 4 is 0xA9, so the cut falls at 3 and gives "caf".
std::string CutName(const std::string& name, std::size_t bytes)
{
    if (name.size() <= bytes)
        return name;
    while (bytes > 0 && (static_cast<unsigned char>(name[bytes]) & 0xC0) == 0x80)
        --bytes;
    return name.substr(0, bytes);
}

// Callers insert the returned name into `namesInUse`, so two sources asking for the same name get
// different answers.
std::string FreeFirebirdName(const std::string& wanted, const std::set<std::string>& namesInUse)
{
    // Names beginning RDB$ or INTEG_ are the engine's own, for what it names itself.
    const std::string upper = Upper(wanted);
    // The prefix test is case-insensitive, but the prefixed name keeps the wanted spelling:
    // "rdb$x" becomes "IX_rdb$x".
    const std::string base = upper.starts_with("RDB$") || upper.starts_with("INTEG_") ? "IX_" + wanted : wanted;
    if (!base.empty() && base.size() <= kLongestFirebirdName && !namesInUse.contains(base))
        return base;
    // Tries "_1", "_2" and so on, each time cutting the base to leave room for the suffix; the
    // loop ends at the first free name, and an empty wanted name gives "_1".
    for (int number = 1;; ++number) {
        const std::string suffix = "_" + std::to_string(number);
        const std::string name = CutName(base, kLongestFirebirdName - suffix.size()) + suffix;
        if (!namesInUse.contains(name))
            return name;
    }
}

// The first auto-increment column whose planned type is an unwidened SMALLINT, INTEGER or BIGINT;
// an empty name when there is none.
std::string FirebirdIdentityColumn(const FirebirdTablePlan& plan, const MySqlTableStructure& source)
{
    for (const MySqlDeclaredColumn& column : source.columns) {
        if (!column.autoIncrement)
            continue;
        const FirebirdTargetColumn* planned = PlannedColumn(plan, column.name);
        if (planned && planned->widening == Widening::None && CountingType(planned->typeText))
            return column.name;
    }
    return {};
}

// Marks the identity column in the CREATE TABLE; BY DEFAULT lets the copied rows keep their own
// ids.
std::string FirebirdCreateTableText(const FirebirdTablePlan& plan, const MySqlTableStructure& source)
{
    const std::string identity = FirebirdIdentityColumn(plan, source);
    if (identity.empty())
        return plan.CreateTableText();
    // The declaration is written the same way the plan writes it, so WithDeclaration can find it.
    const std::string declaration = QuoteFirebirdName(identity) + " " + PlannedColumn(plan, identity)->typeText;
    return WithDeclaration(plan.CreateTableText(), declaration, declaration + " GENERATED BY DEFAULT AS IDENTITY");
}

// `namesInUse` is taken by value, so names claimed for this table stay local to this call.
CarriedStructure FirebirdStructureFor(const MySqlTableStructure& source, const FirebirdTablePlan& plan,
                                      std::set<std::string> namesInUse)
{
    CarriedStructure carried;
    const std::string& tableName = plan.TableName();
    const std::string table = QuoteFirebirdName(tableName);
    const std::string identity = FirebirdIdentityColumn(plan, source);

    // NOT NULL first: Firebird keys only columns that are NOT NULL.
    for (const MySqlDeclaredColumn& column : source.columns)
        if (column.notNull && column.name != identity && PlannedColumn(plan, column.name))
            carried.statements.push_back({"ALTER TABLE " + table + " ALTER " + QuoteFirebirdName(column.name) +
                                              " SET NOT NULL",
                                          "NOT NULL of column " + column.name});
    // Defaults of columns the plan drops are skipped; a refused default is reported with its
    // reason.
    for (const MySqlDeclaredColumn& column : source.columns) {
        const FirebirdTargetColumn* planned = PlannedColumn(plan, column.name);
        if (!column.defaultValue || !planned)
            continue;
        std::string whyNot;
        if (auto text = FirebirdDefaultText(*column.defaultValue, *planned, whyNot))
            carried.statements.push_back({"ALTER TABLE " + table + " ALTER " + QuoteFirebirdName(column.name) +
                                              " SET DEFAULT " + *text,
                                          "default of column " + column.name});
        else
            carried.notCarried.push_back("default " + column.defaultValue->text + " of column " + column.name + ": " +
                                         whyNot);
    }
    // FULLTEXT and SPATIAL indexes are reported and go no further.
    for (const MySqlIndex& index : source.indexes) {
        const std::string what = index.primary ? std::string("primary key") : "index " + index.name;
        if (index.indexType == "FULLTEXT" || index.indexType == "SPATIAL") {
            carried.notCarried.push_back(what + ": Firebird has no " +
                                         (index.indexType == "FULLTEXT" ? "full-text" : "spatial") + " index");
            continue;
        }
        std::vector<std::string> columns;
        std::size_t descending = 0;
        bool expression = false;
        for (const MySqlIndexPart& part : index.parts) {
            // A part without a column indexes an expression, which makes the whole index
            // uncarried.
            expression = expression || part.column.empty();
            columns.push_back(part.column);
            descending += part.descending ? 1 : 0;
        }
        if (expression) {
            carried.notCarried.push_back(what + ": it indexes an expression");
            continue;
        }
        // A primary key passes even with mixed directions; the key built for it sets no descending
        // flag.
        if (descending != 0 && descending != columns.size() && !index.primary) {
            carried.notCarried.push_back(what + ": its columns go in both directions, a Firebird index in one");
            continue;
        }
        if (index.primary) {
            // Firebird names the key itself: MySQL calls every primary key PRIMARY.
            FirebirdKey key{.primary = true, .columns = columns};
            carried.statements.push_back({FirebirdKeyStatement(key, tableName), what});
            continue;
        }
        // A non-unique ascending index with the same name and columns as a foreign key goes to
        // `keyIndexes` under that key's name instead of into `statements`, and its name is not
        // claimed in `namesInUse`.
        const auto backed = std::find_if(source.foreignKeys.begin(), source.foreignKeys.end(),
                                         [&](const ForeignKey& key) {
                                             return key.name == index.name && key.columns == columns;
                                         });
        if (!index.unique && descending == 0 && backed != source.foreignKeys.end()) {
            FirebirdIndex made{.name = index.name, .columns = columns};
            carried.keyIndexes.emplace(backed->name, StructureStatement{FirebirdIndexStatement(made, tableName), what});
            continue;
        }
        const std::string name = FreeFirebirdName(index.name, namesInUse);
        namesInUse.insert(name);
        // A unique index becomes a unique constraint; `descending` here can only be all columns or
        // none, mixed having been refused above.
        if (index.unique) {
            FirebirdKey key{.constraintName = name, .columns = columns, .descending = descending != 0};
            carried.statements.push_back({FirebirdKeyStatement(key, tableName), what});
        } else {
            FirebirdIndex made{.name = name, .descending = descending != 0, .columns = columns};
            carried.statements.push_back({FirebirdIndexStatement(made, tableName), what});
        }
    }

    // Table and column comments are gathered into a Firebird structure only to reuse
    // FirebirdCommentStatements; only comments of planned columns are kept.
    FirebirdTableStructure comments;
    if (!source.comment.empty())
        comments.description = source.comment;
    for (const MySqlDeclaredColumn& column : source.columns)
        if (!column.comment.empty() && PlannedColumn(plan, column.name))
            comments.columns.push_back({.name = column.name, .description = column.comment});
    for (std::string& statement : FirebirdCommentStatements(comments, tableName))
        carried.statements.push_back({std::move(statement), "comment"});

    // Every auto-increment column other than the chosen identity is reported, including a second
    // counting column.
    for (const MySqlDeclaredColumn& column : source.columns)
        if (column.autoIncrement && column.name != identity)
            carried.notCarried.push_back("counter of column " + column.name +
                                         ": Firebird counts only in SMALLINT, INTEGER and BIGINT columns");

    // Firebird does not look at the rows already there when a rule is added: they are
    // counted first.
    std::vector<std::string> columnNames;
    // Only names of the planned columns are handed to the check translation.
    for (const FirebirdTargetColumn& column : plan.Columns())
        columnNames.push_back(column.name);
    for (const MySqlCheck& check : source.checks) {
        const std::string what = "check constraint " + check.name;
        const TranslatedCheck rule = MySqlCheckToFirebird(check.clause, columnNames);
        if (!rule.condition) {
            carried.notCarried.push_back(what + ", " + check.clause + ": " + rule.whyNot);
            continue;
        }
        const std::string name = FreeFirebirdName(check.name, namesInUse);
        namesInUse.insert(name);
        // The third part counts the rows that break the rule; a row where the rule is NULL is not
        // counted, as the check itself lets NULL through.
        carried.statements.push_back({"ALTER TABLE " + table + " ADD CONSTRAINT " + QuoteFirebirdName(name) +
                                          " CHECK " + *rule.condition,
                                      what, "SELECT COUNT(*) FROM " + table + " WHERE NOT " + *rule.condition});
    }

    // Firebird has no ENUM: a check allows the list's values, and NULL as any check does.
    for (const MySqlDeclaredColumn& column : source.columns) {
        if (column.listedValues.empty() || !PlannedColumn(plan, column.name))
            continue;
        // SET lists are reported; the column keeps any text.
        if (column.dataType == "set") {
            carried.notCarried.push_back("list of values of SET column " + column.name +
                                         ": Firebird has no SET, and the column holds any text");
            continue;
        }
        std::string list;
        for (const std::string& value : column.listedValues)
            list += (list.empty() ? "" : ", ") + FirebirdStringLiteral(value);
        // For a column "size" listing small and big: "size" IN ('small', 'big').
        const std::string rule = QuoteFirebirdName(column.name) + " IN (" + list + ")";
        carried.statements.push_back({"ALTER TABLE " + table + " ADD CHECK (" + rule + ")",
                                      "list of values of ENUM column " + column.name,
                                      "SELECT COUNT(*) FROM " + table + " WHERE NOT (" + rule + ")"});
    }

    // Firebird has no ON UPDATE: a trigger stamps the columns instead.
    std::vector<std::string> stamped;
    for (const MySqlDeclaredColumn& column : source.columns) {
        const FirebirdTargetColumn* planned = PlannedColumn(plan, column.name);
        if (!column.onUpdateCurrentTimestamp || !planned)
            continue;
        // Only a column planned as TIMESTAMP is stamped; any other planned type is reported.
        if (planned->typeText == "TIMESTAMP")
            stamped.push_back(column.name);
        else
            carried.notCarried.push_back("ON UPDATE CURRENT_TIMESTAMP of column " + column.name +
                                         ": the column is " + planned->typeText + " on Firebird");
    }
    // One trigger covers every stamped column, named from at most 21 bytes of the table name plus
    // "_ON_UPDATE".
    if (!stamped.empty())
        carried.statements.push_back({OnUpdateTriggerStatement(tableName, CutName(tableName, 21) + "_ON_UPDATE", stamped),
                                      "ON UPDATE CURRENT_TIMESTAMP of column" + std::string(stamped.size() > 1 ? "s " : " ") +
                                          FirebirdNameList(stamped)});
    return carried;
}

// Needs the rows copied already, because the restart value is read from the target table.
CarriedStructure FirebirdStructureAfterRows(Connection& firebird, const MySqlTableStructure& source,
                                            const FirebirdTablePlan& plan)
{
    CarriedStructure carried = FirebirdStructureFor(source, plan, FirebirdNamesInUse(firebird));
    const std::string identity = FirebirdIdentityColumn(plan, source);
    if (identity.empty())
        return carried;
    // The restart is past both the source's next value and the highest copied id: next 10 and MAX
    // 42 give 43. An empty table gives a NULL MAX and keeps the source's value, or 1 when it has
    // none.
    std::int64_t next = source.autoIncrementNext.value_or(1);
    const auto highest = QueryRows(firebird, "SELECT MAX(" + QuoteFirebirdName(identity) + ") FROM " +
                                                 QuoteFirebirdName(plan.TableName()));
    if (!highest.empty() && !highest[0][0].IsNull())
        next = std::max<std::int64_t>(next, std::stoll(highest[0][0].ToText()) + 1);
    carried.statements.push_back(FirebirdCounterStatement(plan.TableName(), identity, next));
    return carried;
}

// Writes one less than `nextValue`, so a next value of 43 gives RESTART WITH 42.
StructureStatement FirebirdCounterStatement(const std::string& table, const std::string& column,
                                            std::int64_t nextValue)
{
    return {"ALTER TABLE " + QuoteFirebirdName(table) + " ALTER " + QuoteFirebirdName(column) + " RESTART WITH " +
                std::to_string(nextValue - 1),
            "counter of column " + column};
}

// The CREATE TABLE text for MySQL, with key columns resized and the primary key declared inside
// it.
std::string MySqlCreateTableText(const MySqlTablePlan& plan, const FirebirdTableStructure& source)
{
    std::string text = plan.CreateTableText();
    const std::map<std::string, std::string> types = MySqlColumnTypes(plan, source);
    // Only columns whose type MySqlColumnTypes changed are rewritten in the text.
    for (const MySqlTargetColumn& column : plan.Columns()) {
        const std::string& type = types.at(column.name);
        if (type != column.typeText)
            text = WithDeclaration(text, QuoteMySqlName(column.name) + " " + column.typeText,
                                   QuoteMySqlName(column.name) + " " + type);
    }
    if (plan.Columns().empty())
        return text;
    // The key is appended after the last column's declaration, looked up by its possibly resized
    // type: `name` VARCHAR(20)) becomes `name` VARCHAR(20),PRIMARY KEY (`id`)).
    for (const FirebirdKey& key : source.keys) {
        if (!key.primary)
            continue;
        const MySqlTargetColumn& last = plan.Columns().back();
        const std::string declaration = QuoteMySqlName(last.name) + " " + types.at(last.name);
        text = WithDeclaration(text, declaration,
                               declaration + ",PRIMARY KEY (" + MySqlKeyColumns(key.columns, key.descending) + ")");
    }
    return text;
}

// `types` holds only planned columns, so `types.contains` is the test of whether a column is
// carried at all.
CarriedStructure MySqlStructureFor(const FirebirdTableStructure& source, const MySqlTablePlan& plan)
{
    CarriedStructure carried;
    const std::string table = QuoteMySqlName(plan.TableName());
    const std::map<std::string, std::string> types = MySqlColumnTypes(plan, source);
    // A MODIFY restates the whole column; `extra` carries a suffix such as ON UPDATE or
    // AUTO_INCREMENT.
    const auto declared = [&](const FirebirdDeclaredColumn& column, bool notNull, const char* extra) {
        std::string text = "ALTER TABLE " + table + " MODIFY " + QuoteMySqlName(column.name) + " " +
                           types.at(column.name) + (notNull ? " NOT NULL" : "") + extra;
        if (column.description && !column.description->empty())
            text += " COMMENT " + MySqlStringLiteral(*column.description);
        return text;
    };
    const auto commented = [](const FirebirdDeclaredColumn& column) {
        return column.description && !column.description->empty();
    };

    // The primary key, declared with the table, makes its columns NOT NULL itself. Each
    // ALTER TABLE that changes a column makes InnoDB write the whole table anew, so a key
    // column gets no MODIFY of its own unless it has a comment as well.
    std::set<std::string> primaryKeyColumns;
    for (const FirebirdKey& key : source.keys)
        if (key.primary)
            primaryKeyColumns.insert(key.columns.begin(), key.columns.end());
    TriggerMeanings triggers = MeaningsOfTriggers(source, types, carried.notCarried);
    // Identity columns join the trigger counters; emplace leaves a counter already taken from a
    // trigger as it is.
    for (const FirebirdDeclaredColumn& column : source.columns)
        if (column.identity && types.contains(column.name))
            triggers.counters.emplace(column.name, column.identityNextValue);
    // " ON UPDATE CURRENT_TIMESTAMP(3)" for a DATETIME(3) column that a trigger stamps, nothing
    // for any other column.
    const auto stampText = [&](const FirebirdDeclaredColumn& column) {
        return triggers.stampedOnUpdate.contains(column.name)
                   ? " ON UPDATE CURRENT_TIMESTAMP" + DateTimePrecision(types.at(column.name)).value_or("")
                   : std::string();
    };

    // A MODIFY declares the whole column: NOT NULL and comment go together, before the
    // default that the MODIFY would otherwise drop.
    for (const FirebirdDeclaredColumn& column : source.columns) {
        // A NOT NULL that comes from the column's domain counts too.
        const bool notNull = column.notNull || column.domainNotNull;
        const bool stamped = triggers.stampedOnUpdate.contains(column.name);
        // Skipped: uncarried columns, counter columns (they get their MODIFY at the end), columns
        // with nothing to declare, and primary key columns whose only change would be NOT NULL.
        if (!types.contains(column.name) || triggers.counters.contains(column.name) ||
            (!notNull && !commented(column) && !stamped) ||
            (primaryKeyColumns.contains(column.name) && !commented(column) && !stamped))
            continue;
        // The label reads, for example, "NOT NULL and comment of column x".
        std::string what = notNull ? "NOT NULL" : "";
        if (commented(column))
            what += what.empty() ? "comment" : " and comment";
        if (stamped)
            what += what.empty() ? "ON UPDATE" : " and ON UPDATE";
        carried.statements.push_back({declared(column, notNull, stampText(column).c_str()), what + " of column " + column.name});
    }
    // A column's own default wins over its domain's.
    for (const FirebirdDeclaredColumn& column : source.columns) {
        const std::string& defaultSource =
            column.defaultSource.empty() ? column.domainDefaultSource : column.defaultSource;
        if (!types.contains(column.name) || triggers.counters.contains(column.name) || defaultSource.empty())
            continue;
        // For these three field type codes, a quoted NOW or TODAY is read as the current time or
        // date rather than as text.
        const bool ofDateOrTime = column.fieldType == 12 || column.fieldType == 13 || column.fieldType == 35;
        const std::optional<MySqlDefault> value = ParseFirebirdDefault(defaultSource, ofDateOrTime);
        // No value, as for a NULL or empty default, means nothing to carry and nothing to report.
        if (!value)
            continue;
        std::string whyNot;
        if (auto text = MySqlDefaultText(*value, types.at(column.name), whyNot))
            carried.statements.push_back({"ALTER TABLE " + table + " ALTER COLUMN " + QuoteMySqlName(column.name) +
                                              " SET DEFAULT " + *text,
                                          "default of column " + column.name});
        else
            carried.notCarried.push_back(defaultSource + " of column " + column.name + ": " + whyNot);
    }
    // A unique key takes its constraint name, else its index name, else goes unnamed.
    for (const FirebirdKey& key : source.keys) {
        if (key.primary)
            continue;
        const std::string name = key.constraintName.empty() ? key.indexName : key.constraintName;
        carried.statements.push_back({"ALTER TABLE " + table + " ADD UNIQUE KEY " +
                                          (name.empty() ? "" : QuoteMySqlName(name) + " ") + "(" +
                                          MySqlKeyColumns(key.columns, key.descending) + ")",
                                      "unique key" + (name.empty() ? "" : " " + name)});
    }
    // Indexes on expressions are reported with their expression.
    for (const FirebirdIndex& index : source.indexes) {
        if (!index.expressionSource.empty()) {
            carried.notCarried.push_back("index " + index.name + ": it indexes an expression, " +
                                         index.expressionSource);
            continue;
        }
        carried.statements.push_back({std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX " +
                                          QuoteMySqlName(index.name) + " ON " + table + " (" +
                                          MySqlKeyColumns(index.columns, index.descending) + ")",
                                      "index " + index.name});
    }
    // Computed columns arrive as plain stored values and are only reported.
    for (const FirebirdDeclaredColumn& column : source.columns)
        if (column.computed && types.contains(column.name))
            carried.notCarried.push_back("computation of column " + column.name + ", COMPUTED BY " +
                                         column.computedSource + ": the column holds the values it had, now stored");
    // All source column names, carried or not, are handed to the check translation.
    std::vector<std::string> columnNames;
    for (const FirebirdDeclaredColumn& column : source.columns)
        columnNames.push_back(column.name);
    // MySQL takes no check on a column it counts; the counter is kept.
    const auto addCheck = [&](const std::string& what, const std::string& ruleSource, const std::string& valueColumn,
                              const std::string& constraint) {
        // `valueColumn` is the column that stands for VALUE in a domain rule, empty for a table
        // check.
        const TranslatedCheck rule = FirebirdCheckToMySql(ruleSource, columnNames, valueColumn);
        // A counted column is found by its backquoted name in the translated rule, so `id` is not
        // matched by `idx`.
        const auto counted = std::find_if(triggers.counters.begin(), triggers.counters.end(), [&](const auto& counter) {
            return rule.condition && rule.condition->find(QuoteMySqlName(counter.first)) != std::string::npos;
        });
        if (!rule.condition)
            carried.notCarried.push_back(what + ", " + ruleSource + ": " + rule.whyNot);
        else if (counted != triggers.counters.end())
            carried.notCarried.push_back(what + ", " + ruleSource + ": MySQL takes no check on column " +
                                         counted->first + ", which it counts");
        else
            carried.statements.push_back({"ALTER TABLE " + table + " ADD " +
                                              (constraint.empty() ? std::string()
                                                                  : "CONSTRAINT " + QuoteMySqlName(constraint) + " ") +
                                              "CHECK " + *rule.condition,
                                          what});
    };
    // Table checks go first, then one check per column of each domain that has a rule.
    for (const FirebirdCheck& check : source.checks)
        addCheck("check constraint" + (check.constraintName.empty() ? "" : " " + check.constraintName), check.source,
                 "", check.constraintName);
    // A domain's rule holds for each column of the domain, VALUE being the column.
    for (const FirebirdDeclaredColumn& column : source.columns)
        if (!column.domainCheck.empty() && types.contains(column.name))
            addCheck("check of domain " + column.domain + " on column " + column.name, column.domainCheck, column.name,
                     "");
    // MySQL counts only in a column that begins a key, so the counter comes after them.
    for (const FirebirdDeclaredColumn& column : source.columns) {
        // Each counter is declared NOT NULL AUTO_INCREMENT, and its next value is set only when it
        // is known.
        const auto counter = triggers.counters.find(column.name);
        if (counter == triggers.counters.end())
            continue;
        carried.statements.push_back({declared(column, true, " AUTO_INCREMENT"), "counter of column " + column.name});
        if (counter->second)
            carried.statements.push_back({"ALTER TABLE " + table + " AUTO_INCREMENT = " +
                                              std::to_string(*counter->second),
                                          "next value of the counter of column " + column.name});
    }
    // An empty table description writes no comment statement.
    if (source.description && !source.description->empty())
        carried.statements.push_back({"ALTER TABLE " + table + " COMMENT = " + MySqlStringLiteral(*source.description),
                                      "comment of the table"});
    return carried;
}

// Reads a Firebird default source such as "DEFAULT 'abc'" into a kind and a text; NULL or nothing
// gives no value.
std::optional<MySqlDefault> ParseFirebirdDefault(const std::string& defaultSource, bool ofDateOrTime)
{
    std::string text = defaultSource;
    // The keyword is recognised in any case and only at the very start.
    if (Upper(text.substr(0, 7)) == "DEFAULT")
        text.erase(0, 7);
    text = std::string(TrimBlanks(text, " \t\n\v\f\r"));
    const std::string upper = Upper(text);
    if (text.empty() || upper == "NULL")
        return std::nullopt;
    // Doubled quotes are undone: 'it''s' becomes it's, since after a quote the next character is
    // skipped.
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        std::string value;
        for (std::size_t i = 1; i + 1 < text.size(); ++i) {
            value.push_back(text[i]);
            if (text[i] == '\'')
                ++i;
        }
        const std::string word = Upper(value);
        // The kind keeps the quoted source text, so a refusal reports what the source wrote.
        if (ofDateOrTime && word == "NOW")
            return MySqlDefault{MySqlDefault::Kind::CurrentTimestamp, text};
        if (ofDateOrTime && word == "TODAY")
            return MySqlDefault{MySqlDefault::Kind::CurrentDate, text};
        return MySqlDefault{MySqlDefault::Kind::Literal, value};
    }
    if (IsNumber(text))
        return MySqlDefault{MySqlDefault::Kind::Literal, text};
    // TRUE and FALSE become the literals 1 and 0.
    if (upper == "TRUE" || upper == "FALSE")
        return MySqlDefault{MySqlDefault::Kind::Literal, upper == "TRUE" ? "1" : "0"};
    // Both patterns take an optional precision in parentheses, such as CURRENT_TIMESTAMP(3) or
    // LOCALTIME().
    static const std::regex timestamp(R"((CURRENT_TIMESTAMP|LOCALTIMESTAMP)(\s*\(\s*\d*\s*\))?)");
    static const std::regex time(R"((CURRENT_TIME|LOCALTIME)(\s*\(\s*\d*\s*\))?)");
    if (std::regex_match(upper, timestamp))
        return MySqlDefault{MySqlDefault::Kind::CurrentTimestamp, text};
    if (upper == "CURRENT_DATE")
        return MySqlDefault{MySqlDefault::Kind::CurrentDate, text};
    if (std::regex_match(upper, time))
        return MySqlDefault{MySqlDefault::Kind::CurrentTime, text};
    // Anything unrecognised is kept whole as an expression, which the default builders then
    // refuse.
    return MySqlDefault{MySqlDefault::Kind::Expression, text};
}

}  // namespace bramblecast
