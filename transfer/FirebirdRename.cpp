/*
 * Renames a Firebird table by reading its structure, refusing when it cannot be remade or other
 * objects depend on it, then making it anew under the new name and moving its rows across.
 * RenameFirebirdTable drives the flow. It reads the layout and dependents together, drops foreign
 * keys from the dependents, and asks RenameRefusal for a reason to stop. It then reads the keys
 * other tables hold on the table and builds the copy and finishing statements before executing
 * anything. CREATE TABLE runs on its own; the copy, the drop and the finishing statements share
 * one transaction. A failure there ends in RemoveMadeTableAndRethrow.
 */
#include "transfer/FirebirdRename.h"

#include "connections/access/DataAccess.h"
#include "connections/access/SqlText.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace bramblecast {

namespace {

// Maps a grantee type code to the keyword that precedes the grantee's name after TO, with a
// trailing space so the quoted name can be appended directly. ReadGrants keeps only types 1, 2, 5,
// 8, 13, 15 and 18, so for its grants the default case serves type 8 alone.
const char* GranteeKeyword(int granteeType)
{
    switch (granteeType) {
    case 1:
        return "VIEW ";
    case 2:
        return "TRIGGER ";
    case 5:
        return "PROCEDURE ";
    case 13:
        return "ROLE ";
    case 15:
        return "FUNCTION ";
    case 18:
        return "PACKAGE ";
    default:
        return "USER ";
    }
}

// Maps a one-letter privilege code to its SQL word. Any letter not listed, 'R' among them, gives
// REFERENCES; ReadGrants keeps only S, I, U, D and R.
const char* PrivilegeWord(char privilege)
{
    switch (privilege) {
    case 'S':
        return "SELECT";
    case 'I':
        return "INSERT";
    case 'U':
        return "UPDATE";
    case 'D':
        return "DELETE";
    default:
        return "REFERENCES";
    }
}

// Words for the user for dependency types that FirebirdTableDependents has no special handling
// for. Types 18 and 19 both read as a package; an unknown code, including the -1 given for a null
// type, reads "object NAME".
std::string DependentText(int type, const std::string& name)
{
    switch (type) {
    case 0:
        return "table " + name;
    case 1:
        return "view " + name;
    case 2:
        return "trigger " + name;
    case 5:
        return "procedure " + name;
    case 15:
        return "function " + name;
    case 18:
    case 19:
        return "package " + name;
    default:
        return "object " + name;
    }
}

// After a failed rename: removes the table made for it, so the database is as it
// was. When even that fails, the report says that the new table is left behind.
[[noreturn]] void RemoveMadeTableAndRethrow(Connection& connection, const std::string& madeTable)
{
    // Stays empty when the drop succeeds, in which case the original exception is rethrown
    // unchanged. The bare throw statements need an active exception, so this may only be called
    // from inside a catch handler.
    std::string leftBehind;
    try {
        connection.Execute("DROP TABLE " + QuoteFirebirdName(madeTable));
    } catch (const std::exception& dropFailure) {
        leftBehind = "\nThe table " + madeTable + " made for the rename could not be removed again: " +
                     dropFailure.what();
    }
    if (leftBehind.empty())
        throw;
    // Rethrows only to reach the original as std::exception and append the note; the result is
    // always a DataAccessError. An exception not derived from std::exception passes through this
    // try untouched and loses the note.
    try {
        throw;
    } catch (const std::exception& failure) {
        throw DataAccessError(failure.what() + leftBehind);
    }
}

}  // namespace

// The table name goes into the queries as a string literal. The add lambda skips entries already
// listed and keeps first-seen order, so an object reached through several dependency rows is
// reported once.
std::vector<std::string> FirebirdTableDependents(Connection& connection, const std::string& table)
{
    const std::string name = FirebirdStringLiteral(table);
    std::vector<std::string> dependents;
    const auto add = [&](std::string entry) {
        if (std::find(dependents.begin(), dependents.end(), entry) == dependents.end())
            dependents.push_back(std::move(entry));
    };

    // The table's own check constraints, computed columns and expression indexes are
    // listed here too; they are made anew with the table.
    const auto uses = QueryRows(connection,
        "SELECT DISTINCT D.RDB$DEPENDENT_TYPE, D.RDB$DEPENDENT_NAME,"
        " T.RDB$RELATION_NAME, T.RDB$SYSTEM_FLAG, RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, I.RDB$RELATION_NAME"
        " FROM RDB$DEPENDENCIES D"
        " LEFT JOIN RDB$TRIGGERS T ON D.RDB$DEPENDENT_TYPE = 2 AND T.RDB$TRIGGER_NAME = D.RDB$DEPENDENT_NAME"
        " LEFT JOIN RDB$RELATION_FIELDS RF ON D.RDB$DEPENDENT_TYPE = 3 AND RF.RDB$FIELD_SOURCE = D.RDB$DEPENDENT_NAME"
        " LEFT JOIN RDB$INDICES I ON D.RDB$DEPENDENT_TYPE = 6 AND I.RDB$INDEX_NAME = D.RDB$DEPENDENT_NAME"
        " WHERE D.RDB$DEPENDED_ON_NAME = " + name + " AND D.RDB$DEPENDED_ON_TYPE = 0"
        " ORDER BY 1, 2");
    // Each row carries the joined columns of only the catalog table that matches its dependent
    // type; the other joined columns are null.
    for (const auto& row : uses) {
        const int type = FirebirdNumberOr(row[0], -1);
        const std::string dependent = FirebirdName(row[1]);
        // A trigger with system flag 3 is treated as a check constraint's trigger. Those on this
        // table are skipped because FinishingStatements remakes the table's checks. One on another
        // table is reported as that table's check constraint, not by its trigger name.
        if (type == 2) {
            const std::string onTable = FirebirdName(row[2]);
            const int systemFlag = FirebirdNumberOr(row[3], 0);
            const bool checkTrigger = systemFlag == 3;
            // Flag 4 marks the engine's triggers behind a cascading foreign key; the
            // foreign key itself is named below.
            if ((checkTrigger && onTable == table) || systemFlag == 4)
                continue;
            add(checkTrigger ? "check constraint of table " + onTable : "trigger " + dependent);
        } else if (type == 3) {
            const std::string ofTable = FirebirdName(row[4]);
            if (ofTable == table)
                continue;
            add("computed column " + FirebirdName(row[5]) + " of table " + ofTable);
        } else if (type == 6) {
            const std::string ofTable = FirebirdName(row[6]);
            if (ofTable == table)
                continue;
            add("index " + dependent + " of table " + ofTable);
        } else {
            // Views, procedures, functions, packages and any other type fall through to plain
            // wording.
            add(DependentText(type, dependent));
        }
    }

    // A trigger that names no column of its table has no dependency rows; it would
    // still go with the old table.
    for (const auto& row : QueryRows(connection, "SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = " +
                                                name + " AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"))
        add("trigger " + FirebirdName(row[0]));

    // Matches each foreign key whose own table or whose referenced unique key's table is this one.
    // A key of the table on itself satisfies both sides but yields a single row.
    const auto foreignKeys = QueryRows(connection,
        "SELECT FK.RDB$CONSTRAINT_NAME, FK.RDB$RELATION_NAME, UQ.RDB$RELATION_NAME"
        " FROM RDB$RELATION_CONSTRAINTS FK"
        " JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = FK.RDB$CONSTRAINT_NAME"
        " JOIN RDB$RELATION_CONSTRAINTS UQ ON UQ.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ"
        " WHERE FK.RDB$RELATION_NAME = " + name + " OR UQ.RDB$RELATION_NAME = " + name +
        " ORDER BY 1");
    for (const auto& row : foreignKeys) {
        const std::string referencing = FirebirdName(row[1]);
        // "to table X" marks a key this table holds, and "of table Y" marks one held on it by
        // another table. RenameFirebirdTable drops every entry starting "foreign key " again
        // before asking RenameRefusal.
        add(referencing == table ? "foreign key " + FirebirdName(row[0]) + " to table " + FirebirdName(row[2])
                                 : "foreign key " + FirebirdName(row[0]) + " of table " + referencing);
    }
    return dependents;
}

// Returns the first reason found, checked in this order: the kind, then each column's definition,
// then the dependents. Temporary and persistent tables pass the kind check through the default
// case.
std::string RenameRefusal(const FirebirdTableStructure& layout, const std::vector<std::string>& dependents)
{
    switch (layout.kind) {
    case FirebirdTableKind::View:
        return layout.name + " is a view, not a table, and is not renamed.";
    case FirebirdTableKind::System:
        return layout.name + " is a system table and is not renamed.";
    case FirebirdTableKind::External:
        return "The table " + layout.name +
               " is not renamed: it is an external table, whose rows live in a file outside the database.";
    default:
        break;
    }
    for (const FirebirdDeclaredColumn& column : layout.columns) {
        try {
            // The text built here is thrown away; the call matters only for whether it throws, for
            // example on an array column, an unknown type code or a computed column with no
            // source.
            FirebirdColumnDefinition(column);
        } catch (const DataAccessError& unwritable) {
            // The error texts begin with "column" or "computed column", so the sentence reads "its
            // column X is an array…".
            return "The table " + layout.name + " is not renamed: its " + unwritable.what() + ".";
        }
    }
    if (!dependents.empty()) {
        std::string list;
        for (const std::string& dependent : dependents)
            list += (list.empty() ? "" : ", ") + dependent;
        return "The table " + layout.name + " is not renamed because other objects depend on it: " + list +
               ". Firebird renames a table by making it anew under the new name, and these objects cannot follow it.";
    }
    return {};
}

// Computed columns hold no stored value and are left out. Identity columns are copied, so rows
// keep their key values. For example, columns A, B and computed C give an INSERT and a SELECT that
// both list only A and B.
std::string CopyRowsStatement(const FirebirdTableStructure& layout, const std::string& from, const std::string& to)
{
    std::vector<std::string> stored;
    for (const FirebirdDeclaredColumn& column : layout.columns)
        if (!column.computed)
            stored.push_back(column.name);
    if (stored.empty())
        return {};
    const std::string columns = FirebirdNameList(stored);
    return "INSERT INTO " + QuoteFirebirdName(to) + " (" + columns + ") SELECT " + columns + " FROM " +
           QuoteFirebirdName(from);
}

// Keys come before foreign keys, so that a key of the table on itself finds the new primary or
// unique key already made. Checks and indexes follow, and comments and grants come last.
std::vector<std::string> FinishingStatements(const FirebirdTableStructure& layout, const std::string& tableName)
{
    const std::string table = QuoteFirebirdName(tableName);
    std::vector<std::string> statements;
    for (const FirebirdKey& key : layout.keys)
        statements.push_back(FirebirdKeyStatement(key, tableName));
    for (const FirebirdCheck& check : layout.checks) {
        std::string statement = "ALTER TABLE " + table + " ADD ";
        // A check without a kept name gets no CONSTRAINT clause, so the engine names it anew.
        if (!check.constraintName.empty())
            statement += "CONSTRAINT " + QuoteFirebirdName(check.constraintName) + " ";
        statements.push_back(statement + check.source);
    }
    for (ForeignKey key : layout.foreignKeys) {
        // Must be tested before key.table is overwritten on the next line. A key whose referenced
        // table equals its own table is self-referencing and now points at the new name.
        if (key.referencedTable == key.table)
            key.referencedTable = tableName;
        key.table = tableName;
        statements.push_back(AddForeignKeyStatement(Engine::Firebird, key, key.engineNamed ? "" : key.name));
    }
    for (const FirebirdIndex& index : layout.indexes) {
        statements.push_back(FirebirdIndexStatement(index, tableName));
        // The index is made active first and then switched inactive, so that it keeps the old
        // index's state.
        if (index.inactive)
            statements.push_back("ALTER INDEX " + QuoteFirebirdName(index.name) + " INACTIVE");
    }
    for (std::string& comment : FirebirdCommentStatements(layout, tableName))
        statements.push_back(std::move(comment));
    for (const FirebirdGrant& grant : layout.grants) {
        std::string statement = std::string("GRANT ") + PrivilegeWord(grant.privilege);
        if (!grant.column.empty())
            statement += " (" + QuoteFirebirdName(grant.column) + ")";
        statement += " ON TABLE " + table + " TO ";
        // PUBLIC is everyone, not a user of that name.
        statement += grant.granteeType == 8 && grant.grantee == "PUBLIC"
                         ? std::string("PUBLIC")
                         : GranteeKeyword(grant.granteeType) + QuoteFirebirdName(grant.grantee);
        if (grant.withGrantOption)
            statement += " WITH GRANT OPTION";
        statements.push_back(std::move(statement));
    }
    return statements;
}

FirebirdRenameResult RenameFirebirdTable(Connection& connection, const std::string& oldName,
                                         const std::string& newName)
{
    // The names are compared exactly, so names that differ only in letter case are treated as a
    // real rename.
    if (newName == oldName)
        return {FirebirdRenameOutcome::Unchanged, {}};

    FirebirdTableStructure layout;
    std::vector<std::string> dependents;
    {
        // Layout and dependents are read in one transaction, so both describe the same state of
        // the catalog.
        Transaction reading(connection);
        layout = ReadFirebirdTableStructure(connection, oldName);
        dependents = FirebirdTableDependents(connection, oldName);
        reading.Commit();
    }
    // Foreign keys follow the table: those it holds are made again on the new table
    // (a key on itself then refers to the new name), and those that other tables hold
    // on it are dropped with it and made again to refer to the new name.
    std::erase_if(dependents, [](const std::string& dependent) { return dependent.starts_with("foreign key "); });
    // Nothing has been changed when a refusal is returned here.
    if (std::string refusal = RenameRefusal(layout, dependents); !refusal.empty())
        return {FirebirdRenameOutcome::Refused, std::move(refusal)};
    std::vector<ForeignKey> referencing;
    {
        Transaction reading(connection);
        // The foreign keys held on the table by other tables are read only once the rename is
        // going ahead.
        referencing = ReadForeignKeysReferencing(connection, oldName);
        reading.Commit();
    }

    const std::string copyRows = CopyRowsStatement(layout, oldName, newName);
    std::vector<std::string> finishing = FinishingStatements(layout, newName);
    // Each key is a copy pointed at the new name. These are appended after FinishingStatements, so
    // the new table's primary and unique keys exist before other tables refer to them.
    for (ForeignKey key : referencing) {
        key.referencedTable = newName;
        finishing.push_back(AddForeignKeyStatement(Engine::Firebird, key, key.engineNamed ? "" : key.name));
    }

    // When this fails nothing was made.
    connection.Execute(CreateTableStatement(layout, newName));
    try {
        Transaction moving(connection);
        // The copy is empty when the table has no stored column, and then there are no rows to
        // move.
        if (!copyRows.empty())
            connection.Execute(copyRows);
        // The new identity goes on from where the old one stood, so the next row
        // does not take a key that a copied row already has.
        for (const FirebirdDeclaredColumn& column : layout.columns) {
            if (!column.identity || column.identityGenerator.empty())
                continue;
            // GEN_ID with a step of 0 reads the generator's value without changing it. If no row
            // comes back, current.at throws, and the catch below still removes the new table.
            const auto current = QueryRows(connection, "SELECT GEN_ID(" + QuoteFirebirdName(column.identityGenerator) +
                                                       ", 0) FROM RDB$DATABASE");
            connection.Execute("ALTER TABLE " + QuoteFirebirdName(newName) + " ALTER COLUMN " +
                               QuoteFirebirdName(column.name) + " RESTART WITH " + current.at(0).at(0).ToText());
        }
        // Other tables' keys on the old table are dropped before it, because the old table cannot
        // be dropped while they still refer to it.
        for (const ForeignKey& key : referencing)
            connection.Execute(DropForeignKeyStatement(Engine::Firebird, key));
        // The old table goes before the finishing statements run, because they reuse its
        // constraint and index names.
        connection.Execute("DROP TABLE " + QuoteFirebirdName(oldName));
        for (const std::string& statement : finishing)
            connection.Execute(statement);
        moving.Commit();
    } catch (...) {
        // Any exception is caught here, including those from the generator read.
        RemoveMadeTableAndRethrow(connection, newName);
    }
    return {FirebirdRenameOutcome::Renamed, {}};
}

}  // namespace bramblecast
