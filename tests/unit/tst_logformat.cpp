// The data log's format: the bytes of one entry, the cut-back of an
// oversized file and the split of a file into replay records.
#include "record/logformat.h"

#include <QtTest>

// Checks the data log in the three forms it passes through: bytes written for a sentence, a file
// cut back to a length, and text split into records for replay. The tables test each function by
// itself with small inputs. One further test chains them, building a log with log_entry_bytes()
// until it is over the size limit, cutting it with log_cut_length() and reading the rest with
// split_log_records(). The end marker links them, since writing adds it, cutting looks for it and
// splitting removes it.
class tst_logformat : public QObject
{
    Q_OBJECT

private slots:
    void entry_bytes_data();
    void entry_bytes();
    void cut_length_data();
    void cut_length();
    void cut_of_a_full_log_keeps_whole_records();
    void records_data();
    void records();
};

void tst_logformat::entry_bytes_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("tail");

    QTest::newRow("text sentence")
        << "$GPTXT,MGSTA,-67,1,35*4A" << QByteArray("$GPTXT,MGSTA,-67,1,35*4A\n") << "\n";
    QTest::newRow("position sentence")
        << "$GPGGA,120000,4722.6140,N*1F" << QByteArray("$GPGGA,120000,4722.6140,N*1F\n") << "\n";
    // The MGSMIA sentence closes a record, so the marker with its line ends follows the sentence's
    // own line feed.
    QTest::newRow("record end") << "$GPTXT,MGSMIA,1*22"
                                << QByteArray("$GPTXT,MGSMIA,1*22\n\n\r***end of data***\n\r")
                                << "\n\n\r***end of data***\n\r";
    // Not recorded at all: no line, and no marker either.
    QTest::newRow("end type of a foreign family") << "$GPRMC,MGSMIA*00" << QByteArray() << "\n";
    QTest::newRow("foreign family") << "$GPRMC,1,2*00" << QByteArray() << "\n";
    QTest::newRow("family test is case-sensitive") << "$gptxt,MGSTA*00" << QByteArray() << "\n";
    // The family is searched for in the whole line, and neither a $ nor a position at the start is
    // required.
    QTest::newRow("family anywhere in the line")
        << "x GPGGA*00" << QByteArray("x GPGGA*00\n") << "\n";
    // The degree sign is written as the single byte b0, as in Latin-1; UTF-8 would make two bytes
    // of it.
    QTest::newRow("8-bit text") << QString::fromLatin1("$GPTXT,EKF,25\xb0*00")
                                << QByteArray("$GPTXT,EKF,25\xb0*00\n") << "\n";
}

void tst_logformat::entry_bytes()
{
    QFETCH(QString, sentence);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, tail);
    QCOMPARE(log_entry_bytes(sentence), bytes);
    QCOMPARE(log_entry_tail(sentence), tail);
}

void tst_logformat::cut_length_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("keep_limit");
    QTest::addColumn<qint64>("kept");

    // 2 + 17 + 2 = 21 bytes. With two lines of 6 bytes before it a record has 33, and two records
    // have 66.
    const QByteArray end = "\n\r***end of data***\n\r";
    const QByteArray rec1 = "$A*00\n$M*00\n" + end; // 33 bytes
    const QByteArray rec2 = "$B*00\n$M*00\n" + end; // ends at 66

    QTest::newRow("empty file") << QByteArray() << qint64(100) << qint64(0);
    QTest::newRow("no marker: nothing survives")
        << QByteArray(300, 'x') << qint64(100) << qint64(0);
    QTest::newRow("marker ends exactly at the limit") << rec1 + rec2 << qint64(66) << qint64(66);
    // The marker has to lie within the limit completely. The second ends at 66, past 65, so the
    // cut falls back to the end of the first at 33.
    QTest::newRow("marker ends one byte past the limit") << rec1 + rec2 << qint64(65) << qint64(33);
    QTest::newRow("last of several markers within the limit") << rec1 + rec2 + "$C*00\n"
                                                              << qint64(70) << qint64(66);
    // The first marker ends at 33, past the limit of 30, and there is no earlier one to fall back
    // to, so the whole content goes.
    QTest::newRow("limit cuts into the first marker") << rec1 + rec2 << qint64(30) << qint64(0);
    QTest::newRow("marker text without its line ends does not count")
        << QByteArray("$A*00\n***end of data***$B*00\n") << qint64(100) << qint64(0);
    QTest::newRow("content shorter than the limit") << rec1 << qint64(1000) << qint64(33);
}

void tst_logformat::cut_length()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, keep_limit);
    QFETCH(qint64, kept);
    QCOMPARE(log_cut_length(content, keep_limit), kept);
}

// A log as recording builds it, past the size limit: what survives the cut
// ends with a record and replays as whole sentences only.
void tst_logformat::cut_of_a_full_log_keeps_whole_records()
{
    QByteArray log;
    for (int n = 0; log.size() <= log_size_limit; ++n) {
        log += log_entry_bytes(QStringLiteral("$GPTXT,MGSTA,-%1,1,35*00").arg(60 + n % 30));
        // True for n = 6, 13, 20 and so on: seven value sentences, then the one that closes the
        // record.
        if (n % 7 == 6)
            log += log_entry_bytes(QStringLiteral("$GPTXT,MGSMIA,%1*00").arg(n));
    }
    const qint64 kept = log_cut_length(log);
    QVERIFY(kept > 0);
    QVERIFY(kept <= log_keep_limit);
    // A record has 7 * 25 bytes of values and 39 bytes plus the digits of n for its end, so 219
    // with a five-digit n. That is below 240, and a larger gap would mean that a complete record
    // was thrown away needlessly.
    QVERIFY(kept > log_keep_limit - 8 * 30); // at most one record is lost
    const QByteArray head = log.left(kept);
    QVERIFY(head.endsWith(log_record_end_bytes()));

    const QStringList records = split_log_records(QString::fromLatin1(head));
    // The last record is left out, being just the line end after the final marker; it is compared
    // separately below.
    for (int i = 0; i + 1 < records.size(); ++i) {
        const QStringList lines = records[i].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            // The line ends around a marker stay in the records. The "\n\n\r" before it leaves a
            // lone "\r" as the last line, and the "\n\r" after it puts a "\r" in front of the next
            // record's first sentence, hence the second prefix allowed below.
            if (line == QLatin1String("\r"))
                continue;
            QVERIFY2(line.startsWith(QLatin1String("$GPTXT,"))
                         || line.startsWith(QLatin1String("\r$GPTXT,")),
                     qPrintable(line));
            // A sentence cut in the middle would lack this ending.
            QVERIFY2(line.endsWith(QLatin1String("*00")), qPrintable(line));
        }
        QVERIFY(records[i].contains(QLatin1String("MGSMIA")));
    }
    QCOMPARE(records.last(), QStringLiteral("\n\r"));
}

void tst_logformat::records_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("records");

    QTest::newRow("empty file") << "" << QStringList();
    QTest::newRow("no marker: one record") << "$A*00\n" << QStringList{"$A*00\n"};
    QTest::newRow("as written: the final line end is a record")
        << "$A*00\n$M*00\n\n\r***end of data***\n\r" << QStringList{"$A*00\n$M*00\n\n\r", "\n\r"};
    QTest::newRow("two records")
        << "$A*00\n\n\r***end of data***\n\r$B*00\n\n\r***end of data***\n\r"
        << QStringList{"$A*00\n\n\r", "\n\r$B*00\n\n\r", "\n\r"};
    // Empty pieces are dropped, so markers in a row give no records, whereas a piece of mere line
    // ends counts as one.
    QTest::newRow("only markers") << "***end of data******end of data***" << QStringList();
    QTest::newRow("only line ends: one record") << "\n\n" << QStringList{"\n\n"};
    QTest::newRow("marker is case-sensitive")
        << "$A***END OF DATA***" << QStringList{"$A***END OF DATA***"};
}

void tst_logformat::records()
{
    QFETCH(QString, text);
    QFETCH(QStringList, records);
    QCOMPARE(split_log_records(text), records);
}

// No application object is created, since these functions work on strings and bytes without
// windows or an event loop.
QTEST_APPLESS_MAIN(tst_logformat)
#include "tst_logformat.moc"
