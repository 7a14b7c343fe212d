#include "app/mapopener.h"

#include "decode/coordinates.h"

#include <QProcess>
#include <QTimer>
#include <QUrl>

namespace {

// A browser that xdg-open waits for may run for hours: after this long the
// opening counts as done and the process is no longer watched.
constexpr int watch_ms = 15000;

} // namespace

QString &MapOpener::opener()
{
    static QString program = QStringLiteral("xdg-open");
    return program;
}

QString MapOpener::coordinates_text(double latitude, double longitude)
{
    return QString::number(latitude, 'f', 5) + QStringLiteral(", ")
           + QString::number(longitude, 'f', 5);
}

void MapOpener::open(double latitude, double longitude)
{
    launch(mapUrl(latitude, longitude).toString(QUrl::FullyEncoded),
           coordinates_text(latitude, longitude));
}

void MapOpener::open_url(const QUrl &url)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    launch(address, address);
}

void MapOpener::launch(const QString &address, const QString &coordinates)
{
    auto *process = new QProcess(this);
    process->setProgram(opener());
    process->setArguments({address});
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, &QProcess::errorOccurred, this,
            [this, process, coordinates](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart)
                    return;
                emit failed(coordinates, tr("%1 nicht gefunden").arg(process->program()));
                process->deleteLater();
            });
    connect(process, &QProcess::finished, this,
            [this, process, coordinates](int code, QProcess::ExitStatus status) {
                if (status != QProcess::NormalExit || code != 0) {
                    const QStringList said = QString::fromLocal8Bit(process->readAllStandardError())
                                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                    emit failed(coordinates,
                                said.isEmpty()
                                    ? tr("%1 endete mit %2").arg(process->program()).arg(code)
                                    : said.last().trimmed());
                }
                process->deleteLater();
            });
    // Let go of a process that still runs (a browser in the foreground): it
    // must neither be killed nor waited for when the program ends.
    QTimer::singleShot(watch_ms, process, [process] {
        process->disconnect();
        process->setParent(nullptr);
    });
    process->start();
}
