#include "app/settings.h"
#include "app/vardel.h"
#include "input/snmpcommunity.h"

#include <QCoreApplication>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

namespace {

// The built-in button texts are marked for translation where they are set;
// a text of the user's own from config.txt has no translation and stays.
QString button_text(const QString &text)
{
    return QCoreApplication::translate("vardel", text.toUtf8().constData());
}

} // namespace

void vardel::build_polling()
{
    timer_polling = new QTimer;
    process = new QProcess;
    // Only the end of the tool's error output is kept, for the reason of a
    // failure; a chatty tool must not fill memory with it.
    connect(process, &QProcess::readyReadStandardError, this,
            [this] { poll_errors = (poll_errors + process->readAllStandardError()).right(512); });
    poll_deadline = new QTimer(this);
    poll_deadline->setSingleShot(true);
    connect(poll_deadline, &QTimer::timeout, this, &vardel::poll_overdue);
    actionPolling->setText(button_text(polling_text_1));
    ButtonPolling->setText(button_text(polling_text_1));
    connect(actionPolling, &QAction::triggered, this, &vardel::start_polling);
    connect(ButtonPolling, &QPushButton::clicked, this, &vardel::start_polling);
    connect(timer_polling, &QTimer::timeout, this, &vardel::poll_data);
    connect(process, &QProcess::readyReadStandardOutput, this, &vardel::analyze_polled_data);
    connect(process, &QProcess::errorOccurred, this, &vardel::polling_process_error);
    connect(process, &QProcess::started, this, &vardel::polling_process_started);
    connect(process, &QProcess::finished, this, &vardel::polling_process_finished);
    if (polling_button == QLatin1String("no"))
        ButtonPolling->hide();
}

void vardel::start_polling()
{
    // The button's text says which way a click goes; the menu entry has
    // already toggled its own check mark. Both end in agreement here.
    if (ButtonPolling->text() == button_text(polling_text_1))
        actionPolling->setChecked(true);
    if (ButtonPolling->text() == button_text(polling_text_2))
        actionPolling->setChecked(false);

    if (actionPolling->isChecked()) {
        write_debug_window(QStringLiteral("start polling"));
        ButtonPolling->setText(button_text(polling_text_2));
        timer_polling->start(polling_rate);
    } else {
        timer_polling->stop();
        remove_private_snmp_conf();
        write_debug_window(QStringLiteral("stop polling"));
        ButtonPolling->setText(button_text(polling_text_1));
    }
}

void vardel::poll_data()
{
    if (demo)
        return;
    // A run that is still going has until its deadline (poll_overdue); this
    // tick runs nothing.
    if (process->state() != QProcess::NotRunning)
        return;
    poll_answered = false;
    poll_given_up = false;
    poll_output = 0;
    poll_errors.clear();
    // Split at every single blank, empty pieces kept, and handed over as a
    // list: no shell ever sees the configured text.
    SnmpCommand command = move_community(snmp_process, arguments.split(QLatin1Char(' ')));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!command.community.isEmpty()) {
        QString error;
        if (write_private_snmp_conf(command.community, &error)) {
            env = snmp_environment(env);
        } else {
            // Never on the command line: this run does without it.
            polling_failed(tr("Community nicht übergeben: ") + error);
        }
    }
    process->setProcessEnvironment(env);
    poll_program = snmp_process;
    process->start(snmp_process, command.arguments, QIODevice::ReadWrite);
    poll_deadline->start(qMax(2 * polling_rate, 5000));
}

void vardel::poll_overdue()
{
    if (process->state() == QProcess::NotRunning)
        return;
    poll_given_up = true;
    process->kill();
    polling_failed(tr("%1 antwortet nicht innerhalb von %2 ms")
                       .arg(poll_program)
                       .arg(poll_deadline->interval()));
}

void vardel::polling_process_error()
{
    if (process->error() != QProcess::FailedToStart || polling_start_failed)
        return;
    polling_start_failed = true;
    write_debug_window(
        tr("Fehler: Abfrageprogramm %1 kann nicht gestartet werden").arg(snmp_process));
    show_note(tr("Abfrage: %1 kann nicht gestartet werden").arg(snmp_process));
}

void vardel::polling_process_started()
{
    polling_start_failed = false;
}

void vardel::analyze_polled_data()
{
    // At most poll_output_limit bytes of a run are read. A tool that prints
    // more is ended there: reading on, even only to throw it away, would keep
    // the program busy for as long as it prints.
    const QByteArray bytes =
        process->read(qMin(process->bytesAvailable(), poll_output_limit - poll_output));
    poll_output += bytes.size();
    if (poll_output >= poll_output_limit) {
        process->closeReadChannel(QProcess::StandardOutput);
        process->kill();
    }
    QString text = QString::fromLatin1(bytes);
    if (text.contains(QLatin1String("RX level"))) {
        poll_answered = true;
        if (polling_failing) {
            polling_failing = false;
            show_note(tr("Abfrage: RX level wieder erhalten"));
        }
        note_fresh_data();
        get_rxlevel(text);
    }
}

void vardel::polling_process_finished(int exit_code, QProcess::ExitStatus status)
{
    poll_deadline->stop();
    if (poll_given_up || polling_start_failed)
        return; // reported already
    if (poll_output >= poll_output_limit && !poll_answered)
        polling_failed(
            tr("%1 gibt mehr als %2 Bytes aus").arg(poll_program).arg(poll_output_limit));
    else if (poll_output >= poll_output_limit)
        return; // cut off after the answer
    else if (status != QProcess::NormalExit || exit_code != 0) {
        poll_errors += process->readAllStandardError();
        const QStringList said =
            QString::fromLocal8Bit(poll_errors).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString reason = tr("%1 beendet mit Code %2").arg(poll_program).arg(exit_code);
        polling_failed(said.isEmpty() ? reason
                                      : reason + QStringLiteral(": ") + said.last().trimmed());
    } else if (!poll_answered)
        polling_failed(
            tr("keine Angabe \u201eRX level\u201c in der Antwort von %1").arg(poll_program));
}

void vardel::polling_failed(const QString &reason)
{
    // On the status line at every failing tick, in the debug window once
    // per failing streak.
    show_note(tr("Abfrage: ") + reason);
    if (polling_failing)
        return;
    polling_failing = true;
    write_debug_window(tr("Fehler bei der Abfrage: ") + reason);
}
