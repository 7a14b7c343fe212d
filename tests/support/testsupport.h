// Shared pieces of the tests: a window whose message boxes are answered at
// once and recorded, and paths of the test data in tests/data.
#pragma once

#include "app/messages.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// Records every message box instead of showing it, for the life of the object.
// Questions are recorded too and answered with `answer_yes`.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    QList<MessageRequest> boxes;
    bool answer_yes = false;
    QStringList texts() const;
};

QString test_data(const QString &relative); // tests/data/<relative>

// Whether a missing test peer (a server or tool the test runs, such as
// PostgreSQL, mosquitto, gpsd or chromium) fails the test: scripts/test sets
// VARDEL_REQUIRE_PEERS=1, so that a test that did not run is never counted as
// passed; a developer without the peer gets a skip.
bool peers_required();
#define VARDEL_PEER_MISSING(why)                                                                   \
    do {                                                                                           \
        if (peers_required())                                                                      \
            QFAIL(qPrintable(QStringLiteral("test peer missing: ") + QString(why)));               \
        QSKIP(qPrintable(QString(why)));                                                           \
    } while (false)

// An opener in place of xdg-open: the shell script "opener.sh" in `dir`
// with this body ($1 is the address); empty when it cannot be written.
QString opener_script(const QTemporaryDir &dir, const QByteArray &body);

// Screen output that arises inside input handling (labels, bars, debug lines)
// is shown once the event loop turns; this lets it turn once.
void let_event_loop_turn();

// Resident memory of this process in KiB, from /proc; -1 if unknown.
qint64 resident_kib();

// AddressSanitizer holds up to 256 MB of freed blocks back before reusing
// them: under it, a bound on resident memory gets this much more room.
#if defined(__SANITIZE_ADDRESS__)
#define VARDEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARDEL_ASAN 1
#endif
#endif
#ifdef VARDEL_ASAN
inline constexpr qint64 sanitizer_rss_room_kib = 360 * 1024;
#else
inline constexpr qint64 sanitizer_rss_room_kib = 0;
#endif
