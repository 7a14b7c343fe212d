// The window the tests drive, built in a scratch directory that is the working
// directory for the fixture's life: config.txt, the log file and whatever a
// test saves stay apart from every other test's.
#pragma once

#include "app/settings.h"
#include "app/vardel.h"
#include "testsupport.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

// A fresh directory made the working directory, with the user's configuration
// folder inside it (xdg/vardel); the previous ones are in force again once
// the object is gone.
class ScratchDir
{
public:
    ScratchDir()
    {
        QDir::setCurrent(dir.path());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("xdg"))));
    }
    ~ScratchDir()
    {
        QDir::setCurrent(previous);
        qputenv("XDG_CONFIG_HOME", previous_config_home);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    bool is_valid() const { return dir.isValid(); }
    QString path() const { return dir.path(); }
    QString file(const QString &name) const { return dir.filePath(name); }

private:
    QString previous = QDir::currentPath(); // taken before the directory exists
    QByteArray previous_config_home = qgetenv("XDG_CONFIG_HOME");
    QTemporaryDir dir;
};

// Settings globals reset, config.txt written, message boxes answered at once
// and recorded; the window is built on request, so that a test can still set
// settings globals between the config file and the window.
class WindowFixture
{
public:
    // Recorded: answered at once and kept in recorder(). Shown: opened for
    // real, for tests that count the boxes on screen or record boxes only
    // part of the time themselves.
    enum class Boxes { recorded, shown };
    struct NoConfig
    {
    };
    static constexpr NoConfig no_config{};

    // config.txt holds the given lines of the program's section; by default
    // they open no input channel.
    explicit WindowFixture(const QByteArray &settings = "data_input = none\n",
                           Boxes boxes = Boxes::recorded)
        : WindowFixture(no_config, boxes)
    {
        write_config(settings);
    }

    // No config.txt at all, as on a first start.
    explicit WindowFixture(NoConfig, Boxes boxes = Boxes::recorded)
    {
        reset_settings();
        if (boxes == Boxes::recorded)
            recorded = std::make_unique<MessageRecorder>();
    }

    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    // Replaces config.txt; read by the next window built. The history store
    // is off unless the settings switch it on: a test about something else
    // starts no store thread and leaves no database file.
    void write_config(const QByteArray &settings)
    {
        write_config_file("[Configuration for Vardel]\nhistory = no\n" + settings + "[End]\n");
    }
    // Exactly these bytes, for files the program has to refuse.
    void write_config_file(const QByteArray &bytes)
    {
        QFile config(scratch.file(QStringLiteral("config.txt")));
        config_written = config.open(QIODevice::WriteOnly | QIODevice::Truncate)
                         && config.write(bytes) == bytes.size();
    }

    // A new window; an earlier one is destroyed before the new one reads
    // config.txt and the stored view settings.
    vardel &build(const QStringList &arguments = {})
    {
        built.reset();
        built = std::make_unique<vardel>(arguments);
        return *built;
    }
    // The window, built on first use from what the settings then hold.
    vardel &window() { return built ? *built : build(); }

    // Only with Boxes::recorded.
    MessageRecorder &recorder()
    {
        Q_ASSERT(recorded);
        return *recorded;
    }

    // The scratch directory exists and config.txt was written as asked.
    bool is_valid() const { return scratch.is_valid() && config_written; }
    QString path() const { return scratch.path(); }
    QString file(const QString &name) const { return scratch.file(name); }

private:
    // Destroyed in reverse order: the window first, then the recorder, which
    // keeps answering boxes while the window goes, then the directory.
    ScratchDir scratch;
    std::unique_ptr<MessageRecorder> recorded;
    std::unique_ptr<vardel> built;
    bool config_written = true;
};

// Lines of the debug window that contain `text`.
inline int debug_lines_containing(const vardel &w, const QString &text)
{
    return int(w.debug_window->toPlainText().split(QLatin1Char('\n')).filter(text).size());
}

// Message boxes of the window that are on screen.
inline int open_boxes(const vardel &w)
{
    int open = 0;
    for (const QMessageBox *box : w.findChildren<QMessageBox *>())
        open += box->isVisible();
    return open;
}

// The top-level message box on screen (the About box, say), or null.
inline QMessageBox *visible_message_box()
{
    QMessageBox *found = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *candidate = qobject_cast<QMessageBox *>(top); candidate && candidate->isVisible())
            found = candidate;
    return found;
}
