// The monthly data quota in the window: the period's use summed by the
// store's thread after each write, the tray's line, the Verlauf's row and
// the alerts at quota_warn and 100 %, each once per period.
#include "app/settings.h"
#include "app/translation.h"
#include "app/vardel.h"
#include "app/viewstore.h"
#include "chart/historywindow.h"
#include "display/units.h"
#include "store/schema.h"
#include "store/write/store.h"

#include <QDateTime>
#include <QSettings>

namespace {

// The first moment of the day in local time. The value also identifies a period: quota_summed()
// compares it with the start that the sum was asked for.
qint64 day_start_ms(QDate day)
{
    return day.startOfDay().toMSecsSinceEpoch();
}

} // namespace

// Switches the quota on only if its settings parse, a quota is set and the history store runs,
// since the use is summed from the store. A quota that is not set ends this silently; the other
// two cases are reported.
void vardel::start_quota()
{
    QString error;
    const std::optional<quota::QuotaConfig> config =
        quota::parse_quota(quota_mb, quota_day, quota_warn, &error);
    if (!config) {
        share_error(tr("Datenvolumen: ") + error);
        return;
    }
    if (!config->on())
        return;
    if (!store_feed.on() || !store_feed.thread()) {
        share_error(tr("Datenvolumen: ohne Verlauf (history = no) nicht möglich"));
        return;
    }
    quota_config = *config;
    // Which alerts this period already had, across restarts.
    if (const std::unique_ptr<QSettings> settings = open_view_settings())
        quota_alerts.restore(settings->value(QStringLiteral("quota_alert_period")).toDate(),
                             settings->value(QStringLiteral("quota_alert_level"), 0).toInt());
    // Both connections are made before the first request, so its answer cannot be missed. Every
    // write to the store then asks for a new sum.
    connect(&store_feed, &history::StoreFeed::written, this, [this] { ask_quota_use(); });
    connect(store_feed.thread(), &history::StoreThread::traffic_summed, this,
            &vardel::quota_summed);
    ask_quota_use();
}

void vardel::ask_quota_use()
{
    if (!quota_config.on() || !store_feed.thread())
        return;
    // At most one sum is under way. Writes that arrive meanwhile are merged: three of them lead to
    // one more sum, not three.
    if (quota_asked) {
        quota_ask_again = true;
        return;
    }
    quota_asked = true;
    quota_ask_again = false;
    const quota::Period period = quota::period_of(QDate::currentDate(), quota_config.day);
    store_feed.thread()->sum_traffic(day_start_ms(period.first));
}

void vardel::quota_summed(qint64 from_ms, qint64 used)
{
    // Must be cleared before asking again, or ask_quota_use() would take the finished sum for a
    // running one and only set quota_ask_again.
    quota_asked = false;
    if (quota_ask_again)
        ask_quota_use();
    // The period is worked out anew from today's date. A sum asked for just before midnight on the
    // last day and answered after it carries the old start and is dropped.
    const quota::Period period = quota::period_of(QDate::currentDate(), quota_config.day);
    // A sum for a period that has just ended, or none: the next write asks again.
    if (used < 0 || from_ms != day_start_ms(period.first))
        return;
    quota_used = used;
    quota_period = period.first;
    if (history_window)
        history_window->show_quota(quota_period_text());
    // The Verlauf is already up to date here; without a level to report only the alert is left
    // out.
    const std::optional<quota::QuotaLevel> level =
        quota_alerts.check(used, quota_config, period.first);
    if (!level)
        return;
    // Saved before the alert is shown, for start_quota() to restore after a restart. If the
    // settings cannot be opened, the alert still appears.
    if (const std::unique_ptr<QSettings> settings = open_view_settings()) {
        settings->setValue(QStringLiteral("quota_alert_period"), quota_alerts.period());
        settings->setValue(QStringLiteral("quota_alert_level"), quota_alerts.given());
    }
    const QString line = quota::quota_line(used, quota_config.bytes, interface_locale());
    const bool full = *level == quota::QuotaLevel::full;
    const Alert alert{
        full ? AlertKind::quota_full : AlertKind::quota_warn, tr("Vardel: Datenvolumen"),
        full ? tr("Datenvolumen aufgebraucht (%1)").arg(line)
             : tr("Datenvolumen zu %1 % verbraucht (%2)").arg(quota_config.warn_percent).arg(line),
        false};
    show_alert(alert);
    note_event(history::event_quota, alert.text);
}

QString vardel::quota_line_now() const
{
    // quota_summed() does not store a negative use, so a negative value means that no sum has come
    // in yet.
    if (!quota_config.on() || quota_used < 0)
        return QString();
    return quota::quota_line(quota_used, quota_config.bytes, interface_locale());
}

QString vardel::quota_period_text() const
{
    if (!quota_config.on() || quota_used < 0)
        return QString();
    const QLocale locale = interface_locale();
    // Taken from the period of the stored sum and not from today, so that the amounts and the
    // dates in the text belong together.
    const quota::Period period = quota::period_of(quota_period, quota_config.day);
    const std::optional<qint64> projected =
        quota::projected_use(quota_used, QDateTime::currentMSecsSinceEpoch(),
                             day_start_ms(period.first), day_start_ms(period.next));
    // The remainder stops at 0: with 5000 bytes allowed and 5200 used it says 0, not -200.
    QString text = tr("%1 verbraucht, %2 übrig")
                       .arg(byte_text(double(quota_used), ByteUnit::total, locale),
                            byte_text(double(std::max<qint64>(quota_config.bytes - quota_used, 0)),
                                      ByteUnit::total, locale));
    // period.next is the first day of the following period, so the day before it is the last of
    // this one: 1 July gives 30 June. Without a projection the text ends after the remainder.
    if (projected)
        text += tr(", bis %1 voraussichtlich %2")
                    .arg(locale.toString(period.next.addDays(-1), QLocale::ShortFormat),
                         byte_text(double(*projected), ByteUnit::total, locale));
    return text;
}
