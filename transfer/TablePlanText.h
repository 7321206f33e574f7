#pragma once

// What both table plans write alike, whatever the engine: one planned column per
// source field, the CREATE TABLE column list, the INSERT head and a row's value list.
// Each plan brings its own name quoting and its own AppendValue.

#include "connections/access/DataAccess.h"
#include "transfer/Widening.h"

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bramblecast {

// How a plan's engine quotes a name: AppendFirebirdName or AppendMySqlName.
using AppendQuotedName = void (*)(std::string& out, std::string_view name);

// One column per field, planned by planColumn(field, widening). `widenings` has one
// entry per field, or none when no column is widened; any other count throws
// std::invalid_argument.
template <class Column, class PlanColumn>
std::vector<Column> PlanColumns(std::span<const Field> fields, std::span<const Widening> widenings,
                                PlanColumn&& planColumn)
{
    if (!widenings.empty() && widenings.size() != fields.size())
        throw std::invalid_argument("A widening for each of " + std::to_string(fields.size()) + " columns, not "
                                    + std::to_string(widenings.size()));
    std::vector<Column> columns;
    columns.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        columns.push_back(planColumn(fields[i], widenings.empty() ? Widening::None : widenings[i]));
    return columns;
}

// CREATE TABLE "people"("id" INTEGER,"name" TEXT) for columns that have a name and a
// typeText.
template <class Column>
std::string CreateTableOfColumns(std::string_view table, std::span<const Column> columns, AppendQuotedName appendName)
{
    std::string text = "CREATE TABLE ";
    appendName(text, table);
    text += '(';
    for (std::size_t position = 0; position < columns.size(); ++position) {
        if (position > 0)
            text += ',';
        appendName(text, columns[position].name);
        text += ' ';
        text += columns[position].typeText;
    }
    text += ')';
    return text;
}

// INSERT INTO "people" VALUES
inline std::string InsertHeadText(std::string_view table, AppendQuotedName appendName)
{
    std::string text = "INSERT INTO ";
    appendName(text, table);
    text += " VALUES";
    return text;
}

// A row with another number of values than the table has columns throws
// std::invalid_argument.
inline void CheckRowWidth(std::size_t valueCount, std::size_t columnCount)
{
    if (valueCount != columnCount)
        throw std::invalid_argument("A row of " + std::to_string(valueCount) + " values for a table of "
                                    + std::to_string(columnCount) + " columns");
}

// Appends "(1, 'O''Brien', NULL)": the value of each of the plan's columns read
// through valueAt(column) and written by the plan's AppendValue.
template <class Plan, class ValueAt>
void AppendValueList(std::string& out, const Plan& plan, ValueAt&& valueAt)
{
    out.push_back('(');
    for (std::size_t column = 0; column < plan.Columns().size(); ++column) {
        if (column > 0)
            out.append(", ");
        plan.AppendValue(out, column, valueAt(column));
    }
    out.push_back(')');
}

}  // namespace bramblecast
