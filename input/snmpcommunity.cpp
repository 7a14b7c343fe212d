/*
 * Takes the community out of snmpget's arguments, stores it in a private file and prepares the
 * environment that leads the tool to it. A run calls move_community first, then
 * write_private_snmp_conf if a community came out, and uses snmp_environment once the file is
 * written. No state is kept between these calls: they agree on the place because each asks
 * private_snmp_dir for it.
 */
#include "snmpcommunity.h"

#include "app/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Texts are marked for lupdate with QT_TRANSLATE_NOOP under this context.
QString translated(const char *text)
{
    return QCoreApplication::translate("snmpcommunity", text);
}

// net-snmp's built-in search path on Debian, taken when SNMPCONFPATH is not
// set already.
QString default_search_path()
{
    return QStringLiteral("/etc/snmp:/usr/share/snmp:/usr/lib/x86_64-linux-gnu/snmp:")
           + QDir::homePath() + QStringLiteral("/.snmp");
}

} // namespace

SnmpCommand move_community(const QString &program, const QStringList &arguments)
{
    SnmpCommand command{arguments, QString()};
    // Only the file name counts, so "/usr/bin/snmpget" qualifies as well as "snmpget".
    if (QFileInfo(program).fileName() != QLatin1String("snmpget"))
        return command;
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // From "-v 2c -c public host" this keeps "-v 2c host" and takes "public"; the extra ++i
        // steps over the value. A "-c" at the very end has no value and is kept as an ordinary
        // argument. If the option occurs twice, the later value wins.
        if (argument == QLatin1String("-c") && i + 1 < arguments.size()) {
            command.community = arguments.at(++i);
            continue;
        }
        if (argument.startsWith(QLatin1String("-c")) && argument.size() > 2) {
            command.community = argument.mid(2);
            continue;
        }
        kept.append(argument);
    }
    // A community the configuration file cannot carry stays where it was.
    if (command.community.isEmpty() || command.community.contains(QLatin1Char('\n'))
        || command.community.contains(QLatin1Char('"')))
        return SnmpCommand{arguments, QString()};
    command.arguments = kept;
    return command;
}

QString private_snmp_dir()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
           + QStringLiteral("/vardel-snmp");
}

bool write_private_snmp_conf(const QString &community, QString *error)
{
    const QString dir = private_snmp_dir();
    const QByteArray dir_name = QFile::encodeName(dir);
    // An existing directory is no error, as an earlier run may have left it; the test below covers
    // both cases.
    if (::mkdir(dir_name.constData(), 0700) != 0 && errno != EEXIST) {
        *error = dir + QLatin1Char(' ') + qt_error_string(errno);
        return false;
    }
    // Ours alone: a directory (not a link to one) that no one else can enter.
    struct stat st;
    // The mask 077 picks out the group and other bits: 0700 leaves 0 and passes, 0750 leaves 050
    // and is refused.
    if (::lstat(dir_name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & 077) != 0) {
        *error =
            dir + translated(QT_TRANSLATE_NOOP("snmpcommunity", " ist kein privates Verzeichnis"));
        return false;
    }
    const QString path = dir + QStringLiteral("/snmp.conf");
    QString refusal;
    const int fd = open_regular_fd(path, O_WRONLY | O_CREAT | O_TRUNC, false, &refusal);
    if (fd < 0) {
        *error = path + QLatin1Char(' ') + (refusal.isEmpty() ? qt_error_string(errno) : refusal);
        return false;
    }
    const QByteArray content = "defCommunity \"" + community.toLocal8Bit() + "\"\n";
    // The mode is narrowed before the community is written, since a file that already existed may
    // carry wider permissions. A short write counts as failure too.
    const bool ok = ::fchmod(fd, 0600) == 0
                    && ::write(fd, content.constData(), size_t(content.size())) == content.size();
    if (!ok)
        *error = path + QLatin1Char(' ') + qt_error_string(errno);
    ::close(fd);
    return ok;
}

// The file has to go first, because rmdir removes only an empty directory. Results are ignored, so
// a call with nothing there does no harm.
void remove_private_snmp_conf()
{
    const QString dir = private_snmp_dir();
    ::unlink(QFile::encodeName(dir + QStringLiteral("/snmp.conf")).constData());
    ::rmdir(QFile::encodeName(dir).constData());
}

QProcessEnvironment snmp_environment(const QProcessEnvironment &base)
{
    QProcessEnvironment env = base;
    // Setting SNMPCONFPATH replaces the tool's built-in search path, so that path is written out
    // here when the variable is missing.
    const QString search = base.value(QStringLiteral("SNMPCONFPATH"), default_search_path());
    env.insert(QStringLiteral("SNMPCONFPATH"), search + QLatin1Char(':') + private_snmp_dir());
    return env;
}
