#include "transfer/FirebirdParallelWriter.h"

#include "transfer/FirebirdRowWriter.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace bramblecast {

namespace {

// Groups an attachment may have waiting while it writes one: enough that it never
// waits for the copy's thread, few enough that the rows held stay few.
constexpr std::size_t kGroupsWaiting = 2;

// A statement's round trips (prepare, execute, fetch) below which one attachment is
// enough: embedded, or a server on the same machine or network, which answers sooner
// than it writes a group. Beyond it, an attachment for every so long of them, which
// the benchmark's narrow table needed to be written 1 and 5 ms away at half the speed
// of a server without added time.
constexpr std::chrono::microseconds kShortestWorthSharing{1000};
constexpr std::chrono::microseconds kRoundTripsPerWriter{350};

struct Group {
    std::int64_t firstRow = 0;
    std::vector<std::vector<Variant>> rows;
};

struct Refusal {
    std::int64_t firstRowOfGroup;
    std::string insertText;
    DataAccessError failure;
};

}  // namespace

int FirebirdWritersFor(Connection& target)
{
    if (target.EngineKind() != Engine::Firebird)
        return 1;
    auto fastest = std::chrono::steady_clock::duration::max();
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        target.Execute("SELECT 1 FROM RDB$DATABASE");
        fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
    }
    if (fastest < kShortestWorthSharing)
        return 1;
    return static_cast<int>(std::min<std::int64_t>(kMostFirebirdWriters, fastest / kRoundTripsPerWriter));
}

// One attachment of its own writing the groups it is given on a thread of its own, in
// its own transaction, through a FirebirdRowWriter.
class FirebirdParallelWriter::Worker {
public:
    // The attachment is opened and its statements prepared on the worker's thread, so
    // that the round trips of all of them overlap; a failure there is the worker's.
    Worker(Connection& like, const FirebirdTablePlan& plan, int rowsPerGroup)
    {
        events_.rowRefused = [this](const std::string& text, const DataAccessError& failure) {
            const std::lock_guard lock(mutex_);
            refusals_.push_back({writing_, text, failure});
        };
        thread_ = std::thread([this, &like, &plan, rowsPerGroup] {
            try {
                connection_.OpenLike(like);
                transaction_.emplace(connection_);
                writer_ = std::make_unique<FirebirdRowWriter>(connection_, plan, events_, totals_, rowsPerGroup);
            } catch (...) {
                const std::lock_guard lock(mutex_);
                Fail(std::current_exception());
            }
            Run();
        });
    }

    ~Worker()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
        // After a failure the attachment may be lost: its transaction is then undone
        // without waiting for a server that will not answer.
        if (failed_)
            connection_.Abandon();
        // What was not committed goes with the transaction.
        writer_.reset();
        try {
            transaction_.reset();
        } catch (const DataAccessError&) {
        }
    }

    std::size_t Waiting()
    {
        const std::lock_guard lock(mutex_);
        return queue_.size() + (busy_ ? 1 : 0);
    }

    // Until its attachment is open (or could not be).
    void WaitUntilOpen()
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return opened_; });
    }

    void WaitUntilFewerThan(std::size_t groups)
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return failed_ || queue_.size() + (busy_ ? 1 : 0) < groups; });
    }

    void Give(Group group)
    {
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(group));
        }
        wake_.notify_all();
    }

    // Writes what it was given, flushes its writer and commits; returns the rows that
    // commit brought in. A failure is kept for TakeFailure.
    std::int64_t Commit()
    {
        std::unique_lock lock(mutex_);
        commitAsked_ = true;
        wake_.notify_all();
        idle_.wait(lock, [&] { return !commitAsked_; });
        const std::int64_t landed = committed_ - reported_;
        reported_ = committed_;
        return landed;
    }

    std::vector<Refusal> TakeRefusals()
    {
        const std::lock_guard lock(mutex_);
        return std::exchange(refusals_, {});
    }

    std::exception_ptr TakeFailure()
    {
        const std::lock_guard lock(mutex_);
        return std::exchange(failure_, nullptr);
    }

    // Read while the worker is idle, after Commit.
    std::int64_t FractionsCut() const { return totals_.fractionsCut; }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        opened_ = true;
        idle_.notify_all();
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty() || commitAsked_; });
            if (stopping_)
                return;
            if (failed_) {
                // Nothing more is written once the attachment has failed.
                queue_.clear();
                commitAsked_ = false;
                idle_.notify_all();
                continue;
            }
            if (!queue_.empty()) {
                Group group = std::move(queue_.front());
                queue_.pop_front();
                busy_ = true;
                writing_ = group.firstRow;
                lock.unlock();
                std::exception_ptr failure;
                try {
                    for (const std::vector<Variant>& row : group.rows)
                        writer_->Add([&](std::size_t column) -> const Variant& { return row[column]; });
                } catch (...) {
                    failure = std::current_exception();
                }
                lock.lock();
                busy_ = false;
                Fail(failure);
                idle_.notify_all();
                continue;
            }
            lock.unlock();
            std::exception_ptr failure;
            std::int64_t landed = 0;
            try {
                writer_->Flush();
                transaction_->CommitAndContinue();
                landed = writer_->Landed();
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (!failure)
                committed_ = landed;
            Fail(failure);
            commitAsked_ = false;
            idle_.notify_all();
        }
    }

    void Fail(std::exception_ptr failure)
    {
        if (!failure)
            return;
        failed_ = true;
        failure_ = failure;
    }

    Connection connection_;
    std::optional<Transaction> transaction_;
    CopyEvents events_;
    CopyTotals totals_;
    std::unique_ptr<FirebirdRowWriter> writer_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Group> queue_;
    bool busy_ = false;
    bool commitAsked_ = false;
    bool stopping_ = false;
    bool failed_ = false;
    bool opened_ = false;
    std::exception_ptr failure_;
    std::int64_t writing_ = 0;
    std::vector<Refusal> refusals_;
    std::int64_t committed_ = 0;
    std::int64_t reported_ = 0;
    std::thread thread_;
};

FirebirdParallelWriter::FirebirdParallelWriter(Connection& target, const FirebirdTablePlan& plan,
                                               const CopyEvents& events, CopyTotals& totals, int rowsPerGroup,
                                               int writers)
    : events_(events), totals_(totals), columns_(plan.Columns().size()), rowsPerGroup_(std::max(rowsPerGroup, 1))
{
    for (int i = 0; i < std::max(writers, 1); ++i)
        workers_.push_back(std::make_unique<Worker>(target, plan, rowsPerGroup_));
    for (const auto& worker : workers_)
        worker->WaitUntilOpen();
    ReportWhatCameBack();
    group_.assign(static_cast<std::size_t>(rowsPerGroup_), std::vector<Variant>(columns_));
}

FirebirdParallelWriter::~FirebirdParallelWriter() = default;

std::vector<Variant>& FirebirdParallelWriter::NextRow() { return group_[inGroup_]; }

void FirebirdParallelWriter::RowAdded()
{
    ++rowsAdded_;
    if (++inGroup_ == group_.size())
        Hand();
}

void FirebirdParallelWriter::Hand()
{
    if (inGroup_ == 0)
        return;
    ReportWhatCameBack();
    Worker* least = workers_.front().get();
    std::size_t leastWaiting = least->Waiting();
    for (const auto& worker : workers_) {
        const std::size_t waiting = worker->Waiting();
        if (waiting < leastWaiting) {
            least = worker.get();
            leastWaiting = waiting;
        }
    }
    least->WaitUntilFewerThan(kGroupsWaiting);
    Group group{rowsAdded_ - static_cast<std::int64_t>(inGroup_), std::move(group_)};
    group.rows.resize(inGroup_);
    least->Give(std::move(group));
    group_.assign(static_cast<std::size_t>(rowsPerGroup_), std::vector<Variant>(columns_));
    inGroup_ = 0;
}

// The refusals the attachments have met, reported on this thread in the order of the
// groups they came from; a failure of an attachment stops the copy.
void FirebirdParallelWriter::ReportWhatCameBack()
{
    std::vector<Refusal> refusals;
    std::exception_ptr failure;
    for (const auto& worker : workers_) {
        std::vector<Refusal> more = worker->TakeRefusals();
        refusals.insert(refusals.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        if (!failure)
            failure = worker->TakeFailure();
    }
    std::stable_sort(refusals.begin(), refusals.end(),
                     [](const Refusal& a, const Refusal& b) { return a.firstRowOfGroup < b.firstRowOfGroup; });
    for (const Refusal& refusal : refusals) {
        ++totals_.rowsRefused;
        if (events_.rowRefused)
            events_.rowRefused(refusal.insertText, refusal.failure);
    }
    if (!failure)
        return;
    totals_.rowsCommitted = landed_;
    try {
        std::rethrow_exception(failure);
    } catch (const CopyStopped& stop) {
        throw CopyStopped(stop.Cause(), CopySide::Target, totals_);
    } catch (const DataAccessError& cause) {
        throw CopyStopped(cause, CopySide::Target, totals_);
    }
}

void FirebirdParallelWriter::Flush()
{
    Hand();
    std::int64_t fractionsCut = 0;
    for (const auto& worker : workers_) {
        landed_ += worker->Commit();
        fractionsCut += worker->FractionsCut();
        ReportWhatCameBack();
    }
    totals_.fractionsCut = fractionsCut;
}

}  // namespace bramblecast
