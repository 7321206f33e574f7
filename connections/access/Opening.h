#pragma once

#include "connections/access/ConnectionString.h"

namespace bramblecast {

// The success flag of the opening functions: -1 for true, 0 for false.
using SuccessFlag = short;
constexpr SuccessFlag kSuccess = -1;
constexpr SuccessFlag kFailure = 0;

// Whether a MySQL connection opens with these login details. Shows nothing, never
// throws for a failed open, and leaves no connection open.
SuccessFlag OpenMySQLConnection(const LoginDetails& login);
// The same for the Firebird/InterBase database file.
SuccessFlag OpenFireBirdConnection(const LoginDetails& login);

}  // namespace bramblecast
