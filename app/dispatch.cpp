#include "app/vardel.h"
#include "decode/sentence.h"
#include "decode/update.h"

#include <QDateTime>

bool vardel::gpio_nmea_get_chksum(QString &msg)
{
    return sentence_checksum_ok(QStringView(msg));
}

void vardel::analyze_msg_new(QString &msg)
{
    deliver(read_sentence(msg, {up_new, down_new}));
}

void vardel::deliver(const Update &u)
{
    // A sentence that is not the router's still goes to the relay.
    if (!u.changed && u.sentence_text.isEmpty())
        return;
    // The clock is read once, and only for an update that says something: a
    // sentence that is not the router's only goes on to the relay.
    const qint64 now_ms = u.changed ? QDateTime::currentMSecsSinceEpoch() : 0;
    if (u.has(Update::sentence))
        note_fresh_data(now_ms);
    session.deliver(u, now_ms);
}

void vardel::note_event(const char *kind, const QString &detail, qint64 t_ms)
{
    session.note(kind, detail, t_ms);
}

void vardel::DisplayConsumer::note(const char *kind, const QString &, qint64)
{
    if (qstrcmp(kind, history::event_stale) == 0)
        window.show_no_data();
    else if (qstrcmp(kind, history::event_fresh) == 0)
        window.show_current_data();
}

void vardel::show_update(const Update &u)
{
    show_modem_update(u);
    show_fix_update(u);
    show_dr_update(u);
}
