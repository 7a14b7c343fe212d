// The quota's rules: billing periods, projection, the tray line, and alerts
// once per period.
#include "quota/quota.h"

#include <QTest>

using namespace quota;

// Qt Test runs each slot once per row of the _data slot that shares its name; only
// alerts_once_per_period() has no table, because its steps build on one another.
class tst_quota : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void period_data();
    void period();
    void projection_data();
    void projection();
    void line_data();
    void line();
    void alerts_once_per_period();
};

void tst_quota::keys_data()
{
    // The three inputs are text, so that a row can hold what a number cannot: nothing at all,
    // surrounding blanks or a unit.
    QTest::addColumn<QString>("mb");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("warn");
    // Bytes, day and percent; bytes -1: refused with a message naming the key.
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("first_day");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("key");
    // An empty amount is accepted and gives 0 bytes. It therefore counts as a result in keys(),
    // unlike the -1 of a refused row.
    QTest::newRow("off") << ""
                         << "1"
                         << "80" << qint64(0) << 1 << 80 << "";
    // Blanks around the number are ignored, and a megabyte is 1,000,000 bytes: 10000 becomes
    // 10,000,000,000.
    QTest::newRow("ten gigabytes from the 15th") << " 10000 "
                                                 << "15"
                                                 << "90" << qint64(10000000000) << 15 << 90 << "";
    QTest::newRow("empty day and percent: defaults") << "50"
                                                     << ""
                                                     << "" << qint64(50000000) << 1 << 80 << "";
    QTest::newRow("not a number") << "10 GB"
                                  << "1"
                                  << "80" << qint64(-1) << 0 << 0 << "quota_mb";
    // Only an empty amount switches the quota off; a written 0 is refused.
    QTest::newRow("zero megabytes") << "0"
                                    << "1"
                                    << "80" << qint64(-1) << 0 << 0 << "quota_mb";
    // The parser refuses 29, while period_of() holds a day that is out of range to 28 (see
    // period_data()).
    QTest::newRow("day 29 does not exist in every month")
        << "50"
        << "29"
        << "80" << qint64(-1) << 0 << 0 << "quota_day";
    QTest::newRow("warning at 100 % is the full alert")
        << "50"
        << "1"
        << "100" << qint64(-1) << 0 << 0 << "quota_warn";
}

void tst_quota::keys()
{
    QFETCH(QString, mb);
    QFETCH(QString, day);
    QFETCH(QString, warn);
    QFETCH(qint64, bytes);
    QFETCH(int, first_day);
    QFETCH(int, percent);
    QFETCH(QString, key);
    QString error;
    const std::optional<quota::QuotaConfig> config = quota::parse_quota(mb, day, warn, &error);
    // Success is tied to the sign of bytes, so a row with -1 fails here if its text is accepted,
    // and a row with 0 or more fails if it is refused.
    QCOMPARE(config.has_value(), bytes >= 0);
    if (!config) {
        // The colon and blank are part of the check, so the message has to open with exactly this
        // key. The zeros for day and percent in refused rows are never compared.
        QVERIFY2(error.startsWith(key + QStringLiteral(": ")), qPrintable(error));
        return;
    }
    QCOMPARE(config->bytes, bytes);
    QCOMPARE(config->day, first_day);
    QCOMPARE(config->warn_percent, percent);
}

void tst_quota::period_data()
{
    // The column next is the first day of the following period, so it no longer belongs to the
    // period that starts on first.
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("first_day");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("next");
    QTest::newRow("first of month")
        << QDate(2026, 12, 1) << 1 << QDate(2026, 12, 1) << QDate(2027, 1, 1);
    // The 14th comes before the 15th, so the period began a month earlier, on 15 November, and
    // ends as the 15th of December begins.
    QTest::newRow("before the day: last month's period")
        << QDate(2026, 12, 14) << 15 << QDate(2026, 11, 15) << QDate(2026, 12, 15);
    QTest::newRow("on the day") << QDate(2026, 12, 15) << 15 << QDate(2026, 12, 15)
                                << QDate(2027, 1, 15);
    // 3 January lies before the 28th, so going back a month must also go back a year: 28 December
    // 2026.
    QTest::newRow("over the new year")
        << QDate(2027, 1, 3) << 28 << QDate(2026, 12, 28) << QDate(2027, 1, 28);
    // With 31 held to 28, 28 February is itself the first day of a period; a day 31 taken as it is
    // would find no such date in February.
    QTest::newRow("day out of range is held to 28")
        << QDate(2027, 2, 28) << 31 << QDate(2027, 2, 28) << QDate(2027, 3, 28);
    QTest::newRow("day 0 is held to 1")
        << QDate(2027, 3, 1) << 0 << QDate(2027, 3, 1) << QDate(2027, 4, 1);
}

void tst_quota::period()
{
    QFETCH(QDate, day);
    QFETCH(int, first_day);
    const Period got = period_of(day, first_day);
    // QTEST compares with the row's column of that name, so first and next need no QFETCH.
    QTEST(got.first, "first");
    QTEST(got.next, "next");
}

void tst_quota::projection_data()
{
    QTest::addColumn<qint64>("used");
    QTest::addColumn<qint64>("elapsed_h");
    QTest::addColumn<qint64>("length_h");
    QTest::addColumn<qint64>("expected"); // -1: none
    // 5 hours of 720 are too little to project from; the result is empty, not 0.
    QTest::newRow("first hours: none") << qint64(1000) << qint64(5) << qint64(720) << qint64(-1);
    // The projection is linear, used * length / elapsed: 3000 * 720 / 360 = 6000. The next row
    // gives 100 * 720 / 72 = 1000.
    QTest::newRow("half way: double") << qint64(3000) << qint64(360) << qint64(720) << qint64(6000);
    QTest::newRow("a tenth: ten times") << qint64(100) << qint64(72) << qint64(720) << qint64(1000);
    // Once elapsed equals length there is nothing left to project, and the use stays 5.
    QTest::newRow("period over: as used") << qint64(5) << qint64(720) << qint64(720) << qint64(5);
}

void tst_quota::projection()
{
    QFETCH(qint64, used);
    QFETCH(qint64, elapsed_h);
    QFETCH(qint64, length_h);
    QFETCH(qint64, expected);
    // Milliseconds in an hour; the tables stay readable in hours and are converted here.
    const qint64 hour = 3600000;
    // The arguments are use, now, start and end. The period starts at hour 1000 and not at 0, so a
    // projection that forgot to subtract the start would give wrong numbers.
    const std::optional<qint64> got = projected_use(used, 1000 * hour + elapsed_h * hour,
                                                    1000 * hour, 1000 * hour + length_h * hour);
    // An empty result becomes -1 to match the table, where no real use is negative.
    QCOMPARE(got.value_or(-1), expected);
}

void tst_quota::line_data()
{
    QTest::addColumn<qint64>("used");
    QTest::addColumn<qint64>("quota");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    // The use is shown with one decimal place, the quota without one when it is whole: 3,1 against
    // 10.
    QTest::newRow("German GB") << qint64(3100000000) << qint64(10000000000) << "de_DE"
                               << "Daten: 3,1 von 10 GB";
    // The words stay German whatever the locale; the locale only changes how the numbers are
    // written.
    QTest::newRow("English") << qint64(3100000000) << qint64(10000000000) << "en_GB"
                             << "Daten: 3.1 von 10 GB";
    QTest::newRow("quota not whole") << qint64(0) << qint64(1500000000) << "de_DE"
                                     << "Daten: 0,0 von 1,5 GB";
    // The quota picks the unit for both numbers. At 500 MB the use is 2345 MB, shown with the
    // German thousands point as 2.345,0 and not as 2,3 GB.
    QTest::newRow("used beyond the quota") << qint64(2345000000) << qint64(500000000) << "de_DE"
                                           << "Daten: 2.345,0 von 500 MB";
}

void tst_quota::line()
{
    QFETCH(qint64, used);
    QFETCH(qint64, quota);
    QFETCH(QString, locale);
    QTEST(quota_line(used, quota, QLocale(locale)), "expected");
}

void tst_quota::alerts_once_per_period()
{
    // A quota of 1000 bytes from day 1 with a warning at 80 %, so the warning is due at 800 and
    // the full alert at 1000.
    const QuotaConfig config{1000, 1, 80};
    QuotaAlerts alerts;
    const QDate december(2026, 12, 1);
    const QDate january(2027, 1, 1);
    struct Step
    {
        qint64 used;
        QDate period;
        std::optional<QuotaLevel> expected;
    };
    // All steps go through the same alerts object, so their order matters: 900 stays silent only
    // because 800 has warned, and 1200 is full without a warning before it.
    const Step steps[] = {
        {100, december, std::nullopt},      {800, december, QuotaLevel::warn},
        {900, december, std::nullopt}, // warned once
        {1000, december, QuotaLevel::full}, {1500, december, std::nullopt},
        {0, january, std::nullopt},        // a new period starts afresh
        {1200, january, QuotaLevel::full}, // past the quota at once: full alone
        {1300, january, std::nullopt},
    };
    for (const Step &step : steps) {
        const std::optional<QuotaLevel> got = alerts.check(step.used, config, step.period);
        // Presence is compared first, so that step.expected is only dereferenced when it holds a
        // value.
        QCOMPARE(got.has_value(), step.expected.has_value());
        if (got)
            QCOMPARE(int(*got), int(*step.expected));
    }
    // What was given survives a restart through restore().
    QuotaAlerts restarted;
    // Both the period and what was given in it are needed; the period tells whether the alerts
    // given still count.
    restarted.restore(alerts.period(), alerts.given());
    // 1400 is past the quota, but January's full alert was already given at 1200.
    QVERIFY(!restarted.check(1400, config, january));
    // Off: never an alert.
    QVERIFY(!QuotaAlerts().check(1 << 30, QuotaConfig{}, january));
}

QTEST_GUILESS_MAIN(tst_quota)
#include "tst_quota.moc"
