/*
 * Reads table names over a connection of their own, one function per engine. Each opens a
 * client-side connection, walks the rows, skips the system tables and closes again. The fill
 * functions read all the names before they clear the list and add each name in its sorted place.
 */
#include "catalogue/TableListing.h"

#include "connections/access/DataAccess.h"
#include "catalogue/TableList.h"

#include <QCoreApplication>

namespace bramblecast {

namespace {

QString NameOf(const Field& field) { return QString::fromStdString(field.Value.ToText()); }

}  // namespace

QStringList MySqlTableNames(const LoginDetails& login)
{
    Connection connection;
    // A client-side cursor lets RecordCount give the true number of rows that the loop below
    // counts through.
    connection.CursorLocation = adUseClient;
    connection.Open(MySQLConnectionString(login));
    QStringList names;
    RecordSet tables = connection.Execute("SHOW TABLES;");
    const std::int64_t count = tables.RecordCount();
    for (std::int64_t row = 1; row <= count; ++row) {
        QCoreApplication::processEvents();
        QString name = NameOf(tables.Fields(0));
        // left(3) of a shorter name is the whole name, so "sy" is kept, while "SYSLOG" and
        // "sys_config" are skipped.
        if (name.left(3).toLower() != u"sys")
            names << name;
        tables.MoveNext();
    }
    tables.Close();
    connection.Close();
    return names;
}

QStringList FirebirdTableNames(const LoginDetails& login)
{
    Connection connection;
    connection.CursorLocation = adUseClient;
    connection.Open(FirebirdConnectionString(login));
    QStringList names;
    RecordSet tables = connection.OpenSchema(adSchemaTables);
    while (!tables.Eof()) {
        QString name = NameOf(tables.Fields("TABLE_NAME"));
        // mid(3, 1) is empty for names under four characters, so those are always kept;
        // "RDB$PAGES" has "$" at index 3 and is skipped.
        if (name.mid(3, 1) != u"$")
            names << name;
        tables.MoveNext();
    }
    tables.Close();
    connection.Close();
    return names;
}

void FillMySQLTableList(QListWidget& list, const LoginDetails& login)
{
    const QStringList names = MySqlTableNames(login);
    // Cleared only after every name has been read, so a failed login or read throws before the
    // list changes.
    list.clear();
    for (const QString& name : names)
        AddTableName(list, name);
}

void FillFireBirdTableList(QListWidget& list, const LoginDetails& login)
{
    const QStringList names = FirebirdTableNames(login);
    list.clear();
    for (const QString& name : names)
        AddTableName(list, name);
}

}  // namespace bramblecast
