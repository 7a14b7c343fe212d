// A linked pair of pseudo-terminals made by socat: `a` is the window's end,
// `b` the router's. Ending socat makes both devices vanish.
#pragma once

#include <QProcess>
#include <QString>

class PtyPair
{
public:
    explicit PtyPair(const QString &dir); // dir/ttyA and dir/ttyB
    PtyPair(const QString &a, const QString &b);
    ~PtyPair();
    bool ready() const; // both links exist
    void stop();        // socat ends on a signal it handles
    void kill();        // socat ends at once, as an unplugged adapter would

    const QString a;
    const QString b;
    QProcess socat;
};
