#include "app/paths.h"
#include "app/settings.h"
#include "app/vardel.h"
#include "record/logformat.h"

#include <QFile>
#include <QTimer>

void vardel::build_demo()
{
    timer_demo = new QTimer;
    connect(timer_demo, &QTimer::timeout, this, &vardel::run_demo);
    // After poll_data(), which was connected first.
    connect(timer_polling, &QTimer::timeout, this, &vardel::demo_polling);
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

    demo = d;
    up_new = 0;
    down_new = 0;
    QString zero_up = QStringLiteral("0");
    QString zero_down = QStringLiteral("0");
    set_data_rate(zero_up, zero_down);

    if (!d) {
        history_event(history::event_demo_stopped);
        timer_demo->stop();
        label_demo->setText(QString());
        clear_display();
        open_input_channel();
        return;
    }

    write_debug_window(tr("Demo Modus: Daten kommen aus der Log Datei"));
    label_demo->setStyleSheet(QStringLiteral("QLabel {color : red; }"));
    label_demo->setText(tr("* Demo Modus *"));

    QFile log(beside_config(log_file_name));
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // While the demo is stuck every tick comes back here: the box is not
        // opened again while it is still on screen, the debug line repeats.
        message_box(QMessageBox::Critical, tr("Fehler"),
                    tr("Log-Datei konnte nicht geöffnet werden \n Demo wird nicht ausgeführt")
                        + QLatin1Char('\n') + beside_config(log_file_name));
        write_debug_window(tr("Fehler: Demo Modus kann nicht ausgeführt werden"));
        return;
    }
    const QString text = QString::fromLatin1(log.readAll());
    log.close();

    demo_data = split_log_records(text);
    if (demo_data.isEmpty()) {
        message_box(QMessageBox::Critical, tr("Fehler"),
                    tr("Leere Log-Datei") + QLatin1Char('\n') + beside_config(log_file_name));
        return;
    }

    // Live data and replayed data must not mix.
    close_channels();

    clear_display();
    QString first = demo_data.first();
    split_lines(first);
    if (!demo_data.isEmpty())
        demo_data.removeFirst();
    // At the end of the file the demo starts again: not a new demo.
    const bool again = timer_demo->isActive();
    timer_demo->start(demo_rate);
    if (!again)
        history_event(history::event_demo_started);
}

void vardel::run_demo()
{
    if (demo_data.isEmpty()) {
        start_demo(demo); // from the top of the file again
        return;
    }
    QString next = demo_data.first();
    split_lines(next);
    if (!demo_data.isEmpty())
        demo_data.removeFirst();
}

void vardel::demo_polling()
{
    if (!demo)
        return;
    run_demo();
}
