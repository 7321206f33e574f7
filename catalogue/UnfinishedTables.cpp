#include "catalogue/UnfinishedTables.h"

#include "app/shell/Dialogs.h"
#include "connections/access/DataAccess.h"
#include "transfer/UnfinishedCopy.h"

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

std::string UnfinishedTablesNotice(const LoginDetails& login)
{
    const std::vector<UnfinishedTable> mysql = Find(MySQLConnectionString(login));
    const std::vector<UnfinishedTable> firebird = Find(FirebirdConnectionString(login));
    return UnfinishedTablesMessage(mysql, firebird);
}

void TellOfUnfinishedTables(Dialogs& boxes, const LoginDetails& login)
{
    const std::string notice = UnfinishedTablesNotice(login);
    if (!notice.empty())
        boxes.ShowMessage(QString::fromStdString(notice));
}

}  // namespace bramblecast
