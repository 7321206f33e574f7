#pragma once

// The data-access layer: connections, row sets and prepared commands over the MySQL
// client library (libmariadb) and the Firebird client (libfbclient). The connection
// string chooses the engine. Every failure throws DataAccessError with the engine's
// own message; no member of this layer ever shows anything to the user.

#include "connections/access/DataTypes.h"
#include "connections/access/Variant.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bramblecast {

enum CursorLocationEnum : int { adUseServer = 2, adUseClient = 3 };
enum CursorTypeEnum : int { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockTypeEnum : int { adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3 };
enum SchemaEnum : int { adSchemaTables = 20 };

enum class Engine { None, MySQL, Firebird };

// The one failure type of the layer. The description is the engine's or client
// library's own message (for Firebird every line of the status vector).
class DataAccessError : public std::runtime_error {
public:
    explicit DataAccessError(const std::string& description, int nativeCode = 0, bool connectionUnusable = false)
        : std::runtime_error(description), nativeCode_(nativeCode), connectionUnusable_(connectionUnusable) {}
    std::string Description() const { return what(); }
    int NativeCode() const { return nativeCode_; }
    // The failure is not the statement's own but the connection's or the database's
    // as a whole: the connection was lost or killed, or the database cannot write at
    // all (disk full, I/O error, read-only). Every later statement on the connection
    // would fail the same way.
    bool ConnectionUnusable() const { return connectionUnusable_; }

private:
    int nativeCode_;
    bool connectionUnusable_;
};

// One column of a row set: its layout and the value of the current row.
struct Field {
    std::string Name;
    int Type = adEmpty;
    // Maximum length in bytes of a character or binary column, as the client
    // library reports it; storage size of a number or date.
    std::int64_t DefinedSize = 0;
    // Declared length in characters of a text column (a utf8mb4 VARCHAR(20) reports
    // 20 here and 80 as DefinedSize); 0 for other columns.
    std::int64_t DefinedCharacters = 0;
    int Precision = 0;
    int NumericScale = 0;
    // A Firebird ARRAY column, whose values come as JSON text (type adLongVarChar).
    bool IsArray = false;
    Variant Value;
};

namespace detail {
class Session;
class Cursor;
class Statement;
}  // namespace detail

class Connection;

class RecordSet {
public:
    RecordSet();
    ~RecordSet();
    RecordSet(RecordSet&&) noexcept;
    RecordSet& operator=(RecordSet&&) noexcept;

    // Opens `source` (a SELECT or a table's SELECT * FROM) on the connection. The
    // record count is exact before the first row: it is counted and the rows are read
    // inside one consistent snapshot, and the rows stream from the engine, so a table
    // larger than memory can be read. The cursor and lock types are accepted for
    // compatibility; reading is always forward only.
    void Open(const std::string& source, Connection& connection,
              int cursorType = adOpenForwardOnly, int lockType = adLockReadOnly);

    bool IsOpen() const;
    int FieldCount() const;
    const Field& Fields(int index) const;
    const Field& Fields(std::string_view name) const;
    std::int64_t RecordCount() const;
    // How many MySQL zero dates (0000-00-00) the rows read so far held; each was read
    // as null.
    std::int64_t ZeroDatesReadAsNull() const;
    // End of the rows. Named after the row set property; EOF itself is a C macro.
    bool Eof() const;
    void MoveNext();
    void Close();

private:
    friend class Connection;
    explicit RecordSet(std::unique_ptr<detail::Cursor> cursor);
    void Adopt(std::unique_ptr<detail::Cursor> cursor);

    std::unique_ptr<detail::Cursor> cursor_;
    bool eof_ = true;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Accepted before Open. The cursor location is only kept: it does not change how
    // rows are read (row sets always count exactly and stream), and no engine is told
    // of it. The time-outs are in seconds and are applied where the client library
    // has an equivalent (0 means no limit).
    int CursorLocation = adUseServer;
    int CommandTimeout = 30;
    int ConnectionTimeout = 15;

    void Open(const std::string& connectionString);
    // Opens this (closed) connection to the database `other` was opened to, with the
    // same login and time-outs: another session beside it, with transactions of its
    // own.
    void OpenLike(const Connection& other);
    bool IsOpen() const;
    Engine EngineKind() const;

    // Runs one statement at once. Outside BeginTrans it is committed on its own.
    // A statement that yields rows ("SHOW TABLES;") returns them in an open row set
    // whose rows are held in memory; any other statement returns a closed row set.
    RecordSet Execute(const std::string& statement);

    // Runs one statement that yields no rows in the background: MySQL sends it and
    // returns at once, so the caller can prepare the next statement while the server
    // works. FinishExecute waits for it and throws what Execute would have thrown.
    // Only one runs at a time; every other call on the connection first waits for it,
    // and throws its failure instead of doing its own work, except RollbackTrans and
    // Close, which drop its result. Firebird runs the statement at once, so there
    // StartExecute throws the failure itself.
    void StartExecute(const std::string& statement);
    void FinishExecute();

    // adSchemaTables: one row per table, view and system table, column "TABLE_NAME"
    // holding the bare name.
    RecordSet OpenSchema(int schema);

    // An explicit transaction for the following Execute and Command calls.
    void BeginTrans();
    // An explicit read-only transaction in which every statement and row set sees the
    // database as it was when it began, so that queries about a table and its rows
    // read afterwards agree. Ended by CommitTrans or RollbackTrans.
    void BeginSnapshot();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;

    // Closes open row sets and commands first; closing twice is harmless.
    void Close();
    // After a failure of the connection as a whole: the rollback and close that follow
    // end at once instead of waiting on a server that has let go of it (one that ended
    // the attachment can leave the client waiting for an answer without end).
    void Abandon();

private:
    friend class RecordSet;
    friend class Command;
    detail::Session& session();

    std::unique_ptr<detail::Session> session_;
    std::string connectionString_;
};

// A prepared statement with positional parameters ("?"), executed many times.
class Command {
public:
    Command(Connection& connection, const std::string& statement);
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    int ParameterCount() const;
    // Converts the value to the parameter's type; a value that does not fit throws.
    void SetParameter(int index, const Variant& value);
    // Runs the statement with the parameters set; inside BeginTrans when one is open.
    void Execute();

private:
    std::unique_ptr<detail::Statement> statement_;

public:
    // Many rows in one execute, where the server takes it (MariaDB 10.2 and later; not
    // MySQL, not Firebird). One round trip and one statement for all of them: the
    // server takes every row or, refusing one, none.
    bool TakesRowArrays() const;

    // How a value of ExecuteRows travels: NULL; text, which the server converts to the
    // column's type as it would the same text quoted in a statement; or bytes, taken
    // as they are, as a hex literal's would be.
    enum class CellForm : std::uint8_t { Null, Text, Bytes };
    struct Cell {
        std::size_t offset = 0;
        std::size_t length = 0;
        CellForm form = CellForm::Null;
    };
    // Runs the statement once for each row: ParameterCount() cells a row, row after
    // row, each cell's content at its offset in `bytes`. The values of one parameter
    // are all of one form or NULL; a mix throws std::invalid_argument.
    void ExecuteRows(std::string_view bytes, std::span<const Cell> cells);
};

// An explicit transaction on the connection, from construction on. What is not
// committed when it goes out of scope, an exception leaving it included, is rolled
// back.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit();
    // Commits what is done and goes on in a new transaction.
    void CommitAndContinue();

private:
    Connection& connection_;
};

// The fields of a row set, layout and current values, copied (as a table plan takes
// them).
std::vector<Field> FieldsOf(const RecordSet& rows);

// Every row a statement gives, each as its values in column order; none for a
// statement that gives no rows.
std::vector<std::vector<Variant>> QueryRows(Connection& connection, const std::string& statement);

// Creates an empty Firebird database file (dialect 3, no default character set).
void CreateFirebirdDatabase(const std::string& path, const std::string& user = "SYSDBA",
                            const std::string& password = "");

// Ends the database engines' own background work before the program exits. No
// connection may be used after it.
void ShutDownDatabaseEngines();

}  // namespace bramblecast
