#include "history/database.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace history {

std::optional<DbAddress> parse_db_address(const QString &text, QString *error)
{
    const QString trimmed = text.trimmed();
    DbAddress address;
    if (!trimmed.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        && !trimmed.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        address.file = trimmed;
        return address;
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    address.dialect = Dialect::postgres;
    address.host = url.host();
    address.port = url.port(5432);
    address.user = url.userName();
    address.password = url.password();
    address.dbname = url.path().mid(1);
    if (!url.isValid() || address.host.isEmpty() || address.dbname.isEmpty()
        || address.dbname.contains(QLatin1Char('/'))) {
        if (error)
            *error = QCoreApplication::translate("history",
                                                 "Ungültige Datenbankadresse (erwartet: "
                                                 "postgresql://Benutzer@Rechner:Port/Datenbank)");
        return std::nullopt;
    }
    return address;
}

QString shown_address(const DbAddress &address)
{
    if (address.dialect == Dialect::sqlite)
        return address.file;
    QString user = address.user.isEmpty() ? QString() : address.user + QLatin1Char('@');
    return QStringLiteral("postgresql://%1%2:%3/%4")
        .arg(user, address.host)
        .arg(address.port)
        .arg(address.dbname);
}

QString without_password(QString text, const DbAddress &address)
{
    if (!address.password.isEmpty())
        text.replace(address.password, QStringLiteral("***"));
    return text;
}

QSqlDatabase open_database(const DbAddress &address, const QString &connection_name, QString *error)
{
    close_database(connection_name);
    const bool sqlite = address.dialect == Dialect::sqlite;
    QSqlDatabase db = QSqlDatabase::addDatabase(
        sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), connection_name);
    if (sqlite) {
        db.setDatabaseName(address.file);
    } else {
        db.setHostName(address.host);
        db.setPort(address.port);
        db.setUserName(address.user);
        db.setPassword(address.password);
        db.setDatabaseName(address.dbname);
        // Notices ("relation already exists") would land on stderr.
        db.setConnectOptions(
            QStringLiteral("connect_timeout=3;options=-cclient_min_messages=warning"));
    }
    auto fail = [&](const QString &what) {
        if (error)
            *error = without_password(what, address);
        db.close();
        return db;
    };
    if (!db.isValid())
        return fail(QCoreApplication::translate("history", "Datenbanktreiber fehlt"));
    if (!db.open())
        return fail(db.lastError().text());
    QSqlQuery query(db);
    if (sqlite) {
        // WAL lets the chart and the export read while the store writes.
        for (const char *pragma :
             {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA busy_timeout=2000"})
            if (!query.exec(QLatin1String(pragma)))
                return fail(query.lastError().text());
    }
    for (const QString &statement : create_statements(address.dialect))
        if (!query.exec(statement))
            return fail(query.lastError().text());
    return db;
}

void close_database(const QString &connection_name)
{
    if (!QSqlDatabase::contains(connection_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connection_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_name);
}

} // namespace history
