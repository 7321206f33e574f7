#pragma once

// Prepared Firebird statements with positional parameters, each value converted to
// the parameter's own type and sent in one input message.

#include "connections/access/FirebirdAttachment.h"

#include <memory>
#include <string>

namespace bramblecast::detail::firebird {

std::unique_ptr<Statement> PrepareFirebirdStatement(std::shared_ptr<AttachmentState> state, const std::string& sql);

}  // namespace bramblecast::detail::firebird
