#pragma once

// Parameters of a Firebird statement: a Variant converted to the parameter's own type
// and written into the input message, or refused when the type cannot hold it exactly.

#include "connections/access/FirebirdMessages.h"

#include <string>

namespace bramblecast::detail::firebird {

// Converts `value` to the parameter's type and writes it into the message. A blob
// parameter's bytes go to `blobBytes` (written when the statement runs), and so do
// those of a value too long for its blob carrier, when the result is true; `scratch`
// holds the text form of a value bound to a character parameter. A value that the
// parameter cannot hold exactly throws DataAccessError, in the engine's own words
// where it has them, and leaves the message unchanged.
bool EncodeParameter(const Slot& slot, const Variant& value, unsigned char* message, std::string& blobBytes,
                     std::string& scratch);

// Marks every parameter of the message as NULL.
void ClearParameters(const MessageLayout& layout, unsigned char* message);

// True when the parameter's null indicator is clear.
bool HasValue(const Slot& slot, const unsigned char* message);

}  // namespace bramblecast::detail::firebird
