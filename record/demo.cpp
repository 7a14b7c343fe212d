#include "app/paths.h"
#include "app/settings.h"
#include "app/vardel.h"
#include "record/logreader.h"

#include <QActionGroup>
#include <QMenu>
#include <QTimer>

#include <algorithm>

void vardel::build_demo()
{
    timer_demo = new QTimer;
    connect(timer_demo, &QTimer::timeout, this, &vardel::run_demo);
    timer_demo_scan = new QTimer(this);
    timer_demo_scan->setSingleShot(true);
    timer_demo_scan->setInterval(0);
    connect(timer_demo_scan, &QTimer::timeout, this, &vardel::scan_demo);
    // After poll_data(), which was connected first.
    connect(timer_polling, &QTimer::timeout, this, &vardel::demo_polling);

    // A recording of minutes would take hours at one record per demo_rate.
    menu_demo_speed = new QMenu(tr("Demo-Geschwindigkeit"), this);
    menu_demo_speed->setObjectName(QStringLiteral("menuDemoSpeed"));
    auto *speeds = new QActionGroup(menu_demo_speed);
    for (const int factor : {1, 2, 5, 10, 60}) {
        QAction *action = menu_demo_speed->addAction(QStringLiteral("%1×").arg(factor));
        action->setCheckable(true);
        action->setChecked(factor == demo_speed);
        action->setData(factor);
        speeds->addAction(action);
        connect(action, &QAction::triggered, this, [this, factor] { set_demo_speed(factor); });
    }
    const QList<QAction *> file_actions = menuDatei->actions();
    const qsizetype demo_at = file_actions.indexOf(actionDemo);
    menuDatei->insertMenu(file_actions.value(demo_at + 1), menu_demo_speed);
}

void vardel::set_demo_speed(int factor)
{
    demo_speed = std::max(1, factor);
    if (timer_demo->isActive())
        timer_demo->setInterval(std::max(1, demo_rate / demo_speed));
}

void vardel::start_demo(bool d)
{
    if (record) {
        message_box(QMessageBox::Critical, tr("Fehler"),
                    tr("Demo Modus kann nicht ausgeführt werden\nwährend Daten aufgezeichnet "
                       "werden"));
        actionDemo->setChecked(false);
        return;
    }

    if (d && !demo) {
        // The live second so far is stored before the replay takes over, and
        // the replay's readings raise no alerts of their own.
        session.finish();
        store_feed.tick(true);
        live_alert_rules = alert_rules;
    } else if (!d && demo) {
        alert_rules = live_alert_rules;
        alert_rules.set_enabled(action_alerts->isChecked() && alerts != QLatin1String("no"));
    }
    // The counters' reset on the way into or out of a demo is shown, not
    // stored: the replay's scratch reading takes it.
    demo = demo || d;
    up_new = 0;
    down_new = 0;
    QString zero_up = QStringLiteral("0");
    QString zero_down = QStringLiteral("0");
    set_data_rate(zero_up, zero_down);
    demo = d;
    mark_history_window();

    if (!d) {
        note_event(history::event_demo_stopped);
        timer_demo->stop();
        timer_demo_scan->stop();
        demo_at_top = false;
        demo_reader.close();
        demo_data.clear();
        label_demo->setText(QString());
        clear_display();
        open_input_channel();
        return;
    }

    write_debug_window(tr("Demo Modus: Daten kommen aus der Log Datei"));
    label_demo->setStyleSheet(QStringLiteral("QLabel {color : red; }"));
    label_demo->setText(tr("* Demo Modus *"));

    timer_demo_scan->stop();
    demo_at_top = false;
    QString refusal;
    if (!demo_reader.open(beside_config(log_file_name), &refusal)) {
        if (!refusal.isEmpty())
            write_debug_window(tr("Fehler: ") + beside_config(log_file_name) + QLatin1Char(' ')
                               + refusal);
        // While the demo is stuck every tick comes back here: the box is not
        // opened again while it is still on screen, the debug line repeats.
        message_box(QMessageBox::Critical, tr("Fehler"),
                    tr("Log-Datei konnte nicht geöffnet werden \n Demo wird nicht ausgeführt")
                        + QLatin1Char('\n') + beside_config(log_file_name));
        write_debug_window(tr("Fehler: Demo Modus kann nicht ausgeführt werden"));
        return;
    }

    // One record is played, the next one waits in demo_data: the file is
    // read as the replay goes, never whole.
    demo_data.clear();
    demo_at_top = true;
    scan_demo();
}

void vardel::scan_demo()
{
    if (!demo)
        return;
    QString record;
    const LogRecordReader::Step step = demo_reader.next_within(log_scan_slice, &record);
    for (const qint64 size : demo_reader.take_skipped())
        write_debug_window(tr("Demo Modus: Datensatz mit %1 Bytes übersprungen (mehr als %2)")
                               .arg(size)
                               .arg(log_record_limit));
    if (step == LogRecordReader::Step::more) {
        // The window gets its turn before the next slice.
        timer_demo_scan->start();
        return;
    }
    if (!demo_at_top) {
        if (step == LogRecordReader::Step::record)
            demo_data.append(record);
        return;
    }
    demo_at_top = false;
    if (step == LogRecordReader::Step::end) {
        message_box(QMessageBox::Critical, tr("Fehler"),
                    tr("Leere Log-Datei") + QLatin1Char('\n') + beside_config(log_file_name));
        return;
    }

    // Live data and replayed data must not mix.
    close_channels();

    clear_display();
    split_lines(record);
    // At the end of the file the demo starts again: not a new demo.
    const bool again = timer_demo->isActive();
    queue_demo_record();
    timer_demo->start(std::max(1, demo_rate / demo_speed));
    if (!again)
        note_event(history::event_demo_started);
}

void vardel::run_demo()
{
    // The next record is still being looked for: this tick waits.
    if (timer_demo_scan->isActive())
        return;
    if (demo_data.isEmpty()) {
        start_demo(demo); // from the top of the file again
        return;
    }
    QString next = demo_data.takeFirst();
    split_lines(next);
    queue_demo_record();
}

void vardel::queue_demo_record()
{
    if (!demo || !demo_data.isEmpty() || timer_demo_scan->isActive())
        return;
    scan_demo();
}

void vardel::demo_polling()
{
    if (!demo)
        return;
    run_demo();
}
