// What the user reads: captions and buttons that are not cut off in the
// program's font, an About box that holds its texts, tool tips that say what
// the bars show, and Qt's own texts in German.
#include "app/appsetup.h"
#include "app/settings.h"
#include "app/vardel.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

// "name: needed WxH in WxH" for every label or button of the panels whose text
// needs more room than it has.
QStringList cut_off_texts(vardel &w)
{
    QStringList cut;
    const auto report = [&cut](const QWidget *widget, QSize needed) {
        if (needed.width() > widget->width() || needed.height() > widget->height())
            cut << QStringLiteral("%1: needs %2x%3 in %4x%5")
                       .arg(widget->objectName())
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(widget->width())
                       .arg(widget->height());
    };
    for (QWidget *panel : {w.widget_display, w.widget_history, w.widget_details, w.widget_datarate,
                           w.widget_gps, w.widget_dr}) {
        for (const QLabel *label : panel->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                report(label, label->sizeHint());
        // A button draws its text inside its frame; the text's height is what
        // has to fit, the frame may be a little lower than the style would like.
        for (const QPushButton *button : panel->findChildren<QPushButton *>())
            report(button, {button->sizeHint().width(), button->fontMetrics().height()});
    }
    return cut;
}

} // namespace

class tst_layout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { set_dialog_font(); }

    void captions_fit_data();
    void captions_fit();
    void about_box_holds_its_texts();
    void tool_tips();
    void qt_texts_in_german();
};

void tst_layout::captions_fit_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("running");
    for (const char *language : {"de", "en"}) {
        QTest::addRow("%s, at start", language) << language << false;
        QTest::addRow("%s, demo, polling, data a day old", language) << language << true;
    }
}

void tst_layout::captions_fit()
{
    QFETCH(QString, language);
    QFETCH(bool, running);
    QVERIFY(install_language(language) || language == QLatin1String("de"));
    WindowFixture f;
    QVERIFY(f.is_valid());
    vardel &w = f.window();
    for (QAction *panel :
         {w.actionHistory, w.actionDetails, w.actionDaten, w.actionGPS, w.actionDR})
        panel->setChecked(true);
    if (running) {
        w.label_demo->setText(vardel::tr("* Demo Modus *"));
        w.label_timer->setText(QStringLiteral("86400") + vardel::tr(" Sekunden"));
        w.ButtonPolling->setText(vardel::tr("Datenabfrage beenden"));
    }
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QStringList cut = cut_off_texts(w);
    install_language(QStringLiteral("de"));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String(", "))));
}

void tst_layout::about_box_holds_its_texts()
{
    WindowFixture f;
    QVERIFY(f.is_valid());
    vardel &w = f.window();
    w.actionAbout->trigger();
    QMessageBox *box = visible_message_box();
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    auto *buttons = box->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    const QRect inside = box->rect();
    int texts = 0;
    for (QWidget *widget : box->findChildren<QWidget *>()) {
        const auto *label = qobject_cast<QLabel *>(widget);
        const auto *button = qobject_cast<QPushButton *>(widget);
        const bool own = (label && label->text().startsWith(QStringLiteral("Tessaro")))
                         || (button && button->isFlat());
        if (!own)
            continue;
        ++texts;
        QVERIFY2(widget->width() >= widget->sizeHint().width()
                     && widget->height() >= widget->sizeHint().height(),
                 qPrintable(widget->metaObject()->className()));
        QVERIFY(inside.contains(widget->geometry()));
        QVERIFY(!widget->geometry().intersects(buttons->geometry()));
    }
    QCOMPARE(texts, 2); // the title and the link
    // Room for the window title beside the title bar's buttons.
    QVERIFY(box->width() >= box->fontMetrics().horizontalAdvance(box->windowTitle()) + 150);
    box->accept();
}

void tst_layout::tool_tips()
{
    WindowFixture f("data_input = none\nbar_2_3 = -85\n");
    QVERIFY(f.is_valid());
    vardel &w = f.window();
    // Built from the configured limits, not from the defaults.
    QCOMPARE(w.rx_diagram->toolTip(), QStringLiteral("Signalstärke:\n"
                                                     "1 Balken = über -150 bis -90 dBm\n"
                                                     "2 Balken = über -90 bis -85 dBm\n"
                                                     "3 Balken = über -85 bis -70 dBm\n"
                                                     "4 Balken = über -70 bis -60 dBm\n"
                                                     "5 Balken = über -60 bis -50 dBm\n"
                                                     "6 Balken = über -50 bis -10 dBm"));
    // Every button and picture of the window says what it does or shows.
    QStringList silent;
    for (QWidget *widget :
         {static_cast<QWidget *>(w.history_diagram), static_cast<QWidget *>(w.label_arr_up),
          static_cast<QWidget *>(w.label_arr_down)})
        if (widget->toolTip().isEmpty())
            silent << widget->objectName();
    for (QPushButton *button : w.Ui_Form::centralWidget->findChildren<QPushButton *>())
        if (button->toolTip().isEmpty())
            silent << button->text();
    QCOMPARE(silent, QStringList());
}

void tst_layout::qt_texts_in_german()
{
    if (!install_qt_translation())
        VARDEL_PEER_MISSING(
            QStringLiteral("Qt's German translation (qtbase_de.qm) is not installed"));
    QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Speichern"));
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto *look_in = files.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    QVERIFY(look_in);
    QCOMPARE(look_in->text(), QStringLiteral("Suchen in:"));
}

QTEST_MAIN(tst_layout)
#include "tst_layout.moc"
