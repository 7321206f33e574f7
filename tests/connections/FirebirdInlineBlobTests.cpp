// Blob values read inline with their row, in a VARCHAR as long as the column's
// longest value where the row message has room, and through blob handles beyond it:
// every value must arrive as stored, embedded and through a server, on both sides of
// each column's limit.

#include "connections/access/DataAccess.h"
#include "connections/access/FirebirdRows.h"
#include "tests/support/TestDatabases.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace bramblecast {
namespace {

using detail::firebird::InlineLengths;

template <class Database>
class InlineBlobs : public ::testing::Test {
protected:
    void SetUp() override { connection.Open(FirebirdConnectionString(database.Login())); }

    // Rows of an INTEGER N and `columns` blobs C1..Cn (text in UTF8, then binary, by
    // turns); row r holds values[r] in every blob column, a NULL for an empty optional.
    void Fill(int columns, const std::vector<std::optional<std::size_t>>& sizes)
    {
        std::string create = "CREATE TABLE B (N INTEGER";
        std::string insertText = "INSERT INTO B VALUES (?";
        for (int c = 1; c <= columns; ++c) {
            create += ", C" + std::to_string(c)
                + (c % 2 ? " BLOB SUB_TYPE TEXT CHARACTER SET UTF8" : " BLOB SUB_TYPE BINARY");
            insertText += ", ?";
        }
        connection.Execute(create + ")");
        Command insert(connection, insertText + ")");
        for (std::size_t row = 0; row < sizes.size(); ++row) {
            insert.SetParameter(0, Variant::Integer(static_cast<std::int64_t>(row)));
            for (int c = 1; c <= columns; ++c)
                insert.SetParameter(c, sizes[row] ? Variant::Binary(BytesOf(*sizes[row], c)) : Variant());
            insert.Execute();
        }
        sizes_ = sizes;
        columns_ = columns;
    }

    // UTF-8 text for the text columns (two-byte characters and a last ASCII one), any
    // byte for the binary ones; different in each column.
    static std::string BytesOf(std::size_t size, int column)
    {
        std::string bytes;
        bytes.reserve(size);
        if (column % 2) {
            for (std::size_t i = 0; i + 1 < size; i += 2)
                bytes += i % 6 == 0 ? "\xC3\xA9" : "'\\";
            if (size % 2)
                bytes += static_cast<char>('a' + column);
        } else {
            for (std::size_t i = 0; i < size; ++i)
                bytes.push_back(static_cast<char>((i * 7 + static_cast<std::size_t>(column)) % 256));
        }
        return bytes;
    }

    void ExpectEveryValueAsStored()
    {
        RecordSet rows;
        rows.Open("SELECT * FROM B ORDER BY N", connection);
        ASSERT_EQ(rows.RecordCount(), static_cast<std::int64_t>(sizes_.size()));
        for (std::size_t row = 0; row < sizes_.size(); ++row, rows.MoveNext()) {
            ASSERT_FALSE(rows.Eof());
            for (int c = 1; c <= columns_; ++c) {
                const Variant& value = rows.Fields(c).Value;
                const std::string where = "row " + std::to_string(row) + " column " + std::to_string(c);
                if (!sizes_[row]) {
                    EXPECT_TRUE(value.IsNull()) << where;
                    continue;
                }
                ASSERT_FALSE(value.IsNull()) << where << ": an empty value is not NULL";
                EXPECT_EQ(value.kind(), c % 2 ? Variant::Kind::Text : Variant::Kind::Binary) << where;
                EXPECT_TRUE(value.Bytes() == BytesOf(*sizes_[row], c))
                    << where << ": " << *sizes_[row] << " bytes stored, " << value.Bytes().size() << " read";
            }
        }
        EXPECT_TRUE(rows.Eof());
    }

    Database database;
    Connection connection;
    std::vector<std::optional<std::size_t>> sizes_;
    int columns_ = 0;
};

using Engines = ::testing::Types<test::ScratchFirebirdFile, test::ScratchFirebirdServerDatabase>;
TYPED_TEST_SUITE(InlineBlobs, Engines);

// The longest value is the inline length: every value comes inline, the longest too.
TYPED_TEST(InlineBlobs, ValuesUpToTheColumnsLongestArriveAsStored)
{
    this->Fill(2, {0, 1, std::nullopt, 111, 112, 113, 0, std::nullopt, 1});
    this->ExpectEveryValueAsStored();
}

// A column whose values reach beyond the longest VARCHAR: those up to it come inline,
// the longer ones through their handles, in the same rows.
TYPED_TEST(InlineBlobs, AColumnOfShortAndLongValuesHasEachArriveAsStored)
{
    this->Fill(1, {5, 32764, 32765, 32766, 0, std::nullopt, 100000, 3});
    this->ExpectEveryValueAsStored();
}

// Several long columns share the row's room; values on either side of each one's share.
TYPED_TEST(InlineBlobs, LongColumnsSharingTheRowArriveAsStored)
{
    this->Fill(4, {1, 15000, 15900, 15990, 16000, 16100, 20000, 0, std::nullopt});
    this->ExpectEveryValueAsStored();
}

// A table whose blobs are all NULL, and one without rows.
TYPED_TEST(InlineBlobs, NullAndNoValuesAtAll)
{
    this->Fill(2, {std::nullopt, std::nullopt});
    this->ExpectEveryValueAsStored();
    this->connection.Execute("DELETE FROM B");
    this->sizes_.clear();
    this->ExpectEveryValueAsStored();
}

TEST(InlineLengths, TakeEachColumnsLongestWhereTheRowHasRoom)
{
    EXPECT_EQ(InlineLengths(100, {120, 0, 3000}), (std::vector<unsigned>{120, 1, 3000}));
}

TEST(InlineLengths, LetLongerColumnsShareTheRoomTheShorterLeave)
{
    // Within the longest VARCHAR, and the row message under 64 KB.
    EXPECT_EQ(InlineLengths(100, {100000}), (std::vector<unsigned>{32765}));
    const std::vector<unsigned> shared = InlineLengths(1000, {40000, 100, 40000, 40000});
    EXPECT_EQ(shared[1], 100u);
    EXPECT_EQ(shared[0], shared[2]);
    EXPECT_EQ(shared[0], shared[3]);
    EXPECT_LE(1000 + shared[0] * 3 + shared[1] + 4 * 8, 64000u);
    EXPECT_GT(1000 + shared[0] * 3 + shared[1] + 4 * 8, 63900u);
}

TEST(InlineLengths, LeaveOutColumnsWhoseShareWouldBeTooShortToCatchMuch)
{
    // 300 columns of up to 1000 bytes do not all fit: some get none, the rest a share
    // of at least 250 bytes, all within the row.
    std::vector<std::int64_t> many(300, 1000);
    many[7] = 10;
    const std::vector<unsigned> lengths = InlineLengths(500, many);
    EXPECT_EQ(lengths[7], 10u) << "a short column keeps its whole inline form";
    std::size_t used = 500, without = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (i == 7)
            continue;
        without += lengths[i] == 0;
        EXPECT_TRUE(lengths[i] == 0 || (lengths[i] >= 250 && lengths[i] <= 1000)) << i << ": " << lengths[i];
        used += lengths[i] > 0 ? lengths[i] + 8 : 0;
    }
    EXPECT_GT(without, 0u);
    EXPECT_LE(used + 18, 64000u);
}

}  // namespace
}  // namespace bramblecast
