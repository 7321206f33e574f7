#pragma once

// The data-access failure a step throws, for tests that expect one.

#include "connections/access/DataAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace bramblecast::test {

// What `action` throws; a test failure, and nothing, when it throws no DataAccessError.
inline std::optional<DataAccessError> FailureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DataAccessError& failure) {
        return failure;
    }
    ADD_FAILURE() << "no DataAccessError was thrown";
    return std::nullopt;
}

// The description of what `action` throws; empty, with a test failure, when it throws
// none.
inline std::string ErrorOf(const std::function<void()>& action)
{
    const std::optional<DataAccessError> failure = FailureOf(action);
    return failure ? failure->Description() : std::string();
}

}  // namespace bramblecast::test
