#include "Backend.h"

namespace bramblecast::detail {

std::unique_ptr<Session> OpenMySqlSession(const MySqlTarget&, const SessionOptions&)
{
    throw DataAccessError("MySQL sessions are not built yet");
}

}  // namespace bramblecast::detail
