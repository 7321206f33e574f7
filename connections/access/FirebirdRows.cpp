#include "connections/access/FirebirdRows.h"

#include "connections/access/SqlText.h"

#include <algorithm>
#include <string>

namespace bramblecast::detail::firebird {

using Firebird::IMessageMetadata;
using Firebird::IResultSet;
using Firebird::IStatement;
using Firebird::IStatus;
using Firebird::ITransaction;

namespace {

// The room for inline values in one row message, which Firebird keeps under 64 KB, and
// what each inline value takes beside its bytes (length word, null flag, alignment).
constexpr unsigned kLongestRowMessage = 64000;
constexpr unsigned kInlineOverhead = 8;
// A column whose values do not all fit gets no shorter inline form than this.
constexpr unsigned kShortestInlineBlob = 250;
// Without the longest values: the longest blob value brought inline, and the room for
// inline values in one row.
constexpr unsigned kLongestFixedInlineBlob = 8000;
constexpr unsigned kFixedInlineBytesPerRow = 32000;

std::vector<unsigned> FixedInlineLengths(std::size_t columns)
{
    if (columns > kFixedInlineBytesPerRow / kShortestInlineBlob)
        return std::vector<unsigned>(columns, 0);
    return std::vector<unsigned>(
        columns, std::min<unsigned>(kLongestFixedInlineBlob, kFixedInlineBytesPerRow / static_cast<unsigned>(columns)));
}

}  // namespace

void MemoryCursor::keepCurrentRow()
{
    std::vector<Variant>& row = rows_.emplace_back();
    row.reserve(fields_.size());
    for (const Field& field : fields_)
        row.push_back(field.Value);
}

bool MemoryCursor::fetch()
{
    if (closed_ || !state_->isOpen())
        throw DataAccessError(kClosedObject);
    if (next_ >= rows_.size())
        return false;
    std::vector<Variant>& row = rows_[next_++];
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i].Value = std::move(row[i]);
    return true;
}

void MemoryCursor::close()
{
    closed_ = true;
    rows_.clear();
}

std::unique_ptr<MemoryCursor> ReadAllRows(std::shared_ptr<AttachmentState> state, IStatement* statement,
                                          ITransaction* transaction, ThrowStatus* status)
{
    auto cursor = std::make_unique<MemoryCursor>(state);
    Owned<IMessageMetadata> metadata(OutputMetadata(statement, status));
    MessageLayout layout = DescribeColumns(metadata.get(), status, cursor->fields());
    std::vector<unsigned char> message(layout.length, 0);
    BlobReader blobs;
    blobs.bind(state->attachment.get(), transaction);
    Owned<IResultSet> rows(statement->openCursor(status, transaction, nullptr, nullptr, metadata.get(), 0));
    while (rows->fetchNext(status, message.data()) == IStatus::RESULT_OK) {
        DecodeRow(layout, message.data(), cursor->fields(), blobs);
        cursor->keepCurrentRow();
    }
    rows.end(status);
    cursor->finishLoading();
    return cursor;
}

RowSourceCursor::RowSourceCursor(std::shared_ptr<AttachmentState> state) : state_(std::move(state))
{
    state_->add(this);
}

RowSourceCursor::~RowSourceCursor()
{
    closeHandles();
    state_->remove(this);
}

void RowSourceCursor::open(std::string_view source)
{
    ThrowStatus* status = status_.get();
    ITransaction* transaction = state_->transaction.get();
    if (transaction) {
        borrowedTransaction = transaction;
    } else {
        ownTransaction_ = state_->start(state_->snapshotTransaction, status);
        transaction = ownTransaction_.get();
    }

    statement_ = state_->prepare(status, transaction, source);
    if (!(statement_->getFlags(status) & IStatement::FLAG_HAS_CURSOR))
        throw DataAccessError("The row source is not a query that returns rows: " + std::string(source));
    metadata_ = OutputMetadata(statement_.get(), status);
    layout_ = DescribeColumns(metadata_.get(), status, fields_);
    buffer_.assign(layout_.length, 0);
    blobs_.bind(state_->attachment.get(), transaction);

    // Through a server the inline forms are as long as each column's longest value;
    // the embedded engine, which has no round trips to save, is spared finding it.
    const std::vector<unsigned> blobColumns = state_->bytesAsStored ? inlineableBlobs() : std::vector<unsigned>{};
    std::vector<std::int64_t> longest;
    recordCount_ = countRows(source, transaction, state_->throughServer ? blobColumns : std::vector<unsigned>{}, longest);
    if (!blobColumns.empty()) {
        const bool measured = state_->throughServer && longest.size() == blobColumns.size();
        inlineShortBlobs(source, transaction, blobColumns,
                         measured ? InlineLengths(layout_.length, longest) : FixedInlineLengths(blobColumns.size()));
        buffer_.assign(layout_.length, 0);
    }
    resultSet_ = Owned<IResultSet>(statement_->openCursor(status, transaction, nullptr, nullptr, metadata_.get(), 0));
}

bool RowSourceCursor::fetch()
{
    if (closed_)
        throw DataAccessError(kClosedObject);
    if (!resultSet_)
        return false;
    return Guarded([&] {
        if (resultSet_->fetchNext(status_.get(), buffer_.data()) == IStatus::RESULT_OK) {
            DecodeRow(layout_, buffer_.data(), fields_, blobs_);
            return true;
        }
        // The snapshot is given back as soon as the last row has been read.
        finish();
        return false;
    });
}

void RowSourceCursor::close()
{
    closeHandles();
    state_->remove(this);
}

void RowSourceCursor::closeHandles() noexcept
{
    closed_ = true;
    try {
        finish();
    } catch (...) {
    }
    resultSet_.reset();
    statement_.reset();
    ownTransaction_.reset();
    borrowedTransaction = nullptr;
}

// Reading a blob through its own handle costs several calls into the engine for
// every value, each a network round trip through a server, most of the time of a
// table with a short text blob in each row. So the rows are read through a query that
// also brings each blob inline, as the bytes it holds, in a VARCHAR as long as the
// column's longest value: the rows then travel many to a round trip. Only where the
// row message has no room for that do the longer values of a column still come as
// blobs. That is done for the blobs whose bytes a cast passes through untouched and
// which are delivered as they are stored: binary ones and text in character set NONE,
// OCTETS, UTF8 or UNICODE_FSS. Text in another character set is converted to UTF-8 by
// the engine as it is read, which a cast to bytes would skip.
std::vector<unsigned> RowSourceCursor::inlineableBlobs()
{
    ThrowStatus* status = status_.get();
    std::vector<unsigned> blobColumns;
    for (unsigned i = 0; i < layout_.slots.size(); ++i) {
        if (layout_.slots[i].kind != SlotKind::Blob)
            continue;
        const int subType = metadata_->getSubType(status, i);
        const unsigned charSet = metadata_->getCharSet(status, i) & 0xFF;
        if (subType == 0 || (subType == 1 && StoredAsUtf8OrBytes(charSet)))
            blobColumns.push_back(i);
    }
    return blobColumns;
}

std::vector<unsigned> InlineLengths(unsigned messageLength, const std::vector<std::int64_t>& longest)
{
    // The shortest columns first, each whole while it takes no more than its share of
    // the room left; the longer ones share what remains.
    std::vector<std::size_t> order(longest.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return longest[a] < longest[b]; });
    std::int64_t room = static_cast<std::int64_t>(kLongestRowMessage) - messageLength;
    std::vector<unsigned> lengths(longest.size(), 0);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::int64_t share = room / static_cast<std::int64_t>(order.size() - k) - kInlineOverhead;
        const std::int64_t wanted = std::max<std::int64_t>(longest[order[k]], 1);
        std::int64_t length = std::min<std::int64_t>({wanted, share, kLongestFirebirdVarChar});
        if (length < wanted && length < kShortestInlineBlob)
            length = 0;
        lengths[order[k]] = static_cast<unsigned>(std::max<std::int64_t>(length, 0));
        room -= length > 0 ? length + kInlineOverhead : 0;
    }
    return lengths;
}

// A source that cannot stand as a derived table is read as it is.
void RowSourceCursor::inlineShortBlobs(std::string_view source, ITransaction* transaction,
                                       const std::vector<unsigned>& blobColumns, const std::vector<unsigned>& lengths)
{
    ThrowStatus* status = status_.get();
    if (lengths.size() != blobColumns.size())
        return;
    std::vector<std::size_t> inlined;
    std::string query = "SELECT SOURCE_ROWS.*";
    for (std::size_t k = 0; k < blobColumns.size(); ++k) {
        if (lengths[k] == 0)
            continue;
        inlined.push_back(k);
        const std::string name = "SOURCE_ROWS." + QuoteFirebirdName(metadata_->getAlias(status, blobColumns[k]));
        const std::string length = std::to_string(lengths[k]);
        query += ", CASE WHEN OCTET_LENGTH(" + name + ") <= " + length + " THEN CAST(" + name + " AS VARCHAR("
            + length + ") CHARACTER SET OCTETS) END";
    }
    if (inlined.empty())
        return;
    query += " FROM (";
    query.append(source);
    query += "\n) SOURCE_ROWS";

    Owned<IStatement> statement;
    Owned<IMessageMetadata> metadata;
    MessageLayout layout;
    try {
        statement = state_->prepare(status, transaction, query);
        metadata = OutputMetadata(statement.get(), status);
        std::vector<Field> described;
        layout = DescribeColumns(metadata.get(), status, described);
    } catch (const Firebird::FbException&) {
        return;
    } catch (const DataAccessError&) {
        return;
    }
    if (layout.slots.size() != layout_.slots.size() + inlined.size())
        return;
    for (std::size_t i = 0; i < layout_.slots.size(); ++i)
        if (layout.slots[i].kind != layout_.slots[i].kind || layout.slots[i].length != layout_.slots[i].length)
            return;
    for (std::size_t i = 0; i < inlined.size(); ++i) {
        const Slot& shortForm = layout.slots[layout_.slots.size() + i];
        if (shortForm.kind != SlotKind::VarChar || shortForm.length != lengths[inlined[i]])
            return;
        layout.slots[blobColumns[inlined[i]]].inlineSlot = static_cast<int>(layout_.slots.size() + i);
    }
    statement_ = std::move(statement);
    metadata_ = std::move(metadata);
    layout_ = std::move(layout);
}

// The exact number of rows, counted in the transaction the rows are read in, and in
// the same reading the longest value of each of `blobColumns`, in bytes (none of them
// when the query to find them is not taken).
std::int64_t RowSourceCursor::countRows(std::string_view source, ITransaction* transaction,
                                        const std::vector<unsigned>& blobColumns, std::vector<std::int64_t>& longest)
{
    ThrowStatus* status = status_.get();
    longest.clear();
    std::string measuring;
    for (unsigned column : blobColumns)
        measuring += ", MAX(OCTET_LENGTH(SOURCE_ROWS." + QuoteFirebirdName(metadata_->getAlias(status, column)) + "))";
    for (bool measured : {true, false}) {
        if (measured && measuring.empty())
            continue;
        std::string counting = "SELECT COUNT(*)" + (measured ? measuring : std::string()) + " FROM (";
        counting.append(source);
        counting += "\n) SOURCE_ROWS";
        Owned<IStatement> statement;
        try {
            statement = state_->prepare(status, transaction, counting);
        } catch (const Firebird::FbException&) {
            continue;
        }
        Owned<IMessageMetadata> metadata(OutputMetadata(statement.get(), status));
        std::vector<Field> fields;
        MessageLayout layout = DescribeColumns(metadata.get(), status, fields);
        std::vector<unsigned char> message(layout.length, 0);
        statement->execute(status, transaction, nullptr, nullptr, metadata.get(), message.data());
        DecodeRow(layout, message.data(), fields, blobs_);
        statement.end(status);
        for (std::size_t i = 1; measured && i < fields.size(); ++i)
            longest.push_back(fields[i].Value.IsNull() ? 0 : fields[i].Value.AsInteger());
        return fields.at(0).Value.AsInteger();
    }
    // A query that cannot stand as a derived table is counted by reading it once; in
    // the same snapshot the second reading sees the same rows.
    return countByReading(transaction);
}

std::int64_t RowSourceCursor::countByReading(ITransaction* transaction)
{
    ThrowStatus* status = status_.get();
    Owned<IResultSet> rows(statement_->openCursor(status, transaction, nullptr, nullptr, metadata_.get(), 0));
    std::int64_t count = 0;
    while (rows->fetchNext(status, buffer_.data()) == IStatus::RESULT_OK)
        ++count;
    rows.end(status);
    return count;
}

void RowSourceCursor::finish()
{
    ThrowStatus* status = status_.get();
    resultSet_.end(status);
    statement_.end(status);
    Commit(ownTransaction_, status);
}

}  // namespace bramblecast::detail::firebird
