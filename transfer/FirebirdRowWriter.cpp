#include "transfer/FirebirdRowWriter.h"

#include "connections/access/DateTimeText.h"
#include "connections/access/FirebirdLimits.h"

#include <algorithm>

namespace bramblecast {

namespace {

// The longest text of a group's statement.
constexpr std::size_t kLongestStatementText = 60000;
// A row's part of the input message is reckoned below from its values' sizes alone,
// without the alignment of each value in the message, so a group is planned within
// the message limit less a margin.
constexpr std::size_t kMessageMargin = 5000;
constexpr std::size_t kLongestGroupMessage = kFirebirdLongestInputMessage - kMessageMargin;
// The room a row leaves in the message for each blob column's short text, which
// travels as a string.
constexpr std::size_t kShortTextBytes = 1536;

}  // namespace

int FirebirdRowsPerGroup(const FirebirdTablePlan& plan, int wanted)
{
    const std::size_t columns = plan.Columns().size();
    if (columns == 0)
        return 1;
    std::size_t blobs = 0;
    for (const FirebirdTargetColumn& column : plan.Columns())
        blobs += column.typeText.starts_with("BLOB");
    // A parameter is its stored value and its null flag; a blob's short text is its
    // bytes and length word instead of the blob's id.
    const std::size_t rowMessage = plan.RecordBytes() + 2 * columns + blobs * (kShortTextBytes + 2);
    const std::size_t rowText = plan.ExecuteBlockInsertText(1).size();
    const std::size_t fitting = std::min(kLongestGroupMessage / std::max<std::size_t>(rowMessage, 1),
                                         kLongestStatementText / rowText);
    return static_cast<int>(std::clamp<std::size_t>(fitting, 1, static_cast<std::size_t>(std::max(wanted, 1))));
}

FirebirdRowWriter::FirebirdRowWriter(Connection& target, const FirebirdTablePlan& plan, const CopyEvents& events,
                                     CopyTotals& totals, int rowsPerGroup)
    : plan_(plan), events_(events), totals_(totals), side_(CopySide::Target, totals), columns_(plan.Columns().size()),
      single_(side_([&] { return Command(target, plan.ParameterisedInsertText()); }))
{
    for (std::size_t column = 0; column < columns_; ++column) {
        const FirebirdValueForm form = plan.Columns()[column].valueForm;
        if (form == FirebirdValueForm::Time || form == FirebirdValueForm::Timestamp)
            timeColumns_.push_back(static_cast<int>(column));
    }
    if (rowsPerGroup > 1) {
        // A group statement the engine does not take leaves the rows to the INSERT of one.
        try {
            group_ = std::make_unique<Command>(target, plan.ExecuteBlockInsertText(rowsPerGroup));
        } catch (const DataAccessError& failure) {
            side_.StopIfConnectionFailed(failure);
            return;
        }
        kept_.assign(static_cast<std::size_t>(rowsPerGroup), std::vector<Variant>(columns_));
    }
}

FirebirdRowWriter::~FirebirdRowWriter() = default;

bool FirebirdRowWriter::LosesFraction(const Variant& value)
{
    return (value.kind() == Variant::Kind::DateTime || value.kind() == Variant::Kind::Time)
        && value.Parts().nanosecond % kNanosecondsPerFirebirdFraction != 0;
}

void FirebirdRowWriter::AddKept()
{
    const std::vector<Variant>& row = kept_[static_cast<std::size_t>(inGroup_)];
    auto valueAt = [&](std::size_t column) -> const Variant& { return row[column]; };
    // A value its parameter cannot take is this row's refusal alone: the row stays
    // out of the group, and the next row takes its parameters.
    try {
        const int first = inGroup_ * static_cast<int>(columns_);
        for (std::size_t column = 0; column < columns_; ++column)
            group_->SetParameter(first + static_cast<int>(column), row[column]);
    } catch (const DataAccessError& refusal) {
        Refuse(valueAt, refusal);
        return;
    }
    if (++inGroup_ == static_cast<int>(kept_.size()))
        SendGroup();
}

void FirebirdRowWriter::SendGroup()
{
    const int rows = inGroup_;
    inGroup_ = 0;
    try {
        group_->Execute();
    } catch (const DataAccessError& refusal) {
        side_.StopIfConnectionFailed(refusal);
        SendKeptOneByOne(rows);
        return;
    }
    for (int row = 0; row < rows; ++row)
        Landed([&](std::size_t column) -> const Variant& { return kept_[static_cast<std::size_t>(row)][column]; });
}

void FirebirdRowWriter::SendKeptOneByOne(int rows)
{
    for (int row = 0; row < rows; ++row)
        WriteOne([&](std::size_t column) -> const Variant& { return kept_[static_cast<std::size_t>(row)][column]; });
}

void FirebirdRowWriter::Flush()
{
    // A group not filled goes row by row: it happens once per commit at most.
    const int rows = inGroup_;
    inGroup_ = 0;
    SendKeptOneByOne(rows);
}

}  // namespace bramblecast
