#pragma once

// A MySQL table with one column of every MySQL type and rows at the extremes, what
// each value must be in Firebird after "Send Table/s To Firebird", and what it must be
// after it has come back to MySQL through "Send Table/s To MySQL".

#include "tests/support/FirebirdProbe.h"
#include "tests/support/TestDatabases.h"

#include <optional>
#include <string>
#include <vector>

namespace bramblecast::test {

// Rows of the corpus by id. Each row holds what its name says in every column; the
// last two hold NULL everywhere but in the one column whose value Firebird's natural
// type cannot hold, which makes that column a wider one.
enum CorpusRow : int {
    kLargest = 1,
    kMostNegative,
    kAwkward,        // quotes, backslashes, text that looks like dates, every digit
    kEmpty,          // empty texts and bytes, zeros, zero dates
    kNull,
    kSmallest,       // the smallest magnitudes
    kBeyondBigInt,   // BIGINT UNSIGNED maximum
    kBeyondADay,     // a TIME of more than 24 hours
};
inline constexpr int kCorpusRows = 8;

struct CorpusCell {
    CorpusRow row;
    std::string mysqlLiteral;                // as written in the INSERT that fills the table
    std::optional<std::string> inFirebird;   // as FirebirdProbe reads it back
};

struct CorpusColumn {
    std::string name;
    std::string mysqlType;
    std::string firebirdType;   // as FirebirdColumns() writes it
    std::string returnedType;   // the MySQL column type after the round trip
    // Compares the original value o.`name` with the returned b.`name`, exactly (true
    // when equal or both NULL).
    std::string sameValue;
    // Why the returned value differs from the original, where an engine cannot hold it
    // as it was; empty when it comes back identical.
    std::string engineLimit;
    std::vector<CorpusCell> cells;   // rows not named hold NULL
};

std::vector<CorpusColumn> MySqlCorpus();

// Creates the corpus table and fills it.
void CreateMySqlCorpus(ScratchMySqlDatabase& mysql, const std::string& table);

// The value of a corpus cell in Firebird; NULL for the rows the column leaves out.
std::optional<std::string> InFirebird(const CorpusColumn& column, int row);

// The column's sameValue condition with its quoted name in place of {c}, for a query
// that joins the original as o with the returned table as b.
std::string SameValueCondition(const CorpusColumn& column);

// A copy of the corpus table `table`, named `original`, for comparing with what comes
// back after a round trip.
void KeepOriginalOfMySqlCorpus(ScratchMySqlDatabase& mysql, const std::string& table);

// The corpus table `table` as "Send Table/s To Firebird" must have made it in the
// database `probe` reads: its columns, and every value of every row.
void ExpectMySqlCorpusInFirebird(FirebirdProbe& probe, const std::string& table);

// The corpus table `table` after it has come back to MySQL: its columns, every row,
// and every value the same as in `original` under its column's sameValue condition.
void ExpectMySqlCorpusCameBack(ScratchMySqlDatabase& mysql, const std::string& table);

}  // namespace bramblecast::test
