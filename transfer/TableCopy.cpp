/*
 * Copies streamed source rows into a target table through a writer chosen by engine and plan,
 * inside one Transaction. WriteRows drives every writer the same way: for each row it reports the
 * row, adds it, commits when the row count and the writer allow, and honours a stop request. It
 * finishes with a final commit. Calls on each side go through a SideGuard for that side.
 * TableExists uses FirstNumber to read a catalog count.
 */
#include "transfer/TableCopy.h"

#include "transfer/FirebirdParallelWriter.h"
#include "transfer/FirebirdRowWriter.h"
#include "transfer/MySqlRowWriter.h"

#include "connections/access/SqlText.h"

namespace bramblecast {

namespace {

// With no open result or no row, the value is 0. Integer and unsigned kinds are returned directly,
// and anything else is parsed with std::stoll, which throws on text that is not a number.
std::int64_t FirstNumber(Connection& connection, const std::string& query)
{
    RecordSet rows = connection.Execute(query);
    if (!rows.IsOpen() || rows.Eof())
        return 0;
    const Variant& value = rows.Fields(0).Value;
    switch (value.kind()) {
    case Variant::Kind::Integer:
        return value.AsInteger();
    case Variant::Kind::Unsigned:
        return static_cast<std::int64_t>(value.AsUnsigned());
    default:
        return std::stoll(value.ToText());
    }
}

// Every row of the source through the writer, inside the transaction: committed every
// kRowsPerCommit rows, once the writer is ready for it, and at the end, which comes
// early at a group's end when the caller asks for it.
template <RowWriter Writer>
void WriteRows(RecordSet& source, Transaction& transaction, Writer& writer, const CopyEvents& events,
               CopyTotals& totals)
{
    const SideGuard sourceSide(CopySide::Source, totals);
    const SideGuard targetSide(CopySide::Target, totals);
    // The RecordCount is passed to rowStarted as the total, with the number of rows read before
    // this one.
    const std::int64_t total = source.RecordCount();
    auto valueAt = [&](std::size_t column) -> const Variant& { return source.Fields(static_cast<int>(column)).Value; };
    // Flushing first puts buffered rows inside the transaction, and rowsCommitted is taken from
    // Landed only after the commit succeeds.
    auto commit = [&](bool continuing) {
        writer.Flush();
        targetSide.Required([&] { continuing ? transaction.CommitAndContinue() : transaction.Commit(); });
        totals.rowsCommitted = writer.Landed();
    };

    std::int64_t sinceCommit = 0;
    // Advancing the source goes through the source guard, so a lost source is reported as that
    // side.
    for (; !source.Eof(); sourceSide.Required([&] { source.MoveNext(); })) {
        if (events.rowStarted)
            events.rowStarted(totals.rowsRead, total);
        ++totals.rowsRead;
        writer.Add(valueAt);
        // After 100000 rows a commit waits until the writer is ready. If row 100000 finds it not
        // ready, each later row tries again, and the counter resets only on a commit.
        if (++sinceCommit >= kRowsPerCommit && writer.ReadyToCommit()) {
            commit(true);
            sinceCommit = 0;
        }
        // A null stopAfterGroup never stops the loop. The stop happens only where the writer is
        // ready, and the final commit below still runs for the rows already added.
        if (events.stopAfterGroup && *events.stopAfterGroup && writer.ReadyToCommit()) {
            totals.stoppedOnRequest = true;
            break;
        }
    }
    // This also runs for an empty source.
    commit(false);
}

}  // namespace

CopyTotals CopyRowsToFirebird(RecordSet& source, Connection& target, const FirebirdTablePlan& plan,
                              const CopyEvents& events)
{
    CopyTotals totals;
    const SideGuard targetSide(CopySide::Target, totals);
    Transaction transaction = targetSide([&] { return Transaction(target); });
    const int rowsPerGroup = FirebirdRowsPerGroup(plan, kFirebirdRowsPerGroup);
    // Writers are asked for only when groups hold more than one row; otherwise there is one.
    const int writers = rowsPerGroup > 1 ? targetSide([&] { return FirebirdWritersFor(target); }) : 1;
    try {
        if (writers > 1) {
            FirebirdParallelWriter writer(target, plan, events, totals, rowsPerGroup, writers);
            WriteRows(source, transaction, writer, events, totals);
        } else {
            FirebirdRowWriter writer(target, plan, events, totals, rowsPerGroup);
            WriteRows(source, transaction, writer, events, totals);
        }
    } catch (const CopyStopped& stop) {
        // The transaction is undone on the way out: on a target that was lost, without
        // waiting for it.
        if (stop.Side() == CopySide::Target)
            target.Abandon();
        throw;
    }
    return totals;
}

CopyTotals CopyRowsToMySql(RecordSet& source, Connection& target, const MySqlTablePlan& plan,
                           const CopyEvents& events)
{
    CopyTotals totals;
    const SideGuard targetSide(CopySide::Target, totals);
    // The session is prepared before the transaction begins.
    targetSide([&] { PrepareMySqlSession(target); });
    // The writer ends its background work before the transaction is undone.
    Transaction transaction = targetSide([&] { return Transaction(target); });
    MySqlWriting writing = ChooseMySqlWriting(target, plan, totals);
    // A non-null arrayInsert is moved into the array writer. Otherwise text groups are used, with
    // one row per statement when the table cannot roll back.
    if (writing.arrayInsert) {
        MySqlArrayWriter writer(target, plan, events, totals, std::move(writing.arrayInsert), writing.longestPacket);
        WriteRows(source, transaction, writer, events, totals);
    } else {
        MySqlTextGroupWriter writer(target, plan, events, totals, writing.canRollBack ? kRowsPerGroup : 1,
                                    writing.longestPacket);
        WriteRows(source, transaction, writer, events, totals);
    }
    return totals;
}

bool TableExists(Connection& connection, const std::string& name)
{
    // COUNT(*) greater than 0 means the table exists. Firebird compares the stored name as given,
    // and MySQL uses BINARY so case and bytes must match. Both names go through the string-literal
    // functions, so a quote in the name cannot end the literal.
    if (connection.EngineKind() == Engine::Firebird)
        return FirstNumber(connection, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                                           + FirebirdStringLiteral(name))
            > 0;
    return FirstNumber(connection,
                       "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND BINARY "
                       "TABLE_NAME = BINARY "
                           + MySqlStringLiteral(name))
        > 0;
}

}  // namespace bramblecast
