#include "app/vardel.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How long a passing note covers the channel state.
constexpr int note_ms = 10000;

} // namespace

void vardel::build_status_line()
{
    // Below the panels, in the window's own layout: the window keeps taking
    // the size its contents need, and a long state wraps instead of being cut.
    label_status = new QLabel(Ui_Form::centralWidget);
    label_status->setObjectName(QStringLiteral("label_status"));
    label_status->setWordWrap(true);
    label_status->setTextFormat(Qt::PlainText);
    label_status->setToolTip(tr("Eingangskanal und sein Zustand"));
    if (auto *column = qobject_cast<QVBoxLayout *>(Ui_Form::centralWidget->layout()))
        column->addWidget(label_status);
    note_timer = new QTimer(this);
    note_timer->setSingleShot(true);
    connect(note_timer, &QTimer::timeout, this, [this] { label_status->setText(channel_state); });
}

void vardel::show_channel_state(const QString &text)
{
    channel_state = text;
    if (!note_timer->isActive())
        label_status->setText(text);
}

void vardel::show_note(const QString &text)
{
    label_status->setText(text);
    note_timer->start(note_ms);
}
