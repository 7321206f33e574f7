/*
 * Builds, for a source connection, a list of the object kinds its catalog holds, one line per kind
 * with the count and the names. Each Kind pairs a singular and a plural label with a catalog query
 * that returns names in its first column, sorted. ObjectsNotCarried picks the Firebird or the
 * MySQL table by engine, runs the queries in table order and skips kinds that return nothing.
 */
#include "transfer/SourceObjects.h"

#include "transfer/FirebirdStructure.h"

#include <span>

namespace bramblecast {

namespace {

// one labels a count of exactly 1 and many labels any other count; query must put the name in
// column 0, because that is the only column read.
struct Kind {
    const char* one;
    const char* many;
    const char* query;
};

// Firebird's system objects carry a system flag; the user's have none or 0.
constexpr Kind kFirebirdKinds[] = {
    {"view", "views",
     "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NOT NULL"
     " AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"},
    {"procedure", "procedures",
     "SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
     " AND RDB$PACKAGE_NAME IS NULL ORDER BY 1"},
    {"function", "functions",
     "SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
     " AND RDB$PACKAGE_NAME IS NULL ORDER BY 1"},
    {"package", "packages", "SELECT RDB$PACKAGE_NAME FROM RDB$PACKAGES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"},
    {"exception", "exceptions",
     "SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"},
    {"database trigger", "database triggers",
     "SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
     " ORDER BY 1"},
    {"user or role with grants", "users and roles with grants",
     "SELECT DISTINCT P.RDB$USER FROM RDB$USER_PRIVILEGES P JOIN RDB$RELATIONS R"
     " ON R.RDB$RELATION_NAME = P.RDB$RELATION_NAME AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"
     " WHERE P.RDB$USER_TYPE IN (8, 13) AND P.RDB$USER <> CURRENT_USER AND P.RDB$USER <> R.RDB$OWNER_NAME ORDER BY 1"},
};

// Every query is limited to the current schema through DATABASE(). The grantee query unions schema
// and table privileges, and UNION drops a grantee that appears in both.
constexpr Kind kMySqlKinds[] = {
    {"view", "views", "SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = DATABASE() ORDER BY 1"},
    {"procedure", "procedures",
     "SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE()"
     " AND ROUTINE_TYPE = 'PROCEDURE' ORDER BY 1"},
    {"function", "functions",
     "SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE()"
     " AND ROUTINE_TYPE = 'FUNCTION' ORDER BY 1"},
    {"trigger", "triggers",
     "SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() ORDER BY 1"},
    {"event", "events", "SELECT EVENT_NAME FROM information_schema.EVENTS WHERE EVENT_SCHEMA = DATABASE() ORDER BY 1"},
    {"user with grants on this database", "users with grants on this database",
     "SELECT DISTINCT GRANTEE FROM information_schema.SCHEMA_PRIVILEGES WHERE TABLE_SCHEMA = DATABASE() UNION"
     " SELECT DISTINCT GRANTEE FROM information_schema.TABLE_PRIVILEGES WHERE TABLE_SCHEMA = DATABASE() ORDER BY 1"},
};

}  // namespace

std::vector<std::string> ObjectsNotCarried(Connection& source)
{
    // Any engine other than Firebird gets the MySQL kinds.
    const bool firebird = source.EngineKind() == Engine::Firebird;
    std::vector<std::string> lines;
    // Lines come out in array order, so views always come first.
    for (const Kind& kind : firebird ? std::span<const Kind>(kFirebirdKinds) : std::span<const Kind>(kMySqlKinds)) {
        const auto rows = QueryRows(source, kind.query);
        // A kind with no rows gives no line, so an empty result means nothing was found.
        if (rows.empty())
            continue;
        std::string names;
        for (const auto& row : rows)
            names += (names.empty() ? "" : ", ") + (firebird ? FirebirdName(row[0]) : row[0].ToText());
        // Two view rows give "2 views: A, B", and one gives "1 view: A".
        lines.push_back(std::to_string(rows.size()) + " " + (rows.size() == 1 ? kind.one : kind.many) + ": " + names);
    }
    return lines;
}

}  // namespace bramblecast
