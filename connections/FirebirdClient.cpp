#include "FirebirdClient.h"

#include <vector>

namespace bramblecast::detail::firebird {

Firebird::IMaster* Master()
{
    static Firebird::IMaster* const master = Firebird::fb_get_master_interface();
    return master;
}

Firebird::IUtil* Util()
{
    static Firebird::IUtil* const util = Master()->getUtilInterface();
    return util;
}

Firebird::IProvider* Provider()
{
    // Held for the life of the process: the engine's own exit handling outlives any
    // static destructor that could release it.
    static Firebird::IProvider* const provider = Master()->getDispatcher();
    return provider;
}

DataAccessError ErrorFromStatus(const intptr_t* vector)
{
    std::string description;
    char line[1024];
    const ISC_STATUS* cursor = vector;
    while (fb_interpret(line, sizeof line, &cursor) > 0) {
        // Continuation lines start with "-", as the engine's own tools print them.
        if (!description.empty())
            description += "\n-";
        description += line;
    }
    if (description.empty())
        description = "Unknown Firebird error";

    int nativeCode = static_cast<int>(isc_sqlcode(vector));
    if ((nativeCode == 0 || nativeCode == -999) && vector[0] == isc_arg_gds)
        nativeCode = static_cast<int>(vector[1]);
    return DataAccessError(description, nativeCode);
}

void ThrowEngineError(std::initializer_list<intptr_t> vector)
{
    std::vector<intptr_t> copy(vector);
    throw ErrorFromStatus(copy.data());
}

}  // namespace bramblecast::detail::firebird
