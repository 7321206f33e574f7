#pragma once

// The two directions a table is sent in, each as what differs between them: how the
// target names a table, how the source's structure is read, how the target table is
// declared and filled, and what it gets of the source's structure after its rows. The
// send commands are written once over these.

#include "connections/access/DataAccess.h"
#include "connections/access/SqlText.h"
#include "transfer/CarriedStructure.h"
#include "transfer/FirebirdStructure.h"
#include "transfer/FirebirdTablePlan.h"
#include "transfer/MySqlStructure.h"
#include "transfer/MySqlTablePlan.h"
#include "transfer/TableCopy.h"

namespace bramblecast {

// MySQL to Firebird.
struct ToFirebird {
    using Plan = FirebirdTablePlan;
    using SourceStructure = MySqlTableStructure;
    static constexpr Engine kSource = Engine::MySQL;
    static constexpr auto QuoteTargetName = &QuoteFirebirdName;
    static constexpr auto ReadStructure = &ReadMySqlTableStructure;
    static constexpr auto CreateTableText = &FirebirdCreateTableText;
    static constexpr auto CopyRows = &CopyRowsToFirebird;
    // Read against the target as the rows left it: the names its indexes may take,
    // and where the counter goes on.
    static constexpr auto StructureAfterRows = &FirebirdStructureAfterRows;
};

// Firebird to MySQL.
struct ToMySql {
    using Plan = MySqlTablePlan;
    using SourceStructure = FirebirdTableStructure;
    static constexpr Engine kSource = Engine::Firebird;
    static constexpr auto QuoteTargetName = &QuoteMySqlName;
    static constexpr auto ReadStructure = &ReadFirebirdTableStructure;
    static constexpr auto CreateTableText = &MySqlCreateTableText;
    static constexpr auto CopyRows = &CopyRowsToMySql;
    // What MySQL gets follows from the source alone.
    static CarriedStructure StructureAfterRows(Connection&, const SourceStructure& source, const Plan& plan)
    {
        return MySqlStructureFor(source, plan);
    }
};

}  // namespace bramblecast
