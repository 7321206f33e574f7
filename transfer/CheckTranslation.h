#pragma once

// CHECK rules between the engines, written again in the other engine's words when that
// can be done exactly: comparisons, AND / OR / NOT, IN lists, BETWEEN, IS [NOT] NULL,
// LIKE, Firebird's STARTING WITH (MySQL: LIKE 'x%' with the pattern's own characters
// escaped), UPPER and LOWER, arithmetic, string and numeric literals, NULL and the
// table's columns. Anything else (a sub-query, another function, a date literal) is
// refused with the reason, for the notice. Pure: text in, text out.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bramblecast {

struct TranslatedCheck {
    // The rule's condition in the target's words, without CHECK: "(`QTY` >= 1)".
    std::optional<std::string> condition;
    // Why not, when there is no condition: "it uses a sub-query".
    std::string whyNot;
};

// A Firebird rule as the system tables keep its source, "CHECK (QTY >= 1)", or a
// domain's "CHECK (VALUE > 0)" with `valueColumn` the column that VALUE stands for.
// `columns` are the table's columns as stored; the condition names them back-quoted.
TranslatedCheck FirebirdCheckToMySql(std::string_view source, std::span<const std::string> columns,
                                     std::string_view valueColumn = {});

// A MySQL rule as information_schema writes its clause, "`qty` >= 1", for a Firebird
// table whose columns have the MySQL names exactly (`columns`); the condition names them
// double-quoted.
TranslatedCheck MySqlCheckToFirebird(std::string_view clause, std::span<const std::string> columns);

}  // namespace bramblecast
