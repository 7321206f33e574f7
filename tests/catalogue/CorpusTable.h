#pragma once

// A corpus table: an id column, then one column per corpus column, and rows at the
// extremes in which each column holds its cell of that row, or NULL where it has none.
// Column and Cell are the corpus's own types; a Cell has a `row`.

#include <string>
#include <vector>

namespace bramblecast::test {

template <class Cell>
const Cell* CellOfRow(const std::vector<Cell>& cells, int row)
{
    for (const Cell& cell : cells)
        if (cell.row == row)
            return &cell;
    return nullptr;
}

// The CREATE TABLE and the INSERT of each of the rows 1 to `rows`, with names quoted
// by `quote` and each cell's value written as its `literal`.
template <class Column, class Cell>
std::vector<std::string> CorpusTableStatements(const std::string& table, char quote, const std::string& idType,
                                               const std::vector<Column>& columns, std::string Column::*type,
                                               std::string Cell::*literal, int rows)
{
    auto quoted = [quote](const std::string& name) { return quote + name + quote; };
    std::string create = "CREATE TABLE " + quoted(table) + " (" + quoted("id") + " " + idType;
    for (const Column& column : columns)
        create += ", " + quoted(column.name) + " " + column.*type;
    std::vector<std::string> statements{create + ")"};
    for (int row = 1; row <= rows; ++row) {
        std::string insert = "INSERT INTO " + quoted(table) + " VALUES(" + std::to_string(row);
        for (const Column& column : columns) {
            const Cell* cell = CellOfRow(column.cells, row);
            insert += ", " + (cell ? (*cell).*literal : std::string("NULL"));
        }
        statements.push_back(insert + ")");
    }
    return statements;
}

}  // namespace bramblecast::test
