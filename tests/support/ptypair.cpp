/*
 * Runs one socat process that holds two linked pseudo-terminals while it lives. The constructor
 * does not wait for the links, so ready() has to turn true before either end is opened.
 */
#include "ptypair.h"

#include <QFile>

PtyPair::PtyPair(const QString &dir)
    : PtyPair(dir + QStringLiteral("/ttyA"), dir + QStringLiteral("/ttyB"))
{}

PtyPair::PtyPair(const QString &a, const QString &b)
    : a(a)
    , b(b)
{
    socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"),
                                          QStringLiteral("pty,raw,echo=0,link=") + a,
                                          QStringLiteral("pty,raw,echo=0,link=") + b});
}

PtyPair::~PtyPair()
{
    stop();
}

bool PtyPair::ready() const
{
    return QFile::exists(a) && QFile::exists(b);
}

void PtyPair::stop()
{
    // Lets the destructor call stop() again after a test has already ended socat.
    if (socat.state() == QProcess::NotRunning)
        return;
    socat.terminate();
    socat.waitForFinished(5000);
}

void PtyPair::kill()
{
    if (socat.state() == QProcess::NotRunning)
        return;
    socat.kill();
    socat.waitForFinished(5000);
}
