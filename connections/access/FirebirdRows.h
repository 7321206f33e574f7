#pragma once

// Firebird row sets: rows held in memory (Execute, the tables schema) and a query
// streamed through one reused message, counted first inside the snapshot it is read in.

#include "connections/access/FirebirdAttachment.h"
#include "connections/access/FirebirdMessages.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace bramblecast::detail::firebird {

// Rows held in memory: the result of execute() and of the tables schema.
class MemoryCursor final : public Cursor {
public:
    explicit MemoryCursor(std::shared_ptr<AttachmentState> state) : state_(std::move(state)) {}

    // Keeps the fields' values as a row.
    void keepCurrentRow();
    void addRow(std::vector<Variant> row) { rows_.push_back(std::move(row)); }
    void finishLoading() { recordCount_ = static_cast<std::int64_t>(rows_.size()); }

    bool fetch() override;
    void close() override;

private:
    std::shared_ptr<AttachmentState> state_;
    std::vector<std::vector<Variant>> rows_;
    std::size_t next_ = 0;
    bool closed_ = false;
};

// Every row of a prepared statement that has a cursor, read into memory in
// `transaction`.
std::unique_ptr<MemoryCursor> ReadAllRows(std::shared_ptr<AttachmentState> state, Firebird::IStatement* statement,
                                          Firebird::ITransaction* transaction, ThrowStatus* status);

// The length of the inline VARCHAR of each blob column whose longest value is
// longest[i] bytes, in a row message that is `messageLength` bytes without them: the
// longest value where the row has room, a shorter one (whose longer values come as
// blobs) or 0 (none) where it has not.
std::vector<unsigned> InlineLengths(unsigned messageLength, const std::vector<std::int64_t>& longest);

// Streams the rows of a query through one reused message buffer.
class RowSourceCursor final : public Cursor, public Resource {
public:
    explicit RowSourceCursor(std::shared_ptr<AttachmentState> state);
    ~RowSourceCursor() override;

    void open(std::string_view source);

    bool fetch() override;
    void close() override;
    void closeHandles() noexcept override;

private:
    std::vector<unsigned> inlineableBlobs();
    void inlineShortBlobs(std::string_view source, Firebird::ITransaction* transaction,
                          const std::vector<unsigned>& blobColumns, const std::vector<unsigned>& lengths);
    std::int64_t countRows(std::string_view source, Firebird::ITransaction* transaction,
                           const std::vector<unsigned>& blobColumns, std::vector<std::int64_t>& longest);
    std::int64_t countByReading(Firebird::ITransaction* transaction);
    void finish();

    std::shared_ptr<AttachmentState> state_;
    Status status_;
    Owned<Firebird::ITransaction> ownTransaction_;
    Owned<Firebird::IStatement> statement_;
    Owned<Firebird::IMessageMetadata> metadata_;
    Owned<Firebird::IResultSet> resultSet_;
    MessageLayout layout_;
    std::vector<unsigned char> buffer_;
    BlobReader blobs_;
    bool closed_ = false;
};

}  // namespace bramblecast::detail::firebird
