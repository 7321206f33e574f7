#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bramblecast {

// Number literals that the engines read back as exactly the value written. The
// shortest text that reads back to a double is not always enough: each engine has its
// own way of turning the text into a number, and its own range checks.

// Firebird turns a literal's digits into a double and scales it by a power of ten in one
// step, which rounds a second time for long digit strings and large exponents, and it
// refuses scales beyond 10^308 (2.2250738585072014e-308, 4.9e-324). Where the shortest
// text would come back different or be refused, the value is written as an exact
// integer times or divided by powers of two: 4.9e-324 becomes
// 1e0/4611686018427387904/.../1048576 (every step exact).
void AppendFirebirdDouble(std::string& out, double value);

// A value for a FLOAT column: the shortest text when Firebird reads it back to the same
// float, otherwise the exact double. Firebird refuses every literal above 3.4e38 for a
// FLOAT column, so the few floats between 3.4e38 and the largest float can only be bound
// as parameters; their literal is written anyway and the engine reports it.
void AppendFirebirdFloat(std::string& out, float value);

// MySQL reads decimal text correctly rounded, but refuses a FLOAT text whose double
// reading lies beyond the largest float (3.4028235e38): such a value is written with the
// digits of its exact double.
void AppendMySqlFloat(std::string& out, float value);

// An integer in decimal digits, as in VARCHAR(20) or the parameter name P12.
void AppendInteger(std::string& out, std::int64_t value);

}  // namespace bramblecast
