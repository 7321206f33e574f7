/*
 * Checks against a scratch MySQL server that rows sent as parameter arrays arrive identical to the
 * same rows written as INSERT text, and that a refused row fails the whole array execute.
 * BoundRows packs every row's values, column by column, into one shared byte string, with one cell
 * per value giving its offset, length and form. The fixture opens its connection in strict mode,
 * so a value too long for its column is refused rather than cut. The second test also checks that
 * the command rejects mixed or incomplete cell arrays before sending anything.
 */
#include "connections/access/DataAccess.h"
#include "transfer/MySqlTablePlan.h"
#include "tests/support/TestDatabases.h"
#include "tests/transfer/SourceFields.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace bramblecast;
using namespace bramblecast::test;

namespace {

// Rows bound as parameter arrays, as the copy to MySQL sends them.
struct BoundRows {
    std::string bytes;
    std::vector<Command::Cell> cells;

    // The offset is read before the append, so each cell's length is exactly what AppendBoundValue
    // added. Cells follow row order, then column order, which is how ExecuteRows reads them back.
    void Add(const MySqlTablePlan& plan, const std::vector<Variant>& row)
    {
        for (std::size_t column = 0; column < row.size(); ++column) {
            const std::size_t offset = bytes.size();
            const Command::CellForm form = plan.AppendBoundValue(bytes, column, row[column]);
            cells.push_back({offset, bytes.size() - offset, form});
        }
    }
};

class MySqlArrays : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection.Open(MySQLConnectionString(mysql.Login()));
        // STRICT_ALL_TABLES makes an overlong VARCHAR value an error instead of a truncating
        // warning, and the refusal test depends on that.
        connection.Execute("SET SESSION sql_mode = 'STRICT_ALL_TABLES'");
    }

    ScratchMySqlDatabase mysql;
    Connection connection;
};

}  // namespace

TEST_F(MySqlArrays, BoundValuesArriveExactlyAsTheRowsInsertTextsWriteThem)
{
    const std::vector<Field> fields = {
        SourceField("id", adInteger),           SourceField("big", adUnsignedBigInt),
        SourceField("d", adDouble),             SourceField("f", adSingle),
        SourceField("n", adNumeric, 0, 18, 4),   SourceField("day", adDBDate),
        SourceField("at", adDBTimeStamp),       SourceField("t", adVarChar),
        SourceField("b", adLongVarBinary),
    };
    // The rows hold edge values: UINT64_MAX, a subnormal double, negative zero, a date before
    // 1900, year 1, text with a quote, a backslash and an embedded NUL (kept by the length 20),
    // empty text and bytes, a row of NULLs, and a four-byte UTF-8 sequence.
    const std::vector<std::vector<Variant>> rows = {
        {Variant::Integer(1), Variant::Unsigned(UINT64_MAX), Variant::Double(0.1), Variant::Single(3.1415927f),
         Variant::Decimal("-12345678901234.5678"), Variant::Date(1899, 12, 31),
         Variant::DateTime({2013, 11, 7, 13, 45, 10, 123400000, false}),
         Variant::Text(std::string("it's a \\ and a \0 too", 20)),
         Variant::Binary(std::string("\x00\xFF'\\", 4))},
        {Variant::Integer(-2), Variant::Unsigned(0), Variant::Double(4.9e-324), Variant::Single(-0.0f),
         Variant::Decimal("0.0001"), Variant::Date(2024, 2, 29),
         Variant::DateTime({1, 1, 1, 0, 0, 0, 0, false}), Variant::Text(""), Variant::Binary("")},
        {Variant::Integer(3), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(),
         Variant::Text("\xF0\x9F\x98\x80"), Variant()},
    };
    // Both plans come from the same fields, so the two tables differ only in name and every column
    // can be compared.
    const MySqlTablePlan asText("as_text", fields);
    const MySqlTablePlan asArrays("as_arrays", fields);
    connection.Execute(asText.CreateTableText());
    connection.Execute(asArrays.CreateTableText());

    BoundRows bound;
    for (const std::vector<Variant>& row : rows) {
        std::string insert;
        asText.AppendInsertText(insert, row);
        connection.Execute(insert);
        bound.Add(asArrays, row);
    }
    Command insert(connection, asArrays.ParameterisedInsertText());
    ASSERT_TRUE(insert.TakesRowArrays()) << "the test server is a MariaDB that takes parameter arrays";
    insert.ExecuteRows(bound.bytes, bound.cells);

    // HEX compares text and bytes exactly, and the IS NULL columns tell NULL apart from empty.
    const std::string columns = "id, big, d, f, n, day, at, t, HEX(t), HEX(b), b IS NULL, t IS NULL";
    EXPECT_EQ(mysql.Query("SELECT " + columns + " FROM as_arrays ORDER BY id"),
              mysql.Query("SELECT " + columns + " FROM as_text ORDER BY id"));
    // The text protocol prints doubles rounded; compared here bit for bit.
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM as_text a JOIN as_arrays b ON a.id = b.id AND a.d <=> b.d AND a.f <=> "
                          "b.f AND a.n <=> b.n AND a.at <=> b.at AND a.b <=> b.b AND BINARY a.t <=> BINARY b.t"),
              (Rows{{"3"}}));
    EXPECT_EQ(mysql.Query("SELECT t = '', b = '' FROM as_arrays WHERE id = -2"), (Rows{{"1", "1"}}))
        << "empty values stay empty, not NULL";
}

TEST_F(MySqlArrays, ARefusedRowFailsTheWholeExecuteAndTheCommandStillRunsSingleRows)
{
    const std::vector<Field> fields = {SourceField("id", adInteger), SourceField("word", adVarChar)};
    const MySqlTablePlan plan("words", fields);
    // The table is made by hand with VARCHAR(3), so the 12-character second row is too long while
    // "one" and "six" fit.
    connection.Execute("CREATE TABLE words (id INT, word VARCHAR(3)) ENGINE=InnoDB");
    BoundRows bound;
    bound.Add(plan, {Variant::Integer(1), Variant::Text("one")});
    bound.Add(plan, {Variant::Integer(2), Variant::Text("two too long")});
    bound.Add(plan, {Variant::Integer(3), Variant::Text("six")});
    Command insert(connection, plan.ParameterisedInsertText());

    // Inside a transaction, the check that no rows remain after the failed execute also covers
    // rows the server had already taken.
    connection.BeginTrans();
    try {
        insert.ExecuteRows(bound.bytes, bound.cells);
        ADD_FAILURE() << "a value too long for its column was taken";
    } catch (const DataAccessError& refusal) {
        EXPECT_NE(refusal.Description().find("Data too long"), std::string::npos) << refusal.Description();
        // The refusal leaves the connection usable, so the same command and transaction can carry
        // on below.
        EXPECT_FALSE(refusal.ConnectionUnusable());
    }
    // The copy undoes a refused group to its savepoint and sends its rows again one
    // by one: a row the execute had already written would arrive twice.
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM words"), (Rows{{"0"}}));
    // The command that failed as an array execute is reused to bind and run a single row.
    insert.SetParameter(0, Variant::Integer(4));
    insert.SetParameter(1, Variant::Text("ten"));
    insert.Execute();
    connection.CommitTrans();
    EXPECT_EQ(mysql.Query("SELECT id, word FROM words"), (Rows{{"4", "ten"}}));

    BoundRows mixed;
    mixed.Add(plan, {Variant::Integer(5), Variant::Text("abc")});
    // Row 6 binds bytes where row 5 bound text for the same parameter.
    mixed.Add(plan, {Variant::Integer(6), Variant::Binary("xyz")});
    EXPECT_THROW(insert.ExecuteRows(mixed.bytes, mixed.cells), std::invalid_argument)
        << "one parameter carries text or bytes in one execute, not both";
    // Two rows of two columns give four cells, so taking three leaves the last row one value
    // short.
    EXPECT_THROW(insert.ExecuteRows(mixed.bytes, std::span(mixed.cells).first(3)), std::invalid_argument)
        << "a row cut short";
}
