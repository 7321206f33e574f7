#include "catalogue/SendCommand.h"

#include "app/shell/CommandGate.h"
#include "app/shell/Dialogs.h"
#include "app/shell/ErrorReport.h"
#include "app/shell/WindowPointer.h"
#include "connections/access/FirebirdLimits.h"
#include "connections/access/SqlText.h"
#include "transfer/CopyNotice.h"
#include "transfer/ForeignKeys.h"
#include "transfer/SourceObjects.h"
#include "transfer/SourceTable.h"
#include "transfer/TableCopy.h"
#include "transfer/FirebirdRename.h"
#include "transfer/TransferDirection.h"
#include "transfer/UnfinishedCopy.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bramblecast {

namespace {

template <class Direction>
class SendCommand {
public:
    using Plan = typename Direction::Plan;

    SendCommand(CommandFront& front, TableNames& sourceList, TableNames& targetList, const SendSteps& steps)
        : front_(front), sourceList_(sourceList), targetList_(targetList), steps_(steps),
          trap_(front.Boxes(), HandlerLocation(u"Form2", steps.handler)),
          source_(Direction::kSource == Engine::MySQL ? mysql_ : firebird_),
          target_(Direction::kSource == Engine::MySQL ? firebird_ : mysql_)
    {
        trap_.QuoteStatementText();
    }

    SendOutcome Run()
    {
        if (trap_.Test(steps_.selectionCheck, [&] { return sourceList_.CurrentIndex() == -1; })) {
            front_.Boxes().ShowMessage(QString::fromUtf16(steps_.nothingSelected));
            return Outcome({});
        }
        trap_.Step(steps_.hourglass, [&] { front_.SetPointer(kPointerHourglass); });
        Open(firebird_, steps_.firstOpen, [&] { return FirebirdConnectionString(front_.Login()); });
        Open(mysql_, steps_.firstOpen + 8, [&] { return MySQLConnectionString(front_.Login()); });

        int count = 0;
        trap_.Step(steps_.listCount, [&] { count = sourceList_.Count(); });
        for (int index = count - 1; index >= 0; --index) {
            trap_.Step(steps_.yield, [&] { front_.Yield(); });
            if (trap_.Test(130, [&] { return !sourceList_.IsSelected(index); }))
                continue;
            QString table;
            trap_.Step(132, [&] { table = sourceList_.Name(index); });
            front_.WorkingOn(table);
            const Room room = MakeRoomFor(table);
            if (room != Room::None && !SendTable(table, room == Room::Replacing))
                break;
            if (stopping_) {
                for (int rest = index - 1; rest >= 0; --rest)
                    if (sourceList_.IsSelected(rest))
                        notStarted_.push_back(sourceList_.Name(rest).toStdString());
                break;
            }
        }
        front_.WorkingOn(QString());
        AddForeignKeys();
        // What the source holds besides its tables is named once [412].
        std::vector<std::string> leftInSource;
        if (!reports_.empty())
            trap_.Step(412, [&] { leftInSource = ObjectsNotCarried(source_); });

        if (steps_.pointerBeforeClosing)
            trap_.Step(steps_.pointer, [&] { front_.SetPointer(kPointerDefault); });
        trap_.Step(steps_.closeMySql, [&] { mysql_.Close(); });
        trap_.Step(steps_.closeFirebird, [&] { firebird_.Close(); });
        if (!steps_.pointerBeforeClosing)
            trap_.Step(steps_.pointer, [&] { front_.SetPointer(kPointerDefault); });
        std::string notice;
        trap_.Step(steps_.notice, [&] {
            notice = CopyNotice(reports_, leftInSource, notStarted_);
            if (!notice.empty())
                front_.Boxes().ShowMessage(QString::fromStdString(notice));
        });
        return Outcome(std::move(notice));
    }

private:
    SendOutcome Outcome(std::string notice) const
    {
        SendOutcome outcome;
        outcome.plain = std::all_of(reports_.begin(), reports_.end(), CopiedPlainly) && notStarted_.empty();
        outcome.failures = trap_.Failures();
        outcome.notice = std::move(notice);
        return outcome;
    }

    // The source reads through a client-side cursor, the target writes through a
    // server-side one; both allow 5000 seconds to open and for each statement.
    template <class ConnectionString>
    void Open(Connection& connection, int number, ConnectionString&& connectionString)
    {
        const bool isSource = &connection == &source_;
        trap_.Step(number, [&] { connection.CursorLocation = isSource ? adUseClient : adUseServer; });
        trap_.Step(number + 2, [&] { connection.CommandTimeout = 5000; });
        trap_.Step(number + 4, [&] { connection.ConnectionTimeout = 5000; });
        trap_.Step(number + 6, [&] { connection.Open(connectionString()); });
    }

    enum class Room { None, Free, Replacing };

    // When the target list shows the table spelt exactly so (an entry that differs only
    // in letter case is another table, left alone), the user is asked whether to
    // overwrite it [134, 136]. No passes the table over [140]. Yes keeps the old table
    // until the new one is whole under a name of its own (SendTable), so that a copy
    // that does not complete costs the user nothing.
    Room MakeRoomFor(const QString& table)
    {
        std::optional<QuestionAnswer> answer;
        if (trap_.Test(134, [&] { return targetList_.Shows(table); }))
            trap_.Step(136, [&] {
                answer = front_.Boxes().AskYesNo(QStringLiteral("Would you like to overwrite %1?").arg(table),
                                                 QStringLiteral("Overwrite?"));
            });
        if (trap_.Test(140, [&] { return answer == QuestionAnswer::No; }))
            return Room::None;
        return answer == QuestionAnswer::Yes ? Room::Replacing : Room::Free;
    }

    // The keys other tables of the target hold on a table about to be overwritten would
    // stop its drop: they are dropped first [408, 410] and added again once the new
    // table is in (AddForeignKeys).
    void DropKeysReferencing(const std::string& table)
    {
        std::vector<ForeignKey> keys;
        trap_.Step(408, [&] { keys = ReadForeignKeysReferencing(target_, table); });
        for (const ForeignKey& key : keys) {
            trap_.SetStatementText(DropForeignKeyStatement(target_.EngineKind(), key));
            if (trap_.Step(410, [&] { target_.Execute(trap_.StatementText()); }))
                keysToRestore_.push_back(key);
        }
    }

    // One table: read inside one snapshot of the source, made on the target, filled,
    // given its structure, and listed. False when a side that failed as a whole does
    // not open again, which ends the command.
    bool SendTable(const QString& table, bool replacing)
    {
        const std::string name = table.toStdString();
        std::optional<SourceTable> source;
        if (!trap_.Step(148, [&] { source.emplace(source_, name); }))
            return true;
        // The source's keys, NOT NULL, defaults, counter and comments, in the snapshot
        // its rows are read in [400].
        std::optional<typename Direction::SourceStructure> structure;
        trap_.Step(400, [&] { structure = Direction::ReadStructure(source_, name); });
        if (!trap_.Step(148, [&] { source->OpenRows(); }))
            return true;

        // A table that replaces another is filled under a name of its own.
        std::string filled = name;
        if (replacing)
            trap_.Step(414, [&] { filled = FreeTableName(name, " (incomplete)"); });
        // Rows go only into a table this run created; a refused CREATE TABLE has been
        // reported with its text and the table's rows are not sent.
        const std::optional<Plan> plan = CreateTable(*source, filled, structure ? &*structure : nullptr);
        std::optional<CopySide> stopped;
        QString listed = table;
        if (plan) {
            MarkUnfinished(filled);
            TableCopyReport& report = reports_.emplace_back();
            report.table = name;
            report.widened = WidenedColumns(*plan);
            bool whole = false;
            try {
                whole = CopyRows(*source, *plan, table, replacing, report, stopped);
            } catch (const CommandCancelled&) {
                // The window was closed: a replacement that will not be finished goes,
                // and a first copy stays behind with its mark.
                if (replacing)
                    DropQuietly(filled);
                throw;
            }
            CarriedStructure carried;
            if (!replacing && report.stopped) {
                report.keptAs = KeepStopped(name);
                listed = QString::fromStdString(report.keptAs);
            } else if (!replacing) {
                // Keys and indexes go on once over the loaded rows [404, 402].
                if (structure && !stopped &&
                    trap_.Step(404, [&] { carried = Direction::StructureAfterRows(target_, *structure, *plan); }))
                    CarryStructure(carried, report);
                if (whole)
                    ClearMark(name);
            } else if (!whole || !Replace(name, *source, *plan, structure ? &*structure : nullptr, carried)) {
                report.oldKept = true;
                DropTable(filled);
            } else {
                ClearMark(name);
            }
            if (!report.oldKept && !report.stopped)
                sent_.push_back({name, structure ? structure->foreignKeys : std::vector<ForeignKey>{},
                                 std::move(carried.keyIndexes), reports_.size() - 1});
        }
        trap_.Step(steps_.progressRestart, [&] { front_.TableEnded(); });
        trap_.Step(steps_.sourceClose, [&] { source.reset(); });
        ListIfPresent(listed, plan.has_value());

        // A side that failed as a whole is opened anew for the next table.
        if (stopped == CopySide::Source)
            return Reopen(source_, steps_.reopenSource);
        if (stopped == CopySide::Target)
            return Reopen(target_, steps_.reopenTarget);
        return true;
    }

    // A name for a table of the target that no table has: `name` followed by `suffix`,
    // within Firebird's 31 bytes, and numbered when it is taken.
    std::string FreeTableName(const std::string& name, const std::string& suffix)
    {
        const bool firebird = target_.EngineKind() == Engine::Firebird;
        for (int number = 1;; ++number) {
            const std::string end = number == 1 ? suffix : suffix + " " + std::to_string(number);
            const std::string base =
                firebird ? CutName(name, kLongestFirebirdName - std::min(end.size(), kLongestFirebirdName)) : name;
            if (!TableExists(target_, base + end))
                return base + end;
        }
    }

    // The new table, whole under the name it was filled under, takes the old one's place
    // [144], with its structure, and the keys of other tables on the old one are dropped
    // first [408, 410], to go on again once every table is in. On MySQL one RENAME
    // swaps them, then the old table is dropped; Firebird has no rename, so in one
    // transaction the old table goes and the final one is made, and the rows move into
    // it on the server [416]. False when the old table stays as it was.
    bool Replace(const std::string& name, const SourceTable& source, const Plan& filled,
                 const typename Direction::SourceStructure* structure, CarriedStructure& carried)
    {
        const auto quote = Direction::QuoteTargetName;
        TableCopyReport& report = reports_.back();
        if (target_.EngineKind() == Engine::MySQL) {
            if (structure &&
                trap_.Step(404, [&] { carried = Direction::StructureAfterRows(target_, *structure, filled); }))
                CarryStructure(carried, report);
            DropKeysReferencing(name);
            std::string replaced;
            trap_.Step(144, [&] {
                replaced = FreeTableName(name, " (replaced)");
                trap_.SetStatementText("RENAME TABLE " + quote(name) + " TO " + quote(replaced) + ", " +
                                       quote(filled.TableName()) + " TO " + quote(name));
                target_.Execute(trap_.StatementText());
            });
            if (replaced.empty() || TableExists(target_, filled.TableName()))
                return false;
            DropTable(replaced);
            return true;
        }

        const Plan final(name, FieldsOf(source.Rows()), source.Widenings());
        DropKeysReferencing(name);
        const bool made = trap_.Step(144, [&] {
            Transaction swap(target_);
            trap_.SetStatementText("DROP TABLE " + quote(name));
            target_.Execute(trap_.StatementText());
            trap_.SetStatementText(CreateText(final, structure));
            target_.Execute(trap_.StatementText());
            // Until its rows have moved in, the final table is not whole.
            target_.Execute(MarkUnfinishedStatement(Engine::Firebird, name));
            swap.Commit();
        });
        if (!made)
            return false;
        trap_.Step(416, [&] {
            Transaction moving(target_);
            trap_.SetStatementText("INSERT INTO " + quote(name) + " SELECT * FROM " + quote(filled.TableName()));
            target_.Execute(trap_.StatementText());
            target_.Execute("DROP TABLE " + quote(filled.TableName()));
            moving.Commit();
        });
        if (structure && trap_.Step(404, [&] { carried = Direction::StructureAfterRows(target_, *structure, final); }))
            CarryStructure(carried, report);
        return true;
    }

    // The CREATE TABLE text of the plan, declared as the source's structure asks when
    // it could be read.
    static std::string CreateText(const Plan& plan, const typename Direction::SourceStructure* structure)
    {
        return structure ? Direction::CreateTableText(plan, *structure) : plan.CreateTableText();
    }

    // A table this run made and does not keep [414].
    void DropTable(const std::string& table)
    {
        trap_.SetStatementText("DROP TABLE " + Direction::QuoteTargetName(table));
        trap_.Step(414, [&] { target_.Execute(trap_.StatementText()); });
    }

    // The same on the way out of a command that was cancelled, where no box may show.
    void DropQuietly(const std::string& table)
    {
        try {
            target_.Execute("DROP TABLE " + Direction::QuoteTargetName(table));
        } catch (const DataAccessError&) {
        }
    }

    // The table this run has just made is not whole until its rows and structure are
    // in; the mark says so to whoever lists the database meanwhile, or after the
    // program was ended in the middle [418]. A target that does not take the mark
    // (an account without the right to alter the table) still gets the rows.
    void MarkUnfinished(const std::string& table)
    {
        try {
            target_.Execute(MarkUnfinishedStatement(target_.EngineKind(), table));
        } catch (const DataAccessError&) {
        }
    }

    // The table is whole: the mark goes, unless the source's own comment has taken its
    // place already [418].
    void ClearMark(const std::string& table)
    {
        trap_.SetStatementText(ClearUnfinishedMarkStatement(target_.EngineKind(), table));
        trap_.Step(418, [&] { ClearUnfinishedMark(target_, table); });
    }

    // The rows a first copy wrote before the user stopped it are kept under
    // "NAME (incomplete)", so that the name is free for the next copy and nobody takes
    // them for the whole table [420]. The name the rows are kept under is returned.
    std::string KeepStopped(const std::string& name)
    {
        std::string kept = name;
        trap_.Step(420, [&] {
            const std::string free = FreeTableName(name, std::string(kUnfinishedSuffix));
            if (target_.EngineKind() == Engine::MySQL) {
                trap_.SetStatementText("RENAME TABLE " + QuoteMySqlName(name) + " TO " + QuoteMySqlName(free));
                target_.Execute(trap_.StatementText());
            } else {
                trap_.SetStatementText({});
                const FirebirdRenameResult renamed = RenameFirebirdTable(target_, name, free);
                if (renamed.outcome != FirebirdRenameOutcome::Renamed)
                    return;
            }
            kept = free;
        });
        return kept;
    }

    // Asked when the user wants the command stopped while `table` is copied: the
    // command then stops at the end of the group being written.
    void AskToStop(const QString& table, bool replacing)
    {
        const QString question =
            replacing ? QStringLiteral("Stop copying %1? The rows copied so far are dropped and the old %1 is kept.")
                            .arg(table)
                      : QStringLiteral("Stop copying %1? The rows copied so far are kept as %1 (incomplete).").arg(table);
        stopping_ = front_.Boxes().AskYesNo(question, kStopQuestionTitle.toString()) == QuestionAnswer::Yes;
    }

    // The plan of the target table from the source's fields and the survey of its
    // values, its CREATE TABLE text built [150] and run [create]. The plan comes back
    // only when the table was created.
    std::optional<Plan> CreateTable(const SourceTable& source, const std::string& name,
                                    const typename Direction::SourceStructure* structure)
    {
        std::optional<Plan> plan;
        trap_.Step(150, [&] {
            plan.emplace(name, FieldsOf(source.Rows()), source.Widenings());
            trap_.SetStatementText(CreateText(*plan, structure));
        });
        if (plan && !trap_.Step(steps_.create, [&] { target_.Execute(trap_.StatementText()); }))
            plan.reset();
        return plan;
    }

    // The rows, each refused one reported with its own INSERT text [insert] while the
    // copy goes on. A copy that one side stopped is reported once [copy], and keeps in
    // `stopped` which side it was.
    // True when every row was read and the copy ended as it should.
    bool CopyRows(SourceTable& source, const Plan& plan, const QString& table, bool replacing,
                  TableCopyReport& report, std::optional<CopySide>& stopped)
    {
        CopyEvents events;
        events.rowStarted = [&](std::int64_t row, std::int64_t total) {
            front_.RowStarted(table, row, total);
            if (!stopping_ && front_.StopRequested())
                AskToStop(table, replacing);
        };
        events.stopAfterGroup = &stopping_;
        events.rowRefused = [&](const std::string& insertText, const DataAccessError& failure) {
            trap_.SetStatementText(insertText);
            trap_.Report(steps_.insert, failure);
        };
        const bool ended = trap_.Step(steps_.copy, [&] {
            try {
                report.totals = Direction::CopyRows(source.Rows(), target_, plan, events);
            } catch (const CopyStopped& stop) {
                report.totals = stop.Totals();
                report.cutShort = true;
                stopped = stop.Side();
                trap_.Report(steps_.copy, stop);
            }
        });
        report.zeroDatesMadeNull = source.Rows().IsOpen() ? source.Rows().ZeroDatesReadAsNull() : 0;
        report.stopped = report.totals.stoppedOnRequest;
        return ended && !stopped && !report.stopped;
    }

    // Each statement that carries the source's structure runs with its own text, so
    // that a refused one is reported with it and the rest go on [402]. What was
    // refused joins what the target could not hold in the notice.
    void CarryStructure(const CarriedStructure& carried, TableCopyReport& report)
    {
        report.notCarried.insert(report.notCarried.end(), carried.notCarried.begin(), carried.notCarried.end());
        for (const StructureStatement& statement : carried.statements) {
            trap_.SetStatementText(statement.text);
            if (!trap_.Step(402, [&] {
                    if (!statement.breakingRows.empty())
                        RefuseWhenRowsBreakIt(statement.breakingRows);
                    target_.Execute(statement.text);
                }))
                report.notCarried.push_back(statement.carries + ": refused by the target, as reported");
        }
    }

    // Throws, as the target would, when rows already there break a rule that the
    // target would take without looking at them.
    void RefuseWhenRowsBreakIt(const std::string& breakingRows)
    {
        RecordSet counted = target_.Execute(breakingRows);
        const std::string count = counted.Fields(0).Value.ToText();
        if (count != "0")
            throw DataAccessError(Counted(std::stoll(count), "row of the table breaks", "rows of the table break") +
                                  " this rule, which the target would not check for rows already there; it is not "
                                  "added");
    }

    // The table's name joins the target list when the table is there, made by this
    // run or found on the target after a refused CREATE TABLE, unless an entry is spelt
    // exactly like it. When the target cannot say, the list stays [listTable].
    void ListIfPresent(const QString& table, bool created)
    {
        bool exists = created;
        if (!exists) {
            try {
                exists = target_.IsOpen() && TableExists(target_, table.toStdString());
            } catch (const DataAccessError&) {
            }
        }
        if (exists)
            trap_.Step(steps_.listTable, [&] {
                if (!targetList_.Shows(table))
                    targetList_.Add(table);
            });
    }

    // Once every table's rows are in, the foreign keys of the sent tables go on, each
    // with its own text [406]: a key whose table is sent in this run or is there with
    // the referred columns as a key, in the order the source declares them. The keys
    // that other tables held on an overwritten table go on again, unless their own
    // table was sent anew and brings its keys itself.
    void AddForeignKeys()
    {
        std::set<std::string> namesInUse;
        bool namesRead = false;
        for (const SentTable& table : sent_) {
            std::vector<std::string>& notCarried = reports_[table.report].notCarried;
            for (ForeignKey key : table.foreignKeys) {
                const std::string what = "foreign key " + key.name;
                for (const std::string& rule : DropRulesTheTargetLacks(target_.EngineKind(), key))
                    notCarried.push_back(what + ", " + rule);
                bool present = false;
                trap_.Step(406, [&] {
                    if (!namesRead && target_.EngineKind() == Engine::Firebird) {
                        namesInUse = FirebirdNamesInUse(target_);
                        namesRead = true;
                    }
                    present = WasSent(key.referencedTable) || (TableExists(target_, key.referencedTable) &&
                                                               ColumnsAreAKeyOf(target_, key.referencedTable,
                                                                                key.referencedColumns));
                });
                const bool added = present && AddKey(key, ForeignKeyNameOn(target_.EngineKind(), key, namesInUse));
                if (!present)
                    notCarried.push_back(what + ": refers to " + key.referencedTable +
                                         ", which is not in the target database");
                else if (!added)
                    notCarried.push_back(what + ": refused by the target, as reported");
                const auto index = table.keyIndexes.find(key.name);
                if (!added && index != table.keyIndexes.end()) {
                    trap_.SetStatementText(index->second.text);
                    if (!trap_.Step(402, [&] { target_.Execute(index->second.text); }))
                        notCarried.push_back(index->second.carries + ": refused by the target, as reported");
                }
            }
        }
        for (const ForeignKey& key : keysToRestore_) {
            if (WasSent(key.table))
                continue;
            if (!AddKey(key, key.engineNamed ? std::string() : key.name))
                for (TableCopyReport& report : reports_)
                    if (report.table == key.referencedTable)
                        report.notCarried.push_back("foreign key " + key.name + " of table " + key.table +
                                                    ", which refers to it: refused by the target after the overwrite, "
                                                    "as reported");
        }
    }

    bool AddKey(const ForeignKey& key, const std::string& name)
    {
        trap_.SetStatementText(AddForeignKeyStatement(target_.EngineKind(), key, name));
        return trap_.Step(406, [&] { target_.Execute(trap_.StatementText()); });
    }

    bool WasSent(const std::string& table) const
    {
        return std::any_of(sent_.begin(), sent_.end(), [&](const SentTable& sent) { return sent.name == table; });
    }

    // False when the connection does not open again.
    bool Reopen(Connection& connection, int number)
    {
        connection.Close();
        return trap_.Step(number, [&] {
            connection.Open(&connection == &mysql_ ? MySQLConnectionString(front_.Login())
                                                   : FirebirdConnectionString(front_.Login()));
        });
    }

    CommandFront& front_;
    TableNames& sourceList_;
    TableNames& targetList_;
    const SendSteps& steps_;
    ErrorTrap trap_;
    Connection mysql_;
    Connection firebird_;
    Connection& source_;
    Connection& target_;
    std::vector<TableCopyReport> reports_;
    // The user asked for the command to stop, and the tables it then did not start.
    bool stopping_ = false;
    std::vector<std::string> notStarted_;

    // A table this run made, with the keys its source holds.
    struct SentTable {
        std::string name;
        std::vector<ForeignKey> foreignKeys;
        std::map<std::string, StructureStatement> keyIndexes;
        std::size_t report;
    };
    std::vector<SentTable> sent_;
    std::vector<ForeignKey> keysToRestore_;
};

}  // namespace

template <class Direction>
SendOutcome SendSelectedTables(CommandFront& front, TableNames& sourceList, TableNames& targetList,
                               const SendSteps& steps)
{
    return SendCommand<Direction>(front, sourceList, targetList, steps).Run();
}

template SendOutcome SendSelectedTables<ToFirebird>(CommandFront&, TableNames&, TableNames&, const SendSteps&);
template SendOutcome SendSelectedTables<ToMySql>(CommandFront&, TableNames&, TableNames&, const SendSteps&);

}  // namespace bramblecast
