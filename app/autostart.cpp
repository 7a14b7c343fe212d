#include "app/autostart.h"

#include "app/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A string value of a desktop entry: backslash and line breaks escaped.
QString desktop_string(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    escaped.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    escaped.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return escaped;
}

// The program as the one argument of Exec: quoted when it holds anything but
// plain path characters, with the characters that are special inside quotes
// escaped; a percent sign doubled, as Exec gives it a meaning of its own.
QString exec_argument(const QString &program)
{
    bool plain = !program.isEmpty();
    for (QChar c : program)
        plain = plain && c.unicode() < 128
                && (c.isLetterOrNumber() || QStringLiteral("/._-+").contains(c));
    if (plain)
        return program;
    QString quoted;
    for (QChar c : program) {
        if (QStringLiteral("\"`$\\").contains(c))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return desktop_string(QLatin1Char('"') + quoted + QLatin1Char('"'));
}

} // namespace

QString autostart_path()
{
    return autostart_folder() + QStringLiteral("/" VARDEL_APP_ID ".desktop");
}

QByteArray autostart_entry(const QString &program, const QString &folder)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Vardel\n"
                                        "Comment=Empfang des Tessaro-Routers im Infobereich\n"
                                        "Exec=%1\n"
                                        "Path=%2\n"
                                        "Icon=" VARDEL_APP_ID "\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(exec_argument(program), desktop_string(folder));
    return text.toUtf8();
}

bool set_autostart(bool on, const QString &program, const QString &folder, QString *error)
{
    const QString path = autostart_path();
    if (!on) {
        QFile entry(path);
        if (!entry.exists() || entry.remove())
            return true;
        *error = entry.errorString();
        return false;
    }
    if (!QDir().mkpath(autostart_folder())) {
        *error =
            QCoreApplication::translate("autostart", "Der Ordner %1 kann nicht angelegt werden")
                .arg(autostart_folder());
        return false;
    }
    const QByteArray bytes = autostart_entry(program, folder);
    QSaveFile entry(path);
    if (entry.open(QIODevice::WriteOnly) && entry.write(bytes) == bytes.size() && entry.commit())
        return true;
    *error = entry.errorString();
    return false;
}
