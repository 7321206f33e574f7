#pragma once

// How a table that a copy is still filling, or that a copy left behind when it was
// stopped or interrupted (the window closed, the program killed, the machine down), is
// told apart from a whole one. A copy marks the table it creates with a table comment
// of its own as soon as the table exists and takes the mark off only once every row
// and the table's structure are in; a table that replaces another is filled under
// "NAME (incomplete)". What carries either sign is named to the user the next time the
// databases are listed.

#include "connections/access/DataAccess.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bramblecast {

// The table comment that marks a table as not yet whole. The names and comments the
// user sees in other tools say so in words.
inline constexpr std::string_view kUnfinishedMark =
    "Bramblecast: a copy is filling this table or was interrupted while it did; it is not whole";

// What a table filled under a name of its own is called: the name followed by this,
// numbered when taken.
inline constexpr std::string_view kUnfinishedSuffix = " (incomplete)";

std::string MarkUnfinishedStatement(Engine engine, const std::string& table);
// Takes the mark off, leaving the table without a comment.
std::string ClearUnfinishedMarkStatement(Engine engine, const std::string& table);

// Whether the table's comment is the mark.
bool IsMarkedUnfinished(Connection& connection, const std::string& table);
// Takes the mark off when the table still has it (the source's own comment, carried
// with the structure, may have taken its place already).
void ClearUnfinishedMark(Connection& connection, const std::string& table);

// Whether a table name is one a copy fills in place of another table.
bool HasUnfinishedName(std::string_view name);

struct UnfinishedTable {
    std::string name;
    std::int64_t rows = 0;
};

// The tables of the connection's database that carry either sign, in name order, with
// the rows each holds.
std::vector<UnfinishedTable> FindUnfinishedTables(Connection& connection);

// The box that names them, each side under its own heading; empty when both are.
std::string UnfinishedTablesMessage(std::span<const UnfinishedTable> mysql, std::span<const UnfinishedTable> firebird);

}  // namespace bramblecast
