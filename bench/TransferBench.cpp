// The transfer benchmark's worker; scripts/benchmark drives it, one process per step,
// so that each copy's peak memory is its own process's.
//
//   bramblecast_transfer_bench source HOST PORT DATABASE TABLE ROWS [narrow|wide]
//       (re)creates DATABASE with TABLE of ROWS generated rows: six columns, or twenty
//       with two texts of about 1 KB each
//   bramblecast_transfer_bench copy to-firebird HOST PORT DATABASE TABLE FIREBIRD-FILE
//       creates FIREBIRD-FILE and copies TABLE into it with the main window's
//       "Send Table/s To Firebird", offscreen
//   bramblecast_transfer_bench copy to-mysql HOST PORT DATABASE TABLE FIREBIRD-FILE
//       (re)creates DATABASE and copies TABLE from FIREBIRD-FILE into it with
//       "Send Table/s To MySQL"
//   bramblecast_transfer_bench limit to-firebird HOST PORT DATABASE TABLE FIREBIRD-FILE
//       the same rows into a new file in one transaction, with a prepared INSERT per row
//       (old_seconds) and with EXECUTE BLOCKs of as many rows as the copy groups;
//       seconds is the better of the two, method says which
//   bramblecast_transfer_bench limit to-mysql HOST PORT DATABASE TABLE FIREBIRD-FILE
//       the rows of FIREBIRD-FILE's TABLE into a new DATABASE in one transaction, as
//       INSERTs of 1000 rows and, where the server takes it, as a prepared INSERT
//       executed with 1000 rows bound at a time
//
// FIREBIRD-FILE may name a database on a Firebird server of this machine,
// HOST/PORT:/path/file.fdb; its SYSDBA password then follows as one more argument
// (without it, the embedded engine's masterkey, which it never checks).
//
// A copy prints "rows=N seconds=S peak_rss_mb=M baseline_rss_mb=B"; a limit prints
// "rows=N seconds=S old_seconds=O method=NAME": S for the fastest method measured,
// which NAME says, O for the one the benchmark measured before it. Only the engine
// calls are timed for a limit: reading the rows and building the statements are left
// out, so it is what the target takes at most.
#include "connections/access/DataAccess.h"
#include "app/shell/Dialogs.h"
#include "transfer/FirebirdRowWriter.h"
#include "transfer/FirebirdTablePlan.h"
#include "catalogue/Form2.h"
#include "transfer/MySqlTablePlan.h"
#include "connections/access/Opening.h"
#include "connections/access/SqlText.h"
#include "catalogue/TableList.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace bramblecast;

namespace {

using Clock = std::chrono::steady_clock;

struct Arguments {
    std::string host;
    std::string port;
    std::string database;
    std::string table;
    std::string firebirdFile;
    std::string firebirdPassword = "masterkey";
};

LoginDetails Login(const Arguments& args)
{
    LoginDetails login;
    login.myServer = args.host;
    login.myPort = args.port;
    login.myUser = "root";
    login.myDatabase = args.database;
    login.fireBirdDatabase = args.firebirdFile;
    login.fireBirdUser = "SYSDBA";
    login.fireBirdPassword = args.firebirdPassword;
    return login;
}

void OpenMySql(Connection& connection, const Arguments& args, bool withDatabase = true)
{
    LoginDetails login = Login(args);
    if (!withDatabase)
        login.myDatabase.clear();
    connection.CommandTimeout = 5000;
    connection.Open(MySQLConnectionString(login));
}

void OpenFirebird(Connection& connection, const Arguments& args)
{
    connection.CommandTimeout = 5000;
    connection.Open(FirebirdConnectionString(Login(args)));
}

void RecreateMySqlDatabase(const Arguments& args)
{
    Connection server;
    OpenMySql(server, args, false);
    server.Execute("DROP DATABASE IF EXISTS " + QuoteMySqlName(args.database));
    server.Execute("CREATE DATABASE " + QuoteMySqlName(args.database));
}

// The file behind a database name: the name itself, or the path after "host:" or
// "host/port:" for a server on this machine.
std::string LocalFile(const std::string& database)
{
    if (database.empty() || database.front() == '/')
        return database;
    const std::size_t colon = database.find(':');
    return colon == std::string::npos ? database : database.substr(colon + 1);
}

void RecreateFirebirdFile(const Arguments& args)
{
    // A server closes a file once its last attachment has gone, so the file of an
    // earlier run is removed as a local one is.
    std::filesystem::remove(LocalFile(args.firebirdFile));
    CreateFirebirdDatabase(args.firebirdFile, "SYSDBA", args.firebirdPassword);
}

std::int64_t CountRows(Connection& connection, const std::string& quotedTable)
{
    RecordSet rows = connection.Execute("SELECT COUNT(*) FROM " + quotedTable);
    const Variant& value = rows.Fields(0).Value;
    return value.kind() == Variant::Kind::Unsigned ? static_cast<std::int64_t>(value.AsUnsigned()) : value.AsInteger();
}

double MegaBytes(long kibibytes) { return kibibytes / 1024.0; }

long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long CurrentRssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// The generated rows: an INT key, a VARCHAR(40), a DOUBLE, a DATE, a DECIMAL(10,2) and a
// text of about 100 bytes, with a quote now and then and a few NULLs.
void AppendSourceRow(std::string& out, std::int64_t i)
{
    char text[400];
    // A date from 1950-01-01 on, by the civil-from-days rule (days counted from 0000-03-01).
    const std::int64_t days = i % 25000 - 7305 + 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned dayOfMonth = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2);

    const bool quoted = i % 50 == 7;
    std::snprintf(text, sizeof text, "(%lld,'%s %lld',%.17g,'%04lld-%02u-%02u',", static_cast<long long>(i + 1),
                  quoted ? "O''Brien" : "Customer", static_cast<long long>(i * 7919 % 1000003),
                  static_cast<double>(i) / 7.0 + 0.1, static_cast<long long>(year), month, dayOfMonth);
    out += text;
    if (i % 97 == 3)
        out += "NULL,";
    else {
        std::snprintf(text, sizeof text, "%lld.%02lld,", static_cast<long long>(i * 37 % 99999999),
                      static_cast<long long>(i % 100));
        out += text;
    }
    if (i % 101 == 5)
        out += "NULL)";
    else {
        std::snprintf(text, sizeof text,
                      "'Row %lld: the quick brown fox jumps over the lazy dog, rests by the river and "
                      "goes home at %02lld:%02lld.')",
                      static_cast<long long>(i), static_cast<long long>(i / 60 % 24), static_cast<long long>(i % 60));
        out += text;
    }
}

// About 1 KB of words, different for each row and seed, with a quote and a backslash
// now and then.
void AppendLongText(std::string& out, std::int64_t i, unsigned seed)
{
    static constexpr const char* kWords[] = {"order", "shipped", "invoice", "customer", "paid", "late", "O''Neil",
                                             "warehouse", "C:\\\\orders", "returned", "parcel", "address"};
    std::uint64_t state = static_cast<std::uint64_t>(i) * 6364136223846793005ULL + seed * 1442695040888963407ULL + 1;
    const std::size_t length = 900 + static_cast<std::size_t>(i * 37 % 250);
    out += '\'';
    for (std::size_t written = 0; written < length;) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const char* word = kWords[(state >> 33) % std::size(kWords)];
        out += word;
        out += ' ';
        written += std::strlen(word) + 1;
    }
    out += '\'';
}

// The wide rows, as users' tables look: 20 columns with a key, integers of three sizes,
// decimals, date-times, two short and two long texts, a nullable DOUBLE.
void AppendWideRow(std::string& out, std::int64_t i)
{
    char text[600];
    const long long n = i;
    std::snprintf(text, sizeof text,
                  "(%lld,%lld,%lld,%lld,%lld,%lld,%lld.%02lld,%lld.%04lld,'%04lld-%02lld-%02lld %02lld:%02lld:%02lld',"
                  "'%04lld-%02lld-%02lld %02lld:%02lld:%02lld',%lld,'Customer %lld','%s %lld, %lld Long Street, "
                  "Town %lld',",
                  n + 1, n % 1000, n * 7919 % 100000, n * 104729 % 2000000000LL, n % 7, n * 37 % 10000000,
                  n * 13 % 10000000, n % 100, n * 31 % 1000000, n % 10000, 1990 + n % 30, n % 12 + 1, n % 28 + 1,
                  n % 24, n % 60, n * 7 % 60, 2000 + n % 25, n * 5 % 12 + 1, n * 3 % 28 + 1, n * 11 % 24, n * 13 % 60,
                  n % 60, n % 2, n * 7919 % 1000003, n % 50 == 7 ? "O''Brien" : "Unit", n % 300, n * 17 % 9000,
                  n % 500);
    out += text;
    AppendLongText(out, i, 1);
    out += ',';
    AppendLongText(out, i, 2);
    if (i % 9 == 4)
        out += ",NULL";
    else {
        std::snprintf(text, sizeof text, ",%.17g", static_cast<double>(i) / 3.0 - 1e5);
        out += text;
    }
    std::snprintf(text, sizeof text, ",%lld,%lld,%lld,%lld)", n * 3, n % 1000 - 500, n * 101 % 65536, n % 3);
    out += text;
}

int MakeSource(const Arguments& args, std::int64_t rows, const std::string& shape)
{
    const bool wide = shape == "wide";
    RecreateMySqlDatabase(args);
    Connection mysql;
    OpenMySql(mysql, args);
    if (wide)
        mysql.Execute("CREATE TABLE " + QuoteMySqlName(args.table)
                      + " (id INT NOT NULL PRIMARY KEY, status SMALLINT, region INT, account BIGINT, weekday "
                        "SMALLINT, stock INT, price DECIMAL(12,2), rate DECIMAL(10,4), created DATETIME, changed "
                        "DATETIME, active SMALLINT, name VARCHAR(40), address VARCHAR(100), description TEXT, "
                        "history TEXT, score DOUBLE, counter BIGINT, delta INT, code INT, kind SMALLINT) "
                        "ENGINE=InnoDB");
    else
        mysql.Execute("CREATE TABLE " + QuoteMySqlName(args.table)
                      + " (id INT NOT NULL PRIMARY KEY, name VARCHAR(40), amount DOUBLE, born DATE, price "
                        "DECIMAL(10,2), note TEXT) ENGINE=InnoDB");
    mysql.BeginTrans();
    std::string statement;
    const std::int64_t perStatement = wide ? 200 : 1000;
    for (std::int64_t first = 0; first < rows; first += perStatement) {
        statement = "INSERT INTO " + QuoteMySqlName(args.table) + " VALUES";
        for (std::int64_t i = first; i < std::min(rows, first + perStatement); ++i) {
            if (i > first)
                statement += ',';
            wide ? AppendWideRow(statement, i) : AppendSourceRow(statement, i);
        }
        mysql.Execute(statement);
    }
    mysql.CommitTrans();
    std::printf("rows=%lld\n", static_cast<long long>(CountRows(mysql, QuoteMySqlName(args.table))));
    return 0;
}

// Answers the window's boxes for an unattended run and keeps count of the error
// reports, which a clean copy never shows.
class BenchDialogs : public Dialogs {
public:
    void ShowMessage(const QString& text) override { Report("message", text); }
    void ShowError(const QString& text) override { Report("error", text); }
    QuestionAnswer AskYesNo(const QString& text, const QString&) override
    {
        Report("question", text);
        return QuestionAnswer::Yes;
    }
    QString InputBox(const QString& prompt, const QString&) override
    {
        Report("input", prompt);
        return {};
    }
    QString ChooseFileToOpen(const CommonDialog&) override { return {}; }

    int boxes = 0;

private:
    void Report(const char* kind, const QString& text)
    {
        if (++boxes <= 5)
            std::fprintf(stderr, "%s box: %s\n", kind, qPrintable(DisplayText(text).left(600)));
    }
};

// The send command on one table, into a new target, or with `overwrite` over the table
// of that name the target already holds (the overwrite question answered Yes).
int Copy(int argc, char** argv, const std::string& direction, const Arguments& args, bool overwrite)
{
    const bool toFirebird = direction == "to-firebird";
    if (!overwrite && toFirebird)
        RecreateFirebirdFile(args);
    else if (!overwrite)
        RecreateMySqlDatabase(args);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchDialogs dialogs;
    Form2 window(dialogs, [&] { return Login(args); });
    window.show();
    QApplication::processEvents();

    TableList& source = toFirebird ? *window.List1 : *window.List2;
    AddTableName(source, QString::fromStdString(args.table));
    source.setCurrentRow(0);
    source.item(0)->setSelected(true);
    if (overwrite)
        AddTableName(toFirebird ? *window.List2 : *window.List1, QString::fromStdString(args.table));
    QPushButton& send = toFirebird ? *window.PushButton3 : *window.PushButton4;

    // The program tests both connections at start-up, before any command can run; the
    // first Firebird attachment of a process also loads the engine.
    if (OpenMySQLConnection(Login(args)) != kSuccess || OpenFireBirdConnection(Login(args)) != kSuccess) {
        std::fprintf(stderr, "the connections do not open\n");
        return 1;
    }

    const long baseline = CurrentRssKiB();
    const auto start = Clock::now();
    send.click();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long peak = PeakRssKiB();

    Connection target;
    if (toFirebird)
        OpenFirebird(target, args);
    else
        OpenMySql(target, args);
    const std::int64_t copied
        = CountRows(target, toFirebird ? QuoteFirebirdName(args.table) : QuoteMySqlName(args.table));
    std::printf("rows=%lld seconds=%.3f peak_rss_mb=%.1f baseline_rss_mb=%.1f\n", static_cast<long long>(copied),
                seconds, MegaBytes(peak), MegaBytes(baseline));
    if (dialogs.boxes > (overwrite ? 1 : 0)) {
        std::fprintf(stderr, "the copy showed %d boxes\n", dialogs.boxes);
        return 1;
    }
    return 0;
}

// The seconds the engine takes for the rows of the MySQL table in a new Firebird file,
// `rowsPerGroup` rows an EXECUTE BLOCK (1: a prepared INSERT per row), in one
// transaction.
double TimeFirebirdInserts(const Arguments& args, int rowsPerGroup, std::int64_t& count)
{
    RecreateFirebirdFile(args);
    Connection mysql;
    OpenMySql(mysql, args);
    Connection firebird;
    OpenFirebird(firebird, args);

    RecordSet rows;
    rows.Open("SELECT * FROM " + QuoteMySqlName(args.table), mysql);
    FirebirdTablePlan plan(args.table, FieldsOf(rows));
    firebird.Execute(plan.CreateTableText());

    Clock::duration engine{};
    auto timed = [&](auto&& call) {
        const auto start = Clock::now();
        call();
        engine += Clock::now() - start;
    };
    const int columns = rows.FieldCount();
    count = 0;
    firebird.BeginTrans();
    Command insert(firebird, plan.ParameterisedInsertText());
    std::unique_ptr<Command> group;
    if (rowsPerGroup > 1)
        group = std::make_unique<Command>(firebird, plan.ExecuteBlockInsertText(rowsPerGroup));
    const std::int64_t total = rows.RecordCount();
    for (; !rows.Eof(); rows.MoveNext(), ++count) {
        if (group && total - count >= rowsPerGroup) {
            const int first = static_cast<int>(count % rowsPerGroup) * columns;
            for (int i = 0; i < columns; ++i)
                group->SetParameter(first + i, rows.Fields(i).Value);
            if ((count + 1) % rowsPerGroup == 0)
                timed([&] { group->Execute(); });
            continue;
        }
        for (int i = 0; i < columns; ++i)
            insert.SetParameter(i, rows.Fields(i).Value);
        timed([&] { insert.Execute(); });
    }
    timed([&] { firebird.CommitTrans(); });
    return std::chrono::duration<double>(engine).count();
}

// The better of a prepared INSERT per row and EXECUTE BLOCKs of as many rows as the
// copy puts in one, each into a new file.
int LimitToFirebird(const Arguments& args)
{
    std::int64_t count = 0;
    const double perRow = TimeFirebirdInserts(args, 1, count);
    int rowsPerGroup = 1;
    {
        Connection mysql;
        OpenMySql(mysql, args);
        RecordSet rows;
        rows.Open("SELECT * FROM " + QuoteMySqlName(args.table) + " LIMIT 1", mysql);
        rowsPerGroup = FirebirdRowsPerGroup(FirebirdTablePlan(args.table, FieldsOf(rows)), kFirebirdRowsPerGroup);
    }
    double best = perRow;
    std::string method = "prepared-insert";
    if (rowsPerGroup > 1) {
        std::int64_t grouped = 0;
        const double seconds = TimeFirebirdInserts(args, rowsPerGroup, grouped);
        if (grouped != count)
            throw DataAccessError("the grouped inserts wrote " + std::to_string(grouped) + " of "
                                  + std::to_string(count) + " rows");
        if (seconds < best) {
            best = seconds;
            method = "execute-block-" + std::to_string(rowsPerGroup);
        }
    }
    std::printf("rows=%lld seconds=%.3f old_seconds=%.3f method=%s\n", static_cast<long long>(count), best, perRow,
                method.c_str());
    return 0;
}

// The rows of FIREBIRD-FILE's TABLE into a new table of DATABASE in one transaction
// with `method`, timing only the engine calls.
using MySqlLimitMethod = std::function<void(RecordSet& rows, Connection& mysql, const MySqlTablePlan& plan,
                                            const std::function<void(const std::function<void()>&)>& timed)>;

double MySqlLimitSeconds(const Arguments& args, std::int64_t& count, const MySqlLimitMethod& method)
{
    Connection firebird;
    OpenFirebird(firebird, args);
    Connection mysql;
    OpenMySql(mysql, args);
    mysql.Execute("DROP TABLE IF EXISTS " + QuoteMySqlName(args.table));

    RecordSet rows;
    rows.Open("SELECT * FROM " + QuoteFirebirdName(args.table), firebird);
    MySqlTablePlan plan(args.table, FieldsOf(rows));
    mysql.Execute(plan.CreateTableText());

    Clock::duration engine{};
    auto timed = [&](const std::function<void()>& call) {
        const auto start = Clock::now();
        call();
        engine += Clock::now() - start;
    };
    timed([&] { mysql.BeginTrans(); });
    method(rows, mysql, plan, timed);
    timed([&] { mysql.CommitTrans(); });
    count = CountRows(mysql, QuoteMySqlName(args.table));
    return std::chrono::duration<double>(engine).count();
}

// Today's way and the best the server takes, in the same run: multi-row INSERTs of
// 1000 rows, and where the server takes parameter arrays, a prepared INSERT executed
// with 1000 rows bound at a time.
int LimitToMySql(const Arguments& args)
{
    RecreateMySqlDatabase(args);
    std::int64_t count = 0;
    const double oldSeconds = MySqlLimitSeconds(args, count, [](RecordSet& rows, Connection& mysql,
                                                                 const MySqlTablePlan& plan, const auto& timed) {
        auto valueAt = [&](std::size_t column) -> const Variant& {
            return rows.Fields(static_cast<int>(column)).Value;
        };
        std::string statement;
        while (!rows.Eof()) {
            statement = plan.InsertHead();
            for (int inGroup = 0; inGroup < 1000 && !rows.Eof(); ++inGroup, rows.MoveNext()) {
                if (inGroup > 0)
                    statement += ',';
                plan.AppendRowValues(statement, valueAt);
            }
            timed([&] { mysql.Execute(statement); });
        }
    });

    bool arrays = false;
    std::int64_t arrayCount = 0;
    const double arraySeconds = MySqlLimitSeconds(args, arrayCount, [&](RecordSet& rows, Connection& mysql,
                                                                        const MySqlTablePlan& plan, const auto& timed) {
        Command insert(mysql, plan.ParameterisedInsertText());
        arrays = insert.TakesRowArrays();
        if (!arrays)
            return;
        std::string bytes;
        std::vector<Command::Cell> cells;
        while (!rows.Eof()) {
            bytes.clear();
            cells.clear();
            for (int inGroup = 0; inGroup < 1000 && !rows.Eof(); ++inGroup, rows.MoveNext())
                for (std::size_t column = 0; column < plan.Columns().size(); ++column) {
                    const std::size_t offset = bytes.size();
                    const Command::CellForm form
                        = plan.AppendBoundValue(bytes, column, rows.Fields(static_cast<int>(column)).Value);
                    cells.push_back({offset, bytes.size() - offset, form});
                }
            timed([&] { insert.ExecuteRows(bytes, cells); });
        }
    });
    if (arrays && arrayCount != count) {
        std::fprintf(stderr, "the array-bound INSERT wrote %lld rows, the multi-row INSERT %lld\n",
                     static_cast<long long>(arrayCount), static_cast<long long>(count));
        return 1;
    }
    std::printf("rows=%lld seconds=%.3f old_seconds=%.3f method=%s\n", static_cast<long long>(count),
                arrays ? arraySeconds : oldSeconds, oldSeconds,
                arrays ? "array-binding-1000" : "multi-row-insert-1000");
    return 0;
}

int Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s source HOST PORT DATABASE TABLE ROWS [narrow|wide]\n"
                 "       %s copy|overwrite|limit to-firebird|to-mysql HOST PORT DATABASE TABLE FIREBIRD-FILE "
                 "[FIREBIRD-PASSWORD]\n",
                 program, program);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage(argv[0]);
    const std::string mode = argv[1];
    try {
        if (mode == "source" && (argc == 7 || argc == 8)) {
            const std::string shape = argc == 8 ? argv[7] : "narrow";
            if (shape != "narrow" && shape != "wide")
                return Usage(argv[0]);
            return MakeSource({argv[2], argv[3], argv[4], argv[5], {}}, std::stoll(argv[6]), shape);
        }
        if ((mode == "copy" || mode == "overwrite" || mode == "limit") && (argc == 8 || argc == 9)) {
            const std::string direction = argv[2];
            Arguments args{argv[3], argv[4], argv[5], argv[6], argv[7]};
            if (argc == 9)
                args.firebirdPassword = argv[8];
            if (direction != "to-firebird" && direction != "to-mysql")
                return Usage(argv[0]);
            if (mode == "copy" || mode == "overwrite")
                return Copy(argc, argv, direction, args, mode == "overwrite");
            return direction == "to-firebird" ? LimitToFirebird(args) : LimitToMySql(args);
        }
        return Usage(argv[0]);
    } catch (const DataAccessError& error) {
        std::fprintf(stderr, "%s\n", error.Description().c_str());
        return 1;
    }
}
