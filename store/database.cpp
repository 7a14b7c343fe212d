#include "store/database.h"

#include "store/deadline.h"
#include "store/migration.h"
#include "store/write/bulkwrite.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>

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

namespace {

QSqlDatabase add_connection(const DbAddress &address, const QString &connection_name,
                            const ConnectLimits &limits)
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
        db.setConnectOptions(connect_options(limits));
    }
    return db;
}

QString read_only_options(int busy_ms)
{
    return QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(busy_ms);
}

// The version of an existing SQLite file, read without opening it for
// writing: a file of a later version is never opened so. nullopt when it
// cannot be read; the open for writing then tells why.
std::optional<int> peek_version(QSqlDatabase &db)
{
    db.setConnectOptions(read_only_options(2000));
    std::optional<int> version;
    if (db.open())
        version = read_schema_version(db, Dialect::sqlite);
    db.close();
    db.setConnectOptions(QString());
    return version;
}

QString newer_text(int found)
{
    return QCoreApplication::translate("history",
                                       "Der Verlauf stammt von einer neueren Version von Vardel "
                                       "(Schema %1, diese kennt bis %2)")
        .arg(found)
        .arg(schema_version);
}

} // namespace

QSqlDatabase open_for_write(const DbAddress &address, const QString &connection_name,
                            QString *error, const ConnectLimits &limits, const void *group,
                            SchemaCheck *schema)
{
    const bool sqlite = address.dialect == Dialect::sqlite;
    QSqlDatabase db = add_connection(address, connection_name, limits);
    SchemaCheck check;
    auto fail = [&](const QString &what) {
        if (error)
            *error = without_password(what, address);
        if (schema)
            *schema = check;
        db.close();
        return db;
    };
    if (!db.isValid())
        return fail(QCoreApplication::translate("history", "Datenbanktreiber fehlt"));
    if (sqlite && QFileInfo::exists(address.file)) {
        const std::optional<int> version = peek_version(db);
        if (version && *version > schema_version) {
            check.state = SchemaState::newer;
            check.found = *version;
            return fail(newer_text(*version));
        }
    }
    if (!db.open()) {
        check.state = SchemaState::unreadable;
        return fail(db.lastError().text());
    }
    QString failure;
    {
        // The socket is closed only once the guard is gone.
        const CallGuard guard(db, limits.connect_s * 1000 + 5000, group);
        QSqlQuery query(db);
        if (sqlite && !query.exec(QStringLiteral("PRAGMA busy_timeout=2000")))
            failure = query.lastError().text();
        if (failure.isEmpty()) {
            check = migrate(db, address.dialect);
            if (check.state == SchemaState::newer)
                failure = newer_text(check.found);
            else if (check.state == SchemaState::failed)
                failure = QCoreApplication::translate(
                              "history", "Umstellung auf Schema %1 fehlgeschlagen, die "
                                         "Datenbank bleibt unverändert: %2")
                              .arg(schema_version)
                              .arg(check.error);
            else if (check.state == SchemaState::unreadable)
                failure = check.error;
        }
        // WAL lets the chart and the export read while the store writes. It
        // changes the file: only once the store is known to be ours.
        if (sqlite && failure.isEmpty())
            for (const char *statement : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"})
                if (failure.isEmpty() && !query.exec(QLatin1String(statement)))
                    failure = query.lastError().text();
    }
    if (!failure.isEmpty())
        return fail(failure);
    if (schema)
        *schema = check;
    return db;
}

QSqlDatabase open_for_read(const DbAddress &address, const QString &connection_name, QString *error,
                           const ConnectLimits &limits, const void *group, int busy_ms)
{
    const bool sqlite = address.dialect == Dialect::sqlite;
    QSqlDatabase db = add_connection(address, connection_name, limits);
    auto fail = [&](const QString &what) {
        if (error)
            *error = without_password(what, address);
        db.close();
        return db;
    };
    if (!db.isValid())
        return fail(QCoreApplication::translate("history", "Datenbanktreiber fehlt"));
    if (sqlite) {
        const QFileInfo file(address.file);
        if (!file.isFile())
            return fail(
                QCoreApplication::translate("history", "Keine Verlaufsdatenbank gefunden: %1")
                    .arg(file.absoluteFilePath()));
        db.setConnectOptions(read_only_options(busy_ms));
        if (!db.open())
            return fail(
                QCoreApplication::translate("history", "Verlaufsdatenbank %1 nicht lesbar: %2")
                    .arg(file.absoluteFilePath(), db.lastError().text()));
        return db;
    }
    if (!db.open())
        return fail(db.lastError().text());
    QString failure;
    {
        const CallGuard guard(db, limits.connect_s * 1000 + 5000, group);
        QSqlQuery query(db);
        // A reader's mistake cannot change the store.
        if (!query.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")))
            failure = query.lastError().text();
    }
    if (!failure.isEmpty())
        return fail(failure);
    return db;
}

QString connection_name(const char *what)
{
    static std::atomic<int> serial{0};
    return QStringLiteral("vardel_history_%1_%2").arg(QLatin1String(what)).arg(++serial);
}

void close_database(const QString &connection_name)
{
    if (!QSqlDatabase::contains(connection_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connection_name, false);
        forget_statements(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_name);
}

} // namespace history
