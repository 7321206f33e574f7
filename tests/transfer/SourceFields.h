#pragma once

#include "connections/access/DataAccess.h"

#include <cstdint>
#include <string>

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
    DateTimeParts parts;
    parts.year = year;
    parts.month = month;
    parts.day = day;
    parts.hour = hour;
    parts.minute = minute;
    parts.second = second;
    parts.nanosecond = nanosecond;
    return Variant::DateTime(parts);
}

}  // namespace bramblecast::test
