/*
 * Turns an address text into an open, prepared connection to SQLite or PostgreSQL. The text is
 * parsed into an address, which open_database() uses to register a named Qt connection, open it
 * and run the set-up statements. Error texts from opening pass through without_password() before
 * they reach the caller. A failed opening still returns a connection object, but a closed one.
 */
#include "history/database.h"

#include "history/deadline.h"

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
        // Whatever lacks a PostgreSQL scheme is taken as a file path, without any check, even when
        // empty.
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
    // Replacing an empty string would put the stars around every character of the text.
    if (!address.password.isEmpty())
        text.replace(address.password, QStringLiteral("***"));
    return text;
}

// The socket timeout lies 5 seconds above the longer of the two limits, so the server can report
// its own timeout first: 10 s to connect and 30000 ms per statement give 35000 ms. An idle peer is
// given up after about 5 + 3 * 2 = 11 seconds.
QString connect_options(const ConnectLimits &limits)
{
    // Notices ("relation already exists") would land on stderr. A peer
    // that stops acknowledging is given up after tcp_user_timeout; one that
    // is silent while idle is noticed by the keepalives within seconds.
    return QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=5;"
                          "keepalives_interval=2;keepalives_count=3;tcp_user_timeout=%2;"
                          "options='-cclient_min_messages=warning -cstatement_timeout=%3 "
                          "-clock_timeout=%4'")
        .arg(limits.connect_s)
        .arg(std::max(limits.connect_s * 1000, limits.statement_ms) + 5000)
        .arg(limits.statement_ms)
        .arg(limits.lock_ms);
}

QSqlDatabase open_database(const DbAddress &address, const QString &connection_name, QString *error,
                           const ConnectLimits &limits, const void *group)
{
    // Frees the name first, so opening again under the same name replaces the old connection.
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
        db.setConnectOptions(connect_options(limits));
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
    // Declared outside the block so that fail() closes the connection after the query and the
    // guard are gone.
    QString failure;
    {
        // The socket is closed only once the guard is gone.
        const CallGuard guard(db, limits.connect_s * 1000 + 5000, group);
        QSqlQuery query(db);
        QStringList statements;
        // WAL lets the chart and the export read while the store writes.
        if (sqlite)
            statements << QStringLiteral("PRAGMA journal_mode=WAL")
                       << QStringLiteral("PRAGMA synchronous=NORMAL")
                       << QStringLiteral("PRAGMA busy_timeout=2000");
        statements << create_statements(address.dialect);
        for (const QString &statement : std::as_const(statements))
            if (!query.exec(statement)) {
                failure = query.lastError().text();
                break;
            }
    }
    if (!failure.isEmpty())
        return fail(failure);
    return db;
}

void close_database(const QString &connection_name)
{
    if (!QSqlDatabase::contains(connection_name))
        return;
    {
        // The inner block ends this handle before removeDatabase(), which warns of a connection
        // still in use otherwise. The false keeps a closed connection from being opened just to be
        // closed.
        QSqlDatabase db = QSqlDatabase::database(connection_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_name);
}

} // namespace history
