/*
 * Prepares a MySQL or MariaDB statement with positional parameters on a shared MySqlLink and runs
 * it, throwing away any rows it returns. setParameter only stores Variants. execute then binds
 * each stored value through a ParameterBuffer and a MYSQL_BIND and executes. executeRows sends
 * many rows in one execute through MariaDB's array binding, and only when the server reported that
 * it supports it. Every use of the wire first calls link_->acquire(), which reads any background
 * result and buffers any active row stream. close passes the handle to the link, which can put off
 * closing it, whereas disconnected frees it at once.
 */
#include "connections/access/MySqlParameters.h"

#include "connections/access/MySqlValues.h"

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace bramblecast::detail {

namespace {

// Storage for one parameter value in the form the binary protocol sends it.
struct ParameterBuffer {
    // Only one member is in use at a time; bind.buffer points at the member that matches the
    // chosen buffer_type.
    union {
        std::int64_t i64;
        float f;
        double d;
        signed char boolean;
    } number{};
    MYSQL_TIME time{};
    // For text, decimal and binary values the library reads the length through bind.length, which
    // points here.
    unsigned long length = 0;
};

// The private LinkedObject base registers the command with the link, so a disconnect reaches
// disconnected().
class MySqlCommand final : public Statement, private LinkedObject {
public:
    MySqlCommand(std::shared_ptr<MySqlLink> link, std::string_view text) : LinkedObject(std::move(link))
    {
        // acquire throws if the link is closed and leaves the wire free for the prepare.
        MYSQL* mysql = link_->acquire();
        stmt_ = mysql_stmt_init(mysql);
        if (!stmt_)
            ThrowConnectionError(mysql);
        if (mysql_stmt_prepare(stmt_, text.data(), static_cast<unsigned long>(text.size()))) {
            // The error is read from the handle before the handle is closed.
            DataAccessError error = StatementError(stmt_);
            mysql_stmt_close(stmt_);
            stmt_ = nullptr;
            throw error;
        }
        // values_, buffers_ and binds_ share one index per parameter and are never resized
        // afterwards, so the addresses stored in binds stay valid.
        const unsigned long count = mysql_stmt_param_count(stmt_);
        values_.resize(count);
        buffers_.resize(count);
        binds_.resize(count);
        // MySQL's servers do not take arrays of parameters; MariaDB's say so from 10.2 on.
        unsigned long capabilities = 0;
        unsigned long extended = 0;
        // Each query must succeed (return 0). The extended capabilities hold the upper 32 bits,
        // hence the shift. The version number is major*10000+minor*100+patch, so 10.2.0 gives
        // 100200.
        takesRowArrays_ = !mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities)
            && !mariadb_get_infov(mysql, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended)
            && !(capabilities & CLIENT_MYSQL) && (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32))
            && mysql_get_server_version(mysql) >= 100200;
    }

    // Closing goes through the link, so a handle is not closed while a stream or a background
    // statement still uses the wire.
    ~MySqlCommand() override { close(); }

    int parameterCount() const override { return static_cast<int>(values_.size()); }

    void setParameter(int index, const Variant& value) override
    {
        if (!stmt_)
            throw DataAccessError(kClosedObject);
        if (index < 0 || index >= static_cast<int>(values_.size()))
            throw DataAccessError("Parameter " + std::to_string(index) + " does not exist: the statement has "
                                  + std::to_string(values_.size()) + " parameters.");
        // The value is kept until execute; setting a parameter again replaces it.
        values_[index] = value;
    }

    void execute() override
    {
        if (!stmt_)
            throw DataAccessError(kClosedObject);
        // acquire comes before binding, so a failure from a statement sent in the background is
        // thrown first.
        link_->acquire();
        for (std::size_t i = 0; i < values_.size(); ++i) {
            // A parameter that was never set is an error; SQL NULL has to be given as a Null
            // Variant.
            if (!values_[i])
                throw DataAccessError("No value was given for parameter " + std::to_string(i) + ".");
            bindParameter(*values_[i], buffers_[i], binds_[i]);
        }
        // With no parameters, nothing is bound.
        if (!binds_.empty() && mysql_stmt_bind_param(stmt_, binds_.data()))
            ThrowStatementError(stmt_);
        run();
    }

    bool takesRowArrays() const override { return takesRowArrays_; }

    void executeRows(std::string_view bytes, std::span<const Command::Cell> cells) override
    {
        if (!stmt_)
            throw DataAccessError(kClosedObject);
        if (!takesRowArrays_)
            Statement::executeRows(bytes, cells);
        const std::size_t columns = binds_.size();
        // Cells are laid out row by row: 6 cells for 3 parameters make 2 rows, while 7 cells are
        // rejected.
        if (columns == 0 || cells.empty() || cells.size() % columns != 0)
            throw std::invalid_argument(std::to_string(cells.size()) + " values for rows of "
                                        + std::to_string(columns) + " parameters");
        const std::size_t rows = cells.size() / columns;
        link_->acquire();
        arrays_.resize(columns);
        for (std::size_t column = 0; column < columns; ++column) {
            ColumnArray& array = arrays_[column];
            array.pointers.assign(rows, nullptr);
            array.lengths.assign(rows, 0);
            // Every row starts as NULL with no pointer, and only non-null cells below change that.
            array.indicators.assign(rows, STMT_INDICATOR_NULL);
            Command::CellForm form = Command::CellForm::Null;
            for (std::size_t row = 0; row < rows; ++row) {
                const Command::Cell& cell = cells[row * columns + column];
                if (cell.form == Command::CellForm::Null)
                    continue;
                // A bind has one buffer_type for all rows, so across one column's non-null cells
                // text and bytes cannot be mixed; a column of only NULLs stays Null and is sent as
                // MYSQL_TYPE_STRING.
                if (form != Command::CellForm::Null && cell.form != form)
                    throw std::invalid_argument("Text and bytes for one parameter in one execute");
                form = cell.form;
                // Each cell must lie within `bytes`; the pointers below point into it, so it must
                // outlive run().
                if (cell.offset + cell.length > bytes.size())
                    throw std::invalid_argument("A value beyond the rows' bytes");
                // The library only reads from the buffers.
                array.pointers[row] = const_cast<char*>(bytes.data() + cell.offset);
                array.lengths[row] = static_cast<unsigned long>(cell.length);
                array.indicators[row] = STMT_INDICATOR_NONE;
            }
            MYSQL_BIND& bind = binds_[column];
            bind = MYSQL_BIND{};
            // Bytes sent as a BLOB parameter are of the binary character set, as a hex
            // literal's are; text takes the connection's, as a quoted literal's does.
            bind.buffer_type = form == Command::CellForm::Bytes ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
            // For array binding, buffer, length and indicator point at per-row arrays rather than
            // at one value.
            bind.buffer = array.pointers.data();
            bind.length = array.lengths.data();
            bind.u.indicator = array.indicators.data();
        }
        unsigned int size = static_cast<unsigned int>(rows);
        // The array size is set before binding, so the library reads the binds as arrays of `rows`
        // entries.
        if (mysql_stmt_attr_set(stmt_, STMT_ATTR_ARRAY_SIZE, &size) || mysql_stmt_bind_param(stmt_, binds_.data()))
            ThrowStatementError(stmt_);
        // On every exit, including a throw from run, the array size goes back to 0 so that a later
        // execute() binds a single row.
        struct SingleRowsAgain {
            MYSQL_STMT* stmt;
            ~SingleRowsAgain()
            {
                unsigned int none = 0;
                mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &none);
            }
        } singleRowsAgain{stmt_};
        run();
    }

    void close() override
    {
        // The exchange makes repeated calls harmless, and the link closes the handle later if the
        // wire is busy.
        if (MYSQL_STMT* stmt = std::exchange(stmt_, nullptr))
            link_->closeStatement(stmt);
    }

    void disconnected() noexcept override
    {
        // The connection is already closed, so closing the handle here only frees it.
        if (MYSQL_STMT* stmt = std::exchange(stmt_, nullptr))
            mysql_stmt_close(stmt);
    }

private:
    // Executes with the parameters bound and reads off the wire any rows it yields,
    // which are not wanted here.
    void run()
    {
        if (mysql_stmt_execute(stmt_))
            ThrowStatementError(stmt_);
        // Freeing the result discards any rows the statement produced.
        if (mysql_stmt_field_count(stmt_) > 0)
            mysql_stmt_free_result(stmt_);
        while (mysql_stmt_more_results(stmt_)) {
            // A positive result signals a failure; the loop reads every result so that the wire is
            // free for the next command.
            if (mysql_stmt_next_result(stmt_) > 0)
                ThrowStatementError(stmt_);
            if (mysql_stmt_field_count(stmt_) > 0)
                mysql_stmt_free_result(stmt_);
        }
    }

    static void bindParameter(const Variant& value, ParameterBuffer& buffer, MYSQL_BIND& bind)
    {
        bind = MYSQL_BIND{};
        switch (value.kind()) {
        case Variant::Kind::Null:
            bind.buffer_type = MYSQL_TYPE_NULL;
            return;
        case Variant::Kind::Integer:
        case Variant::Kind::Unsigned:
            // An unsigned value keeps its bits in the int64, and is_unsigned makes the library
            // read them as unsigned: 2^64-1 is stored as -1.
            buffer.number.i64 = value.kind() == Variant::Kind::Unsigned ? static_cast<std::int64_t>(value.AsUnsigned())
                                                                        : value.AsInteger();
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &buffer.number.i64;
            bind.is_unsigned = value.kind() == Variant::Kind::Unsigned;
            return;
        case Variant::Kind::Single:
            buffer.number.f = value.AsSingle();
            bind.buffer_type = MYSQL_TYPE_FLOAT;
            bind.buffer = &buffer.number.f;
            return;
        case Variant::Kind::Double:
            buffer.number.d = value.AsDouble();
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = &buffer.number.d;
            return;
        case Variant::Kind::Boolean:
            buffer.number.boolean = value.AsBoolean() ? 1 : 0;
            bind.buffer_type = MYSQL_TYPE_TINY;
            bind.buffer = &buffer.number.boolean;
            return;
        case Variant::Kind::Decimal:
        case Variant::Kind::Text:
        case Variant::Kind::Binary:
            bind.buffer_type = value.kind() == Variant::Kind::Decimal ? MYSQL_TYPE_NEWDECIMAL
                : value.kind() == Variant::Kind::Text                 ? MYSQL_TYPE_STRING
                                                                      : MYSQL_TYPE_BLOB;
            // The buffer points into the Variant's own bytes, so the Variant held in values_ has
            // to stay unchanged until the execute is done.
            buffer.length = static_cast<unsigned long>(value.Bytes().size());
            // The library only reads from the buffer.
            bind.buffer = const_cast<char*>(value.Bytes().data());
            bind.buffer_length = buffer.length;
            bind.length = &buffer.length;
            return;
        case Variant::Kind::Date:
        case Variant::Kind::Time:
        case Variant::Kind::DateTime:
            // The converted time is stored in the buffer, since bind.buffer must point at storage
            // that outlives this call.
            buffer.time = ToMySqlTime(value);
            bind.buffer_type = value.kind() == Variant::Kind::Date ? MYSQL_TYPE_DATE
                : value.kind() == Variant::Kind::Time              ? MYSQL_TYPE_TIME
                                                                   : MYSQL_TYPE_DATETIME;
            bind.buffer = &buffer.time;
            bind.buffer_length = sizeof buffer.time;
            return;
        }
    }

    MYSQL_STMT* stmt_ = nullptr;
    std::vector<std::optional<Variant>> values_;
    std::vector<ParameterBuffer> buffers_;
    std::vector<MYSQL_BIND> binds_;
    bool takesRowArrays_ = false;
    // One parameter's values for every row of an ExecuteRows, as the library reads
    // them column by column.
    struct ColumnArray {
        std::vector<char*> pointers;
        std::vector<unsigned long> lengths;
        std::vector<char> indicators;
    };
    // These arrays are kept between calls, and their sizes follow the latest executeRows.
    std::vector<ColumnArray> arrays_;
};

}  // namespace

// The command is prepared in the constructor, so a prepare failure is thrown from here.
std::unique_ptr<Statement> PrepareMySqlCommand(std::shared_ptr<MySqlLink> link, std::string_view text)
{
    return std::make_unique<MySqlCommand>(std::move(link), text);
}

}  // namespace bramblecast::detail
