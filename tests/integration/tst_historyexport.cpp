// Datei > Verlauf exportieren... in the window: the dialog, the file chooser,
// the export on its own thread and the message afterwards; a store without
// readings says so instead of writing an empty file.
#include "dialog/exportdialog.h"
#include "store/database.h"
#include "store/schema.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Readings of the last minutes, one of them without a position.
bool fill(const QString &file, int count)
{
    const QString connection = QStringLiteral("tst_historyexport");
    bool ok = false;
    {
        history::DbAddress address;
        address.file = file;
        QSqlDatabase db = history::open_for_write(address, connection);
        QSqlQuery insert(db);
        ok = insert.prepare(history::upsert_sql(history::Dialect::sqlite, history::readings_table,
                                                history::reading_columns()));
        const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
        for (int i = 0; ok && i < count; ++i) {
            const QVariant position = i == 0 ? QVariant(QMetaType(QMetaType::Double)) : 47.0 + i;
            for (const QVariant &value :
                 {QVariant(QStringLiteral("bus")), QVariant(now - 1000 * (count - i)),
                  QVariant(-70.0), QVariant(QStringLiteral("LTE")), QVariant(QStringLiteral("ok")),
                  QVariant(40.0), QVariant(12.0), QVariant(1), QVariant(2), position, position,
                  QVariant(5), QVariant(QStringLiteral("udp")), QVariant(1), QVariant(0.9),
                  QVariant(400.0)})
                insert.addBindValue(value);
            ok = insert.exec();
        }
    }
    history::close_database(connection);
    return ok;
}

} // namespace

// The fixture switches the store off unless asked.
const QByteArray with_store = "data_input = none\nhistory = yes\n";

class tst_historyexport : public QObject
{
    Q_OBJECT

private:
    // Chooses in the dialog and in the file chooser as a user would.
    static void choose(vardel &window, int period, int format, const QString &file)
    {
        window.action_export_history->trigger();
        auto *dialog = window.findChild<HistoryExportDialog *>();
        QVERIFY(dialog);
        dialog->period_box->setCurrentIndex(period);
        dialog->format_box->setCurrentIndex(format);
        dialog->accept();
        QFileDialog *chooser = nullptr;
        QTRY_VERIFY((chooser = window.findChild<QFileDialog *>()));
        chooser->selectFile(file);
        static_cast<QDialog *>(chooser)->accept(); // what the Save button does
    }

private slots:
    void exports_in_the_background_and_reports();
    void empty_range_writes_nothing();
    void missing_store_is_named();
    void store_switched_off_says_so();
};

void tst_historyexport::exports_in_the_background_and_reports()
{
    WindowFixture fixture(with_store);
    QVERIFY(fill(fixture.file(QStringLiteral("vardel_history.sqlite")), 30));
    vardel &window = fixture.window();
    const QString file = fixture.file(QStringLiteral("fahrt.gpx"));
    choose(window, 0, 0, file); // letzte Stunde, GPX
    QTRY_COMPARE(fixture.recorder().boxes.size(), 1);
    QCOMPARE(fixture.recorder().boxes.first().text,
             QStringLiteral("29 Messungen exportiert nach\n") + file);
    QVERIFY(window.action_export_history->isEnabled());
    QFile gpx(file);
    QVERIFY(gpx.open(QIODevice::ReadOnly));
    QCOMPARE(gpx.readAll().count("<trkpt "), 29);
}

void tst_historyexport::empty_range_writes_nothing()
{
    WindowFixture fixture(with_store);
    QVERIFY(fill(fixture.file(QStringLiteral("vardel_history.sqlite")), 1));
    vardel &window = fixture.window();
    const QString file = fixture.file(QStringLiteral("leer.kml"));
    choose(window, 3, 1, file); // alles, KML: the one reading has no position
    QTRY_COMPARE(fixture.recorder().boxes.size(), 1);
    QVERIFY(fixture.recorder().boxes.first().text.startsWith(
        QStringLiteral("Im gewählten Zeitraum gibt es keine Messungen")));
    QVERIFY(!QFile::exists(file));
}

void tst_historyexport::missing_store_is_named()
{
    // A folder that does not exist: the store cannot make the file either.
    WindowFixture fixture(with_store + "history_db = kein_ordner/verlauf.sqlite\n");
    vardel &window = fixture.window();
    window.action_export_history->trigger();
    QCOMPARE(fixture.recorder().boxes.size(), 1);
    QVERIFY(fixture.recorder().boxes.first().text.startsWith(
        QStringLiteral("Es gibt noch keinen Verlauf zum Exportieren")));
    QVERIFY(!window.findChild<HistoryExportDialog *>());
}

void tst_historyexport::store_switched_off_says_so()
{
    WindowFixture fixture("data_input = none\nhistory = no\n");
    QVERIFY(fill(fixture.file(QStringLiteral("vardel_history.sqlite")), 3));
    vardel &window = fixture.window();
    window.action_export_history->trigger();
    QCOMPARE(fixture.recorder().texts(),
             QStringList{QStringLiteral("Der Verlauf ist ausgeschaltet (history = no in "
                                        "config.txt): es gibt keine Messungen zum Exportieren.")});
}

QTEST_MAIN(tst_historyexport)
#include "tst_historyexport.moc"
