// A broken invariant ends the run the way a crash does, so libFuzzer keeps
// the input that caused it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

inline void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "invariant broken: %s\n", what);
        abort();
    }
}

// A scratch directory of this run's own, in memory where the machine has a
// tmpfs: the targets that save files (an fsync each) stay cheap per input.
inline QByteArray make_scratch_directory()
{
    QByteArray scratch =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm/vardel-fuzz-XXXXXX" : "/tmp/vardel-fuzz-XXXXXX";
    check(mkdtemp(scratch.data()) != nullptr, "scratch directory");
    return scratch;
}

// A path in a scratch directory of this run's own, for targets that work on
// a real file.
inline QString scratch_file(const char *name)
{
    return QString::fromLocal8Bit(make_scratch_directory()) + QLatin1Char('/')
           + QLatin1String(name);
}

// Replaces the content of the file at `path` with `bytes`.
inline void write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "scratch file");
    check(file.write(bytes) == bytes.size(), "scratch write");
}
