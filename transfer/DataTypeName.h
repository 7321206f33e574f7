#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bramblecast {

// The name of a row set's type code ("adInteger" for 3), or "" for a code without a
// name. The transfers decide column types by searching the lower-cased name.
std::string_view DataTypeName(std::int16_t code);

// DataTypeName of a field's type, lower-cased, with a code outside 16 bits treated as
// one without a name.
std::string LowerCaseTypeName(int fieldType);

// One rule of a transfer's type mapping: the target kind of the type names that contain
// one of its fragments (an empty fragment stands for none).
template <class Kind>
struct TypeRule {
    std::array<std::string_view, 2> fragments;
    Kind kind;
};

// The kind of the first rule, in order, with a fragment that the field type's
// lower-cased name contains; `otherwise` when no rule has one.
template <class Kind, std::size_t RuleCount>
Kind KindOfType(int fieldType, const std::array<TypeRule<Kind>, RuleCount>& rules, Kind otherwise)
{
    const std::string name = LowerCaseTypeName(fieldType);
    for (const TypeRule<Kind>& rule : rules)
        for (std::string_view fragment : rule.fragments)
            if (!fragment.empty() && name.find(fragment) != std::string::npos)
                return rule.kind;
    return otherwise;
}

}  // namespace bramblecast
