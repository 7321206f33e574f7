#include "connections/access/FirebirdClient.h"

#include <atomic>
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

namespace {
std::atomic<bool> providerMade{false};
}  // namespace

Firebird::IProvider* Provider()
{
    // Held for the life of the process: the engine's own exit handling outlives any
    // static destructor that could release it.
    static Firebird::IProvider* const provider = [] {
        Firebird::IProvider* made = Master()->getDispatcher();
        providerMade = true;
        return made;
    }();
    return provider;
}

void ShutDownProvider()
{
    if (!providerMade)
        return;
    // The embedded engine's threads finish an attachment that another one ended in the
    // background; stopping them here, before the static destructors run, keeps them
    // from working on a process that is already going away.
    Firebird::CheckStatusWrapper status(Master()->getStatus());
    Provider()->shutdown(&status, 5000, fb_shutrsn_app_stopped);
    status.dispose();
}

namespace {

// Whether the status names a failure of the attachment or the database as a whole:
// the connection is gone or was shut down, or the database cannot be written.
bool MakesConnectionUnusable(const intptr_t* vector)
{
    for (const intptr_t* at = vector; *at != isc_arg_end;) {
        const intptr_t kind = at[0];
        if (kind == isc_arg_gds) {
            switch (at[1]) {
            case isc_bad_db_handle:
            case isc_io_error:
            case isc_io_write_err:
            case isc_shutdown:
            case isc_conn_lost:
            case isc_network_error:
            case isc_net_read_err:
            case isc_net_write_err:
            case isc_lost_db_connection:
            case isc_read_only_database:
            case isc_att_shutdown:
                return true;
            default:
                break;
            }
        }
        // Every argument is one word, but for a counted string, which takes two.
        at += kind == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

}  // namespace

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
    return DataAccessError(description, nativeCode, MakesConnectionUnusable(vector));
}

void ThrowEngineError(std::initializer_list<intptr_t> vector)
{
    std::vector<intptr_t> copy(vector);
    throw ErrorFromStatus(copy.data());
}

}  // namespace bramblecast::detail::firebird
