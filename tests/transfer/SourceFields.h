#pragma once

#include "connections/access/DataAccess.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bramblecast::test {

// A source column as a row set reports it.
inline Field SourceField(std::string name, int type, std::int64_t definedSize = 0, int precision = 0, int scale = 0)
{
    Field field;
    field.Name = std::move(name);
    field.Type = type;
    field.DefinedSize = definedSize;
    field.Precision = precision;
    field.NumericScale = scale;
    return field;
}

// A utf8mb4 text column of `characters` characters, as MySQL reports it: four bytes a
// character.
inline Field TextField(std::string name, int type, std::int64_t characters)
{
    Field field = SourceField(std::move(name), type, characters * 4);
    field.DefinedCharacters = characters;
    return field;
}

inline Variant Stamp(int year, int month, int day, int hour, int minute, int second, int nanosecond = 0)
{
    return Variant::DateTime(DateTimeParts{year, month, day, hour, minute, second, nanosecond});
}

// The INSERT statement a table plan writes for one row.
template <class Plan>
std::string InsertText(const Plan& plan, const std::vector<Variant>& row)
{
    std::string text;
    plan.AppendInsertText(text, row);
    return text;
}

// One value as a plan of a one-column table `t` writes it.
template <class Plan>
std::string ValueText(const Field& field, const Variant& value)
{
    Plan plan("t", std::vector<Field>{field});
    std::string text;
    plan.AppendValue(text, 0, value);
    return text;
}

}  // namespace bramblecast::test
