// English mode: the windows speak English with no German left in them, Qt's
// own texts follow the language, and the language comes from --lang or from
// Einstellungen > Sprache.
#include "app/appsetup.h"
#include "app/cmdline.h"
#include "app/language.h"
#include "app/viewstore.h"
#include "dialog/dialog.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QXmlStreamReader>
#include <QtTest>

#include <sys/stat.h>

// initTestCase collects the German words and installs English; the later slots rely on both, so
// one that switches the language has to switch back before it ends. The window slots gather what
// is shown with shown_texts and let german_in look for collected words or an umlaut. Slots that
// test the stored choice clear it first, as a value left behind would decide their result.
class tst_english : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windows_speak_english_data();
    void windows_speak_english();
    void message_boxes_speak_english();
    void qt_texts_follow_language();
    void language_option_data();
    void language_option();
    void chosen_language();
    void menu_stores_choice();

private:
    // Words of the German texts that no English text uses ("Daten",
    // "Verbindung", "keine", ...), read from the translation file.
    QSet<QString> german_words;
    QStringList german_in(const QStringList &texts) const;
};

namespace {

// Gives lower-case runs of three or more letters. The class takes ASCII letters alone here, so an
// umlaut splits a word: "geöffnet" leaves just "ffnet", as "ge" is too short. German source texts
// and window texts are split the same way, so the pieces still match, and german_in looks for
// umlauts separately.
QStringList words(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("[[:alpha:]]{3,}"));
    QStringList found;
    for (auto match = word.globalMatch(text); match.hasNext();)
        found << match.next().captured().toLower();
    return found;
}

// Strips markup, so that tag and attribute names are not taken for words of the text.
QString plain(const QString &text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Every text a user can see in a window: titles, captions, buttons, menus
// and their entries, tool tips and the content of text views.
QStringList shown_texts(QWidget *root)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    QStringList texts;
    for (QWidget *widget : widgets) {
        if (widget->isWindow())
            texts << widget->windowTitle();
        texts << widget->toolTip();
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << plain(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        else if (auto *group = qobject_cast<QGroupBox *>(widget))
            texts << group->title();
        else if (auto *menu = qobject_cast<QMenu *>(widget))
            texts << menu->title();
        else if (auto *edit = qobject_cast<QTextEdit *>(widget))
            texts << edit->toPlainText();
        // Menu entries are actions, not child widgets, so they are reached through the menu or
        // other widget that holds them.
        for (QAction *action : widget->actions())
            texts << action->text() << action->toolTip();
    }
    texts.removeAll(QString());
    return texts;
}

void clear_settings()
{
    // The temporary QSettings writes the change out when it is destroyed at the end of the
    // statement, so code that opens the settings next finds them empty.
    QSettings(QStringLiteral("Brenwick"), QStringLiteral("Vardel")).clear();
}

} // namespace

QStringList tst_english::german_in(const QStringList &texts) const
{
    // "word in: text", the text cut short around the word for long pages.
    static const QRegularExpression umlaut(QStringLiteral("[äöüÄÖÜß]"));
    QStringList german;
    for (const QString &text : texts) {
        QStringList found;
        if (const auto match = umlaut.match(text); match.hasMatch())
            found << match.captured();
        for (const QString &word : words(text))
            if (german_words.contains(word))
                found << word;
        for (const QString &word : found) {
            // Case is ignored because words() has lowered it. The excerpt starts 30 characters
            // before the hit, or at the start of the text if that is nearer: a hit at 100 shows 70
            // to 149, a hit at 10 shows 0 to 79.
            const qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive);
            german << word + QLatin1String(" in: ") + text.mid(qMax(0, at - 30), 80);
        }
    }
    return german;
}

void tst_english::initTestCase()
{
    QFile ts(QStringLiteral(VARDEL_TS_FILE));
    QVERIFY(ts.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&ts);
    QSet<QString> english_words;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = plain(xml.readElementText());
        } else if (xml.name() == QLatin1String("translation")) {
            const QString translation = plain(xml.readElementText());
            // A text that is the same in English says nothing about German. An empty translation
            // does differ, so the words of an untranslated text count as German.
            if (translation != source)
                for (const QString &word : words(source))
                    german_words << word;
            for (const QString &word : words(translation))
                english_words << word;
        }
    }
    // Done after the whole file is read, since a word of an early German text may turn up in a
    // later English one. Such shared words prove nothing and have to go.
    german_words -= english_words;
    // Guards against an empty collection, with which german_in would notice umlauts alone and most
    // German text would slip through.
    QVERIFY(german_words.contains(QStringLiteral("verbindung")));

    clear_settings();
    QVERIFY2(install_language(QStringLiteral("en")), "translations/vardel_en.qm beside the test");
}

void tst_english::cleanupTestCase()
{
    install_language(QStringLiteral("de"));
}

void tst_english::windows_speak_english_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("expected"); // one text the window must show
    QTest::newRow("main window") << "main"
                                 << "&File";
    QTest::newRow("connection dialog") << "dialog"
                                       << "Connection options";
    QTest::newRow("debug window") << "debug"
                                  << "Vardel Debug Window";
    QTest::newRow("dead reckoning") << "dr"
                                    << "Vardel Dead Reckoning";
    QTest::newRow("help") << "help"
                          << "Vardel Help";
    QTest::newRow("about") << "about"
                           << "About Vardel";
}

void tst_english::windows_speak_english()
{
    QFETCH(QString, window);
    QFETCH(QString, expected);
    // A window that has seen data and a closed channel, so that value
    // labels, status line and debug lines hold more than their first texts.
    WindowFixture fixture("data_input = udp\nudp_ip = 127.0.0.1\nudp_port = 1\n");
    QVERIFY(fixture.is_valid());
    vardel &w = fixture.window();
    w.set_dr(QStringLiteral("Sensor Failure: odometer"));
    w.open_dr_display();
    w.open_debugwindow();
    let_event_loop_turn();

    // A row added to the data needs its own branch below: a name that matches none leaves root
    // null, and shown_texts uses it without a check.
    QWidget *root = nullptr;
    std::unique_ptr<Dialog> dialog;
    if (window == QLatin1String("main")) {
        root = &w;
    } else if (window == QLatin1String("dialog")) {
        dialog = std::make_unique<Dialog>(&w);
        dialog->set_data_input(data_input, ip, udp_port, device_ip, tcp_port, serial_port,
                               baud_rate, true);
        root = dialog.get();
    } else if (window == QLatin1String("debug")) {
        root = w.debug_widget;
    } else if (window == QLatin1String("dr")) {
        root = w.dr_widget;
    } else if (window == QLatin1String("help")) {
        w.show_help(); // the page is read when first shown
        QVERIFY(w.view->source().path().endsWith(QLatin1String("/Description_Vardel.html")));
        // A page that failed to load has no German in it either, so a known English phrase must be
        // there first.
        QVERIFY(w.view->toPlainText().contains(QLatin1String("Vardel shows the state")));
        root = w.view;
    } else if (window == QLatin1String("about")) {
        w.about();
        // about() returns while its box is still open, so the box is looked up among the visible
        // ones and closed by hand at the end.
        root = visible_message_box();
        QVERIFY(root);
    }
    const QStringList texts = shown_texts(root);
    QVERIFY2(texts.contains(expected), qPrintable(texts.join(QLatin1String(" | "))));
    const QStringList german = german_in(texts);
    QVERIFY2(german.isEmpty(), qPrintable(german.join(QLatin1Char('\n'))));
    if (window == QLatin1String("about"))
        root->close();
}

void tst_english::message_boxes_speak_english()
{
    WindowFixture fixture(WindowFixture::no_config);
    QVERIFY(QDir().mkpath(fixture.file("config.txt"))); // there, but no file to read
    fixture.window();
    const QStringList texts = fixture.recorder().texts();
    QVERIFY(!texts.isEmpty());
    QVERIFY2(texts.first().startsWith(QLatin1String("The configuration file could not be opened")),
             qPrintable(texts.first()));
    QCOMPARE(fixture.recorder().boxes.first().title, QStringLiteral("Error"));
    QCOMPARE(german_in(texts), QStringList());
}

void tst_english::qt_texts_follow_language()
{
    // Builds a new button box on each call, so the text is the one Qt gives under the language
    // installed at that moment.
    const auto cancel = [] {
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        return buttons.button(QDialogButtonBox::Cancel)->text();
    };
    // False stands for a missing German translation of Qt, not for a failure of the program: the
    // German check is left out, the English ones still run, and the gap is reported last.
    const bool german_qt = install_language(QStringLiteral("de"));
    if (german_qt)
        QCOMPARE(cancel(), QStringLiteral("Abbrechen"));
    QVERIFY(install_language(QStringLiteral("en")));
    QCOMPARE(cancel(), QStringLiteral("Cancel"));
    QFileDialog files;
    // A native dialog has no Qt child widgets, so the label looked up next would not be found.
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto *look_in = files.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    QVERIFY(look_in);
    QCOMPARE(look_in->text(), QStringLiteral("Look in:"));
    if (!german_qt)
        VARDEL_PEER_MISSING(
            QStringLiteral("Qt's German translation (qtbase_de.qm) is not installed"));
}

void tst_english::language_option_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    const QString prog = QStringLiteral("/usr/bin/vardel");
    QTest::newRow("none") << QStringList{prog, "-di", "tcp"} << "";
    QTest::newRow("--lang en") << QStringList{prog, "--lang", "en"} << "en";
    QTest::newRow("--lang=en") << QStringList{prog, "--lang=en"} << "en";
    QTest::newRow("among others") << QStringList{prog, "-di", "tcp", "--lang", "de", "-snmp", "x"}
                                  << "de";
    QTest::newRow("later wins") << QStringList{prog, "--lang", "de", "--lang=en"} << "en";
    QTest::newRow("last position, no value") << QStringList{prog, "--lang"} << "";
}

void tst_english::language_option()
{
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    // The "::" reaches the program's function; without it the name would mean this slot, which
    // takes no arguments.
    QCOMPARE(::language_option(args), expected);
}

void tst_english::chosen_language()
{
    clear_settings();
    QCOMPARE(::chosen_language(QString()), QStringLiteral("de"));
    store_language(QStringLiteral("en"));
    QCOMPARE(::chosen_language(QString()), QStringLiteral("en"));
    QCOMPARE(::chosen_language(QStringLiteral("de")), QStringLiteral("de"));
    // An unknown language in the option is passed over in favour of the stored "en", not of the
    // default "de".
    QCOMPARE(::chosen_language(QStringLiteral("fr")), QStringLiteral("en"));
    // Writes past store_language to plant an unknown value; with no option given, the result then
    // falls back to "de".
    QSettings(QStringLiteral("Brenwick"), QStringLiteral("Vardel"))
        .setValue(QStringLiteral("language"), QStringLiteral("xx"));
    QCOMPARE(::chosen_language(QString()), QStringLiteral("de"));
    clear_settings();
    // The tools follow the environment's locale instead.
    QCOMPARE(language_of_locale(QLocale(QLocale::German, QLocale::Austria)), QStringLiteral("de"));
    QCOMPARE(language_of_locale(QLocale::c()), QStringLiteral("de"));
    QCOMPARE(language_of_locale(QLocale(QLocale::English, QLocale::UnitedStates)),
             QStringLiteral("en"));
    QCOMPARE(language_of_locale(QLocale(QLocale::French, QLocale::France)), QStringLiteral("en"));
    // A FIFO in place of the settings file: German, and no wait for a writer.
    const QString file = view_settings_file();
    // mkfifo fails if the path exists, so a settings file left by the steps above has to go first.
    QFile::remove(file);
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
    QCOMPARE(::chosen_language(QString()), QStringLiteral("de"));
    store_language(QStringLiteral("en"));
    // Storing must neither replace the FIFO with a regular file nor hang: opening one end of a
    // FIFO normally waits until the other end is opened.
    QVERIFY(QFileInfo(file).isFile() == false);
    // Left in place, the FIFO would keep the next slot from storing its choice.
    QFile::remove(file);
}

void tst_english::menu_stores_choice()
{
    clear_settings();
    WindowFixture fixture;
    vardel &w = fixture.window();
    auto *german = w.findChild<QAction *>(QStringLiteral("actionLanguage_de"));
    auto *english = w.findChild<QAction *>(QStringLiteral("actionLanguage_en"));
    QVERIFY(german && english);
    // The menu shows the stored choice, not the language in use: English is installed for this
    // test, yet with nothing stored German is checked.
    QVERIFY(german->isChecked());
    english->trigger();
    QVERIFY(english->isChecked());
    QVERIFY(!german->isChecked());
    QCOMPARE(stored_language(), QStringLiteral("en"));
    QVERIFY(w.label_status->text().contains(QLatin1String("next start")));
    // The next window starts with the choice checked.
    QVERIFY(fixture.build().findChild<QAction *>(QStringLiteral("actionLanguage_en"))->isChecked());
    clear_settings();
}

QTEST_MAIN(tst_english)
#include "tst_english.moc"
