// The history's database address: a SQLite path or a postgresql:// address.
//
// Checked: a PostgreSQL address has a host, a database name without a slash
// and a port; a driver message logged through without_password never holds
// the password.
#include "fuzzcheck.h"
#include "store/database.h"

#include <QCoreApplication>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QString error;
    const std::optional<history::DbAddress> address = history::parse_db_address(text, &error);
    if (!address) {
        check(!error.isEmpty(), "refusal without a reason");
        return 0;
    }
    if (address->dialect == history::Dialect::sqlite) {
        check(address->file == text.trimmed(), "SQLite path changed");
        return 0;
    }
    check(!address->host.isEmpty(), "PostgreSQL address without host");
    check(!address->dbname.isEmpty() && !address->dbname.contains(QLatin1Char('/')),
          "PostgreSQL address without a plain database name");
    check(address->port >= 0 && address->port <= 65535, "port out of range");
    const QString &password = address->password;
    // A password that "***" could spell again is left out of this check.
    if (!password.isEmpty() && !password.contains(QLatin1Char('*'))) {
        check(!history::without_password(QStringLiteral("fehlgeschlagen: ") + password + text,
                                         *address)
                   .contains(password),
              "logged text keeps the password");
    }
    return 0;
}
