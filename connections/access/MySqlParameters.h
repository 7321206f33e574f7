#pragma once

// Prepared MySQL statements with positional parameters, bound in the binary protocol.

#include "connections/access/MySqlLink.h"

#include <memory>
#include <string_view>

namespace bramblecast::detail {

std::unique_ptr<Statement> PrepareMySqlCommand(std::shared_ptr<MySqlLink> link, std::string_view text);

}  // namespace bramblecast::detail
