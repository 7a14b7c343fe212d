// The English translation stays complete: lupdate run over today's sources
// finds no text without English, and no English that the sources no longer
// use; every translation keeps the placeholders of its German text.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

class tst_translation : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots and skips them if it fails, so they can rely on
    // both lists being filled.
    void initTestCase();
    void every_text_has_english();
    void no_english_without_text();
    void placeholders_kept();

private:
    struct Message
    {
        QString context;
        QString source;
        QString translation;
        bool unfinished = false;
    };
    static QList<Message> read_ts(const QString &file);
    // The context belongs to the key because the same German text may occur in two contexts and
    // needs a translation in each.
    static QString key(const Message &m) { return m.context + QLatin1String(" | ") + m.source; }

    QList<Message> committed; // translations/vardel_en.ts as it is
    QList<Message> updated;   // the same after lupdate over the sources
};

QList<tst_translation::Message> tst_translation::read_ts(const QString &file)
{
    QList<Message> messages;
    QFile in(file);
    // A file that cannot be opened gives an empty list, which initTestCase() treats as a failure.
    if (!in.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&in);
    QString context;
    Message message;
    // A parse error also ends this loop; the messages completed until then are returned.
    while (!xml.atEnd()) {
        xml.readNext();
        const auto name = xml.name();
        // Stored at the end tag, when source and translation have both been read.
        if (xml.isEndElement() && name == QLatin1String("message"))
            messages << message;
        if (!xml.isStartElement())
            continue;
        if (name == QLatin1String("name")) {
            // Applies to the messages that follow, until the next context names itself.
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Starts from an empty message, so that nothing of the one before is carried over if
            // an element is absent.
            message = Message{context, {}, {}, false};
        } else if (name == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // The attributes must be read first, as readElementText() moves the reader on to the
            // end tag.
            const auto type = xml.attributes().value(QLatin1String("type")).toString();
            // Texts marked as vanished or obsolete count as unfinished too, since none of the
            // three is a translation in use.
            message.unfinished = type == QLatin1String("unfinished")
                                 || type == QLatin1String("vanished")
                                 || type == QLatin1String("obsolete");
            message.translation = xml.readElementText();
        }
    }
    return messages;
}

void tst_translation::initTestCase()
{
    committed = read_ts(QStringLiteral(VARDEL_TS_FILE));
    QVERIFY2(!committed.isEmpty(), VARDEL_TS_FILE);

    // Deletes itself with its contents when this function returns, so the updated file has to be
    // read before then.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("vardel_en.ts"));
    // lupdate writes into the file it is given; working on a copy keeps the test from changing the
    // sources.
    QVERIFY(QFile::copy(QStringLiteral(VARDEL_TS_FILE), copy));
    // A copy takes over the permissions of its original, so a read-only source tree would
    // otherwise stop lupdate from writing.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    // The same call as the build's vardel_lupdate target, on the copy.
    QProcess lupdate;
    // Relative paths among the options are resolved from here.
    lupdate.setWorkingDirectory(QStringLiteral(VARDEL_SOURCE_DIR));
    // Puts error output into the same stream, so that readAll() below shows it when the run fails.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    // The options arrive as one string joined by bars and are split into separate arguments, with
    // no shell and no quoting involved.
    QStringList args = QStringLiteral(VARDEL_LUPDATE_OPTIONS).split(QLatin1Char('|'));
    args << QStringLiteral("-ts") << copy;
    lupdate.start(QStringLiteral(VARDEL_LUPDATE), args);
    QVERIFY2(lupdate.waitForFinished(120000), "lupdate did not finish");
    // A crash is tested apart from the exit code, which means nothing after one.
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
             lupdate.readAll().constData());
    updated = read_ts(copy);
    QVERIFY(!updated.isEmpty());
}

void tst_translation::every_text_has_english()
{
    QStringList missing;
    for (const Message &m : updated)
        if (m.unfinished || m.translation.isEmpty())
            missing << key(m);
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("without English (build vardel_lupdate, then translate "
                                       "translations/vardel_en.ts):\n")
                        + missing.join(QLatin1Char('\n'))));
}

void tst_translation::no_english_without_text()
{
    QSet<QString> in_sources;
    for (const Message &m : updated)
        in_sources << key(m);
    QStringList stale;
    // Looks from the other side: a committed entry whose key the updated copy no longer has. A
    // change to the German wording changes the key, so the old entry turns up here.
    for (const Message &m : committed)
        if (!in_sources.contains(key(m)))
            stale << key(m);
    QVERIFY2(stale.isEmpty(),
             qPrintable(QStringLiteral("no longer in the sources (build vardel_lupdate):\n")
                        + stale.join(QLatin1Char('\n'))));
}

void tst_translation::placeholders_kept()
{
    // A lost %1 drops a value from the message; a stray one shows "%2".
    static const QRegularExpression placeholder(QStringLiteral("%(?:n|L?\\d)"));
    // Finds %n, %1 and the localised form %L1, each with the text that matched, so %1 and %L1
    // count as different.
    const auto placeholders = [](const QString &text) {
        QStringList found;
        for (auto match = placeholder.globalMatch(text); match.hasNext();)
            found << match.next().captured();
        // Sorted because a translation may place its values in another order. Repeats are kept, so
        // using %1 twice where the source has it once is a difference.
        found.sort();
        return found;
    };
    QStringList broken;
    for (const Message &m : committed)
        if (!m.unfinished && placeholders(m.source) != placeholders(m.translation))
            broken << key(m) + QLatin1String(" -> ") + m.translation;
    // All broken entries are gathered first, so that one run names every one of them.
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

// No application object is needed: the process is waited for directly, without an event loop.
QTEST_APPLESS_MAIN(tst_translation)
#include "tst_translation.moc"
