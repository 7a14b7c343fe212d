#include "app/vardel.h"

#include "app/settings.h"
#include "app/viewstore.h"
#include "chart/historywindow.h"
#include "display/panelscroll.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

void vardel::build_panel_scroll()
{
    auto *column = qobject_cast<QVBoxLayout *>(Ui_Form::centralWidget->layout());
    if (!column || panel_scroll)
        return;
    panel_scroll = new PanelScroll(Ui_Form::centralWidget);
    auto *panels = new QWidget;
    panels->setObjectName(QStringLiteral("panels"));
    auto *stack = new QVBoxLayout(panels);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(column->spacing());
    const int at = column->indexOf(widget_history);
    for (QWidget *panel :
         {widget_history, widget_details, widget_datarate, widget_gps, widget_dr}) {
        column->removeWidget(panel);
        stack->addWidget(panel);
    }
    panel_scroll->setWidget(panels);
    column->insertWidget(at, panel_scroll);
    panel_scroll->follow_panels();
}

void vardel::fit_panels(const QRect &available)
{
    if (!panel_scroll || available.isEmpty())
        return;
    // Before the window is first shown, a changed size hint reaches no
    // layout by itself: both are told.
    const auto measure = [this] {
        panel_scroll->follow_panels();
        Ui_Form::centralWidget->layout()->invalidate();
        Ui_Form::centralWidget->updateGeometry(); // drops the main layout's cached hint
        layout()->invalidate();
        layout()->activate();
    };
    panel_scroll->set_height_limit(QWIDGETSIZE_MAX);
    measure();
    // Room for the window manager's title bar and frame, and for a status
    // line that wraps onto more lines than it has now.
    const int reserve = 40 + 2 * label_status->fontMetrics().lineSpacing();
    const int outside = sizeHint().height() - panel_scroll->sizeHint().height();
    panel_scroll->set_height_limit(available.height() - outside - reserve);
    measure();
}

void vardel::place_window()
{
    build_panel_scroll();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    for (QWidget *panel : {widget_history, widget_details, widget_datarate, widget_gps, widget_dr})
        panel->hide();
    const QPoint stored = read_settings();
    const std::unique_ptr<QSettings> settings = open_view_settings();
    const bool was_placed = settings && settings->contains(QStringLiteral("position"));

    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // At the largest panels the window still fits: they scroll instead.
    fit_panels(available);
    layout()->activate(); // the size that the visible panels need
    // A stored position and a fixed one go through the same rule: the
    // window never lands off every screen. The stored one is clamped before
    // the window gets it: a far-off one overflows the window's geometry.
    if (fix_position == QLatin1String("yes")) {
        const QPoint fixed = clamp_to_desktop(QPoint(pos_x, pos_y), size(), desktop);
        pos_x = fixed.x();
        pos_y = fixed.y();
        move(fixed);
    } else if (!available.isEmpty()) {
        // First placement in the middle, where the window manager's frame
        // is on the screen too; a stored one kept inside the free area.
        move(was_placed ? clamp_to_desktop(stored, size(), available)
                        : centred_on(size(), available));
    }
}

QPoint vardel::read_settings()
{
    QString refusal;
    const std::unique_ptr<QSettings> settings = open_view_settings(&refusal);
    if (!settings) {
        write_debug_window(tr("Fehler: Ansichtseinstellungen nicht gelesen: ")
                           + view_settings_file() + QLatin1Char(' ') + refusal);
        return QPoint(0, 0);
    }
    actionHistory->setChecked(settings->value(QStringLiteral("show_history"), false).toBool());
    actionDetails->setChecked(settings->value(QStringLiteral("show_details"), false).toBool());
    actionDaten->setChecked(settings->value(QStringLiteral("show_datarate"), false).toBool());
    actionGPS->setChecked(settings->value(QStringLiteral("show_gps"), false).toBool());
    actionDR->setChecked(settings->value(QStringLiteral("show_dr"), false).toBool());
    return settings->value(QStringLiteral("position"), QPoint(0, 0)).toPoint();
}

void vardel::write_settings()
{
    const std::unique_ptr<QSettings> settings = open_view_settings();
    if (!settings)
        return; // said once at start-up
    settings->setValue(QStringLiteral("show_history"), actionHistory->isChecked());
    settings->setValue(QStringLiteral("show_details"), actionDetails->isChecked());
    settings->setValue(QStringLiteral("show_datarate"), actionDaten->isChecked());
    settings->setValue(QStringLiteral("show_gps"), actionGPS->isChecked());
    settings->setValue(QStringLiteral("show_dr"), actionDR->isChecked());
    settings->setValue(QStringLiteral("position"), pos());
    if (action_alerts)
        settings->setValue(QStringLiteral("alerts_on"), action_alerts->isChecked());
    if (history_window)
        history_window->store_geometry();
}
