#pragma once

// Firebird ARRAY columns: an array is read whole, by its id, as JSON text (MySQL has
// no arrays): `["English", "French"]`, an array of arrays for two dimensions.

#include "connections/access/FirebirdClient.h"

#include <map>
#include <string>

namespace bramblecast::detail::firebird {

// The column an array value belongs to: the engine finds its element type and bounds
// by the table and column it is stored in.
struct ArrayColumn {
    std::string relation;
    std::string field;
};

class ArrayReader {
public:
    void bind(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction);
    // Replaces `out` with the JSON text of the array `id` of `column`.
    void read(const ArrayColumn& column, const ISC_QUAD& id, std::string& out);

private:
    const ISC_ARRAY_DESC& describe(const ArrayColumn& column);

    Firebird::IAttachment* attachment_ = nullptr;
    Firebird::ITransaction* transaction_ = nullptr;
    isc_db_handle database_ = 0;
    isc_tr_handle transactionHandle_ = 0;
    std::map<std::string, ISC_ARRAY_DESC> descriptions_;
    std::string slice_;
};

}  // namespace bramblecast::detail::firebird
