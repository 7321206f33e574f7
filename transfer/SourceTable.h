#pragma once

// The source side of one table's copy. Before the target table is made, the values
// are looked at for what the natural target type of a column cannot hold; such a
// column gets a type that holds every value exactly. The look and the rows read
// afterwards come from one read-only snapshot of the source, so no row that the look
// did not see can arrive.

#include "connections/access/DataAccess.h"
#include "transfer/Widening.h"

#include <span>
#include <string>
#include <vector>

namespace bramblecast {

// What MySQL values `fields` (the columns of `table`, in order) need: one entry per
// field. Only TIME and BIGINT UNSIGNED columns are looked at, with one query.
std::vector<Widening> SurveyMySqlValues(Connection& mysql, const std::string& table, std::span<const Field> fields);

// The same for a Firebird table: its text columns in character set NONE are checked
// for bytes that are not UTF-8, by the engine.
std::vector<Widening> SurveyFirebirdValues(Connection& firebird, const std::string& table,
                                           std::span<const Field> fields);

// One source table opened for its copy, inside a snapshot that begins here and ends
// when this is destroyed: its columns are looked at and its values surveyed, then
// whatever else must be read in the same snapshot (the table's structure) is read on
// the connection, and OpenRows begins to stream "SELECT * FROM" the table, quoted for
// the source's engine. The connection must have no transaction of its own open.
class SourceTable {
public:
    SourceTable(Connection& source, const std::string& table);
    ~SourceTable();
    SourceTable(const SourceTable&) = delete;
    SourceTable& operator=(const SourceTable&) = delete;

    // From here the connection takes no other query until this is destroyed.
    void OpenRows();

    RecordSet& Rows() { return rows_; }
    const RecordSet& Rows() const { return rows_; }
    // One entry per field of Rows().
    const std::vector<Widening>& Widenings() const { return widenings_; }

private:
    Connection& source_;
    std::string select_;
    RecordSet rows_;
    std::vector<Widening> widenings_;
};

}  // namespace bramblecast
