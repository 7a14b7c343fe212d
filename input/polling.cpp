#include "app/settings.h"
#include "app/vardel.h"

#include <QProcess>
#include <QPushButton>
#include <QTimer>

void vardel::build_polling()
{
    timer_polling = new QTimer;
    process = new QProcess;
    actionPolling->setText(polling_text_1);
    ButtonPolling->setText(polling_text_1);
    connect(actionPolling, &QAction::triggered, this, &vardel::start_polling);
    connect(ButtonPolling, &QPushButton::clicked, this, &vardel::start_polling);
    connect(timer_polling, &QTimer::timeout, this, &vardel::poll_data);
    connect(process, &QProcess::readyReadStandardOutput, this, &vardel::analyze_polled_data);
    connect(process, &QProcess::errorOccurred, this, &vardel::polling_process_error);
    connect(process, &QProcess::started, this, &vardel::polling_process_started);
    if (polling_button == QLatin1String("no"))
        ButtonPolling->hide();
}

void vardel::start_polling()
{
    // The button's text says which way a click goes; the menu entry has
    // already toggled its own check mark. Both end in agreement here.
    if (ButtonPolling->text() == polling_text_1)
        actionPolling->setChecked(true);
    if (ButtonPolling->text() == polling_text_2)
        actionPolling->setChecked(false);

    if (actionPolling->isChecked()) {
        write_debug_window(QStringLiteral("start polling"));
        ButtonPolling->setText(polling_text_2);
        timer_polling->start(polling_rate);
    } else {
        timer_polling->stop();
        write_debug_window(QStringLiteral("stop polling"));
        ButtonPolling->setText(polling_text_1);
    }
}

void vardel::poll_data()
{
    if (demo)
        return;
    // A run that is still going blocks this tick; the one process object
    // serves every run.
    if (process->state() != QProcess::NotRunning)
        return;
    // Split at every single blank, empty pieces kept, and handed over as a
    // list: no shell ever sees the configured text.
    const QStringList list = arguments.split(QLatin1Char(' '));
    process->start(snmp_process, list, QIODevice::ReadWrite);
}

void vardel::polling_process_error()
{
    if (process->error() != QProcess::FailedToStart || polling_start_failed)
        return;
    polling_start_failed = true;
    write_debug_window(
        tr("Fehler: Abfrageprogramm %1 kann nicht gestartet werden").arg(snmp_process));
}

void vardel::polling_process_started()
{
    polling_start_failed = false;
}

void vardel::analyze_polled_data()
{
    QString text = QString::fromLatin1(process->readAllStandardOutput());
    if (text.contains(QLatin1String("RX level"))) {
        note_fresh_data();
        get_rxlevel(text);
    }
}
