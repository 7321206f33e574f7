#pragma once

#include "tests/support/TestDatabases.h"

#include <initializer_list>
#include <memory>
#include <string_view>
#include <string>
#include <vector>

namespace bramblecast::test {

// Direct access to a Firebird file, for checking what a statement text stores. Statements
// go with their exact length (NUL bytes and texts beyond 64 KB included); values come
// back in forms that lose nothing: integers and NUMERICs as exact decimals, DOUBLE
// PRECISION and FLOAT as their shortest round-trip text, dates yyyy-mm-dd, times
// hh:nn:ss.ffff, timestamps yyyy-mm-dd hh:nn:ss.ffff, text and BLOBs as their bytes.
class FirebirdProbe {
public:
    // `characterSet` is the connection's; NONE gives every text as the bytes stored.
    explicit FirebirdProbe(const std::string& path, const std::string& characterSet = "NONE");
    // Through a server: the Firebird side of the login details, password included.
    explicit FirebirdProbe(const LoginDetails& login);
    ~FirebirdProbe();
    FirebirdProbe(const FirebirdProbe&) = delete;
    FirebirdProbe& operator=(const FirebirdProbe&) = delete;

    // Runs the statements in one transaction and commits; throws with the engine's
    // message and the statement it refused.
    void Execute(const std::vector<std::string>& statements);
    void Execute(const std::string& statement) { Execute(std::vector<std::string>{statement}); }
    Rows Query(const std::string& select);
    // Stores a whole array in `column` of the rows of `table` that `condition` picks:
    // `slice` holds every element, row-major, as the engine lays them out (a VARCHAR(n)
    // element is a NUL-ended string in n + 2 bytes).
    void PutArray(const std::string& table, const std::string& column, const std::string& condition,
                  const std::string& slice);

private:
    FirebirdProbe(const std::string& database, const std::string& user, const std::string& password,
                  const std::string& characterSet);

    struct Handles;
    std::unique_ptr<Handles> handles_;
};

// Elements laid out as the engine keeps them in an array slice.
template <typename T>
std::string SliceOf(std::initializer_list<T> elements)
{
    std::string bytes;
    for (const T element : elements)
        bytes.append(reinterpret_cast<const char*>(&element), sizeof element);
    return bytes;
}

// VARCHAR(length) elements go as NUL-ended strings in slots of length + 2 bytes.
inline std::string VarCharSlice(std::initializer_list<std::string_view> elements, unsigned length)
{
    std::string bytes;
    for (std::string_view element : elements) {
        bytes.append(element);
        bytes.append(length + 2 - element.size(), '\0');
    }
    return bytes;
}

}  // namespace bramblecast::test
