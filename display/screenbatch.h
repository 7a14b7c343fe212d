// Screen output held back while one input notification is worked off. A
// flood of sentences then changes each label, picture and text pane once per
// event-loop turn instead of once per sentence. Outside a batch every change
// is shown at once, after whatever still waits. Knows nothing of the window:
// it holds label texts, pane lines and paint jobs and shows them in order.
// Texts and lines are shown as plain text, never as markup.
#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QTextEdit;

class ScreenBatch : public QObject
{
public:
    ScreenBatch() = default;

    // Opens a batch for the life of the object; batches nest, and what they
    // held is shown once the outermost one has closed and the loop turns.
    class Scope
    {
    public:
        explicit Scope(ScreenBatch &batch);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        ScreenBatch &batch;
    };

    bool is_open() const { return depth > 0; }

    // Only the last text given to a label within a batch is shown.
    void set_text(QLabel *label, const QString &text);
    // Lines for a text pane, appended in one edit (one layout of the pane).
    void append_line(QTextEdit *pane, const QString &line);
    // Empties the pane; lines that still wait for it are dropped.
    void clear_pane(QTextEdit *pane);
    // A paint job for one part of the screen (named by `key`); a later job
    // for the same key replaces the waiting one, which so never runs.
    void paint(const void *key, std::function<void()> job);

    // Shows everything that waits now, outside any batch (timers, resets,
    // saving, opening windows: whatever they show must come after it).
    void show_waiting();

private:
    struct Job
    {
        const void *key;
        std::function<void()> run;
    };
    struct Pane
    {
        QTextEdit *pane;
        bool clear;
        QStringList lines;
    };

    void open();
    void close();
    // Whether a change can be shown at once; if so, what waits is shown first.
    bool show_directly();
    Pane &pane_of(QTextEdit *pane);

    int depth = 0;
    bool waiting = false;
    bool scheduled = false;
    QList<QPair<QLabel *, QString>> labels;
    QList<Job> jobs;
    QList<Pane> panes;
};
