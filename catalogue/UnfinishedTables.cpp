/*
 * Finds tables that a copy left unfinished. Each engine is searched on a connection of its own
 * that closes before the next opens. The MySQL and Firebird results go into one message, shown
 * only when it is not empty.
 */
#include "catalogue/UnfinishedTables.h"

#include "app/shell/Dialogs.h"
#include "connections/access/DataAccess.h"

namespace bramblecast {

namespace {

std::vector<UnfinishedTable> Find(const std::string& connectionString)
{
    Connection connection;
    connection.CursorLocation = adUseClient;
    connection.Open(connectionString);
    std::vector<UnfinishedTable> tables = FindUnfinishedTables(connection);
    connection.Close();
    return tables;
}

}  // namespace

std::vector<UnfinishedTable> UnfinishedTablesOf(Engine engine, const LoginDetails& login)
{
    // Every engine other than MySQL takes the Firebird connection string.
    return Find(engine == Engine::MySQL ? MySQLConnectionString(login) : FirebirdConnectionString(login));
}

std::string UnfinishedTablesNotice(const LoginDetails& login)
{
    // MySQL is searched before Firebird; a failure on either throws before any message is built.
    return UnfinishedTablesMessage(UnfinishedTablesOf(Engine::MySQL, login), UnfinishedTablesOf(Engine::Firebird, login));
}

void TellOfUnfinishedTables(Dialogs& boxes, const LoginDetails& login)
{
    const std::string notice = UnfinishedTablesNotice(login);
    // An empty notice means nothing was found, so no box appears.
    if (!notice.empty())
        boxes.ShowMessage(QString::fromStdString(notice));
}

}  // namespace bramblecast
