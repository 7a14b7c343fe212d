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
    // As wide as the panels; the height follows the text, so that the
    // window's fixed size is known for each state.
    label_status->setFixedWidth(widget_display->width());
    note_timer = new QTimer(this);
    note_timer->setSingleShot(true);
    connect(note_timer, &QTimer::timeout, this, [this] { set_status_text(channel_state); });
}

void vardel::show_channel_state(const QString &text)
{
    channel_state = text;
    if (!note_timer->isActive())
        set_status_text(text);
}

void vardel::show_note(const QString &text)
{
    set_status_text(text);
    note_timer->start(note_ms);
}

void vardel::set_status_text(const QString &text)
{
    shown_status = text;
    // A broker that is away stays said below the channel and the notes.
    const QString full = share_status.isEmpty() ? text : text + QLatin1Char('\n') + share_status;
    if (label_status->text() == full)
        return;
    label_status->setText(full);
    label_status->setFixedHeight(label_status->heightForWidth(label_status->width()));
}
