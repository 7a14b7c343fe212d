// Turns clean sentences into what a flaky link delivers: wrong checksums,
// noise between lines, and a stream cut into chunks at arbitrary points.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

struct ShapeOptions
{
    int bad_checksum_every = 0; // every n-th sentence gets a wrong checksum; 0 = never
    bool garbage = false;       // a line of noise after about every fourth sentence
    bool split = false;         // cut the stream into chunks at random points
    bool pack = false;          // one chunk per call instead of one per line
};

class StreamShaper
{
public:
    StreamShaper(const ShapeOptions &options, quint32 seed);

    // Applies checksum faults and garbage lines to sentences in order; the
    // sentence count runs on across calls.
    QList<QByteArray> apply_faults(const QList<QByteArray> &sentences);

    // How the lines go out: one chunk per line, one packed chunk (cut where it
    // would exceed max_chunk), or random pieces of the joined stream.
    QList<QByteArray> chunks(const QList<QByteArray> &lines, qsizetype max_chunk = 60000);

    // A sentence with the last checksum digit changed.
    static QByteArray spoil_checksum(const QByteArray &sentence);

    qint64 sentences_seen() const { return sentences_; }

private:
    QByteArray garbage_line();

    ShapeOptions options_;
    QRandomGenerator random_;
    qint64 sentences_ = 0;
};
