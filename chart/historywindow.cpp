#include "chart/historywindow.h"

#include "app/language.h"
#include "app/mapopener.h"
#include "app/viewstore.h"
#include "chart/timeticks.h"
#include "decode/coordinates.h"
#include "display/bandfill.h"
#include "display/units.h"
#include "store/deadline.h"

#include <QAreaSeries>
#include <QButtonGroup>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

const char geometry_key[] = "history_window_geometry";
constexpr qint64 shortest_span_ms = 60 * 1000;
constexpr qint64 longest_span_ms = 2LL * 365 * 24 * 3600 * 1000;

qint64 now_ms()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString bytes_text(qint64 bytes)
{
    return byte_text(double(bytes), ByteUnit::total, interface_locale());
}

// A time axis whose labels and grid lines fall on whole units, shown in
// place of `times`, which keeps the series' scale but whose own ticks are
// spread evenly over any span.
QCategoryAxis *time_axis(QChart *chart, QDateTimeAxis *times)
{
    times->setVisible(false);
    auto *ticks = new QCategoryAxis(chart);
    ticks->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    chart->addAxis(ticks, Qt::AlignBottom);
    return ticks;
}

// Drawn for events only.
const QColor event_colour(230, 110, 0);

QString time_text(qint64 t_ms);

QString event_tip(const history::Event &e)
{
    return QCoreApplication::translate("HistoryWindow", "Ereignis %1: %2")
               .arg(time_text(e.t_ms), history::event_text(e.kind))
           + (e.detail.isEmpty() ? QString() : QStringLiteral(" (") + e.detail + QLatin1Char(')'));
}

QString time_text(qint64 t_ms)
{
    return QDateTime::fromMSecsSinceEpoch(t_ms).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QLineSeries *line(const QList<QPointF> &points, const QColor &colour, qreal width)
{
    auto *series = new QLineSeries;
    series->replace(points);
    QPen pen(colour);
    pen.setWidthF(width);
    series->setPen(pen);
    return series;
}

} // namespace

HistoryWindow::HistoryWindow(const HistorySource &source_, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , source(source_)
    , router(source_.router)
{
    setWindowTitle(tr("Verlauf"));
    setObjectName(QStringLiteral("history_window"));
    build_controls();
    build_charts();
    resize(900, 640);
    // Esc closes it like the other side windows.
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, &QWidget::close);
    bool restored = false;
    if (const std::unique_ptr<QSettings> settings = open_view_settings())
        restored = restoreGeometry(settings->value(QLatin1String(geometry_key)).toByteArray());
    // Inside the free area of the screen at any scale: in the middle the
    // first time, where it was (as far as it fits) later.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (!available.isEmpty()) {
        resize(fitted_into(size(), available, 20));
        move(restored ? clamp_to_desktop(pos(), size(), available) : centred_on(size(), available));
    }

    live_timer = new QTimer(this);
    live_timer->setInterval(1000);
    connect(live_timer, &QTimer::timeout, this, &HistoryWindow::live_tick);
    hover_timer = new QTimer(this);
    hover_timer->setSingleShot(true);
    hover_timer->setInterval(100);
    connect(hover_timer, &QTimer::timeout, this, [this] {
        if (!reader || !hover_viewport)
            return;
        const qint64 width = history::column_ms(shown_data.request);
        const qint64 t_ms = time_at(hover_pos.x());
        const qint64 max_ms = std::max<qint64>(2 * width, 5000);
        const quint64 serial = ++hover_serial;
        reader_thread->call(&history::ChartReader::find, router, t_ms, max_ms, serial);
    });

    if (!source.enabled) {
        show_line(tr("Der Verlauf ist ausgeschaltet (history = no in der Konfigurationsdatei)."));
        return;
    }
    build_reader();
    choose_span(1);
}

HistoryWindow::~HistoryWindow()
{
    if (reader_thread) {
        // The reader finishes its one query and goes; nothing queued runs.
        // A query that a silent server holds is cut: closing never waits
        // more than 3 s.
        history::ChartReader *target = reader;
        if (!reader_thread->stop(
                nullptr, 2500, [target] { history::cut_calls(target); }, 400))
            (void)reader_thread.release(); // left to end by itself
    }
}

void HistoryWindow::build_controls()
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    layout->addLayout(bar);
    span_buttons = new QButtonGroup(this);
    const QList<history::SpanChoice> &spans = history::span_choices();
    for (int i = 0; i < spans.size(); ++i) {
        auto *button = new QPushButton(tr(spans[i].label), this);
        button->setCheckable(true);
        button->setToolTip(tr("Zeigt die letzten %1").arg(tr(spans[i].label)));
        span_buttons->addButton(button, i);
        bar->addWidget(button);
    }
    connect(span_buttons, &QButtonGroup::idClicked, this, &HistoryWindow::choose_span);
    now_button = new QPushButton(tr("Jetzt"), this);
    now_button->setToolTip(tr("Zurück zur aktuellen Zeit; das Diagramm läuft wieder mit"));
    connect(now_button, &QPushButton::clicked, this, &HistoryWindow::go_live);
    bar->addWidget(now_button);
    map_button = new QPushButton(tr("Karte"), this);
    map_button->setToolTip(tr("Diesen Zeitraum und Router als Abdeckungskarte im Browser zeigen"));
    connect(map_button, &QPushButton::clicked, this, [this] {
        const qint64 to = live ? QDateTime::currentMSecsSinceEpoch() : end_ms;
        emit map_requested(router, to - span_ms, to);
    });
    bar->addStretch();
    routers = new QComboBox(this);
    routers->setToolTip(tr("Router, dessen Verlauf gezeigt wird"));
    routers->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    routers->hide();
    connect(routers, &QComboBox::textActivated, this, [this](const QString &name) {
        router = name;
        data_start.reset();
        request_view(true);
    });
    bar->addWidget(routers);

    span_note = new QLabel(this);
    span_note->setObjectName(QStringLiteral("view_note"));
    span_note->setToolTip(tr("Welcher Teil der gewählten Zeitspanne Daten hat"));
    // The map button sits beside the note: the span buttons fill the top row.
    auto *note_row = new QHBoxLayout;
    layout->addLayout(note_row);
    note_row->addWidget(span_note, 1);
    note_row->addWidget(map_button);

    pages = new QStackedWidget(this);
    layout->addWidget(pages, 1);
    message = new QLabel(this);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setToolTip(tr("Warum kein Verlauf gezeigt wird"));
}

void HistoryWindow::build_charts()
{
    auto *charts = new QWidget(pages);
    auto *layout = new QVBoxLayout(charts);
    layout->setContentsMargins(0, 0, 0, 0);

    rx_chart_ = new QChart;
    rx_chart_->setTitle(tr("RX-Pegel"));
    rx_chart_->legend()->hide();
    rx_chart_->setMargins(QMargins(4, 4, 4, 4));
    rx_time = new QDateTimeAxis(rx_chart_);
    rx_level = new QValueAxis(rx_chart_);
    rx_level->setTitleText(tr("dBm"));
    rx_level->setLabelFormat(QStringLiteral("%d"));
    rx_level->setTickType(QValueAxis::TicksDynamic);
    rx_level->setTickAnchor(0);
    rx_level->setTickInterval(10);
    rx_chart_->addAxis(rx_time, Qt::AlignBottom);
    rx_ticks = time_axis(rx_chart_, rx_time);
    rx_chart_->addAxis(rx_level, Qt::AlignLeft);
    const BandLimits &bounds = source.limits;
    for (int band = 1; band <= 6; ++band) {
        const qreal low = bounds[band - 1], high = bounds[band];
        auto *upper = new QLineSeries;
        auto *lower = new QLineSeries;
        upper->append({{0, high}, {1, high}});
        lower->append({{0, low}, {1, low}});
        auto *stripe = new QAreaSeries(upper, lower);
        upper->setParent(stripe);
        lower->setParent(stripe);
        stripe->setName(tr("Band %1").arg(band));
        QColor colour = band_fill(band);
        colour.setAlpha(band % 2 ? 46 : 70); // neighbours of one colour stay apart
        stripe->setBrush(colour);
        stripe->setPen(Qt::NoPen);
        rx_chart_->addSeries(stripe);
        stripe->attachAxis(rx_time);
        stripe->attachAxis(rx_level);
        stripes.append(stripe);
    }
    rx_view_ = new QChartView(rx_chart_, charts);
    rx_view_->setRenderHint(QPainter::Antialiasing, false);
    rx_view_->viewport()->setMouseTracking(true);
    rx_view_->viewport()->installEventFilter(this);
    rx_view_->setWhatsThis(tr("Mausrad: zoomen, Ziehen: verschieben, Klick: Position anzeigen"));
    layout->addWidget(rx_view_, 3);

    traffic_chart_ = new QChart;
    traffic_chart_->setTitle(tr("Datenrate"));
    // The legend names the colours, the same as the main window's arrows.
    traffic_chart_->legend()->setAlignment(Qt::AlignTop);
    traffic_chart_->setMargins(QMargins(4, 4, 4, 4));
    traffic_time = new QDateTimeAxis(traffic_chart_);
    traffic_rate = new QValueAxis(traffic_chart_);
    traffic_rate->setLabelFormat(QStringLiteral("%.0f"));
    traffic_chart_->addAxis(traffic_time, Qt::AlignBottom);
    traffic_ticks = time_axis(traffic_chart_, traffic_time);
    traffic_chart_->addAxis(traffic_rate, Qt::AlignLeft);
    traffic_view_ = new QChartView(traffic_chart_, charts);
    traffic_view_->viewport()->setMouseTracking(true);
    traffic_view_->viewport()->installEventFilter(this);
    layout->addWidget(traffic_view_, 2);

    totals = new QTableWidget(3, 2, charts);
    totals->setHorizontalHeaderLabels({tr("Gesendet"), tr("Empfangen")});
    totals->setVerticalHeaderLabels({tr("Heute"), tr("Dieser Monat"), tr("Letzte 30 Tage")});
    totals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    totals->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    totals->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    totals->setToolTip(tr("Datenvolumen des Routers laut Verlauf"));
    totals->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    totals->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    totals->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(totals, 0);

    rx_view_->setToolTip(tr("RX-Pegel mit den sechs Bändern der Balkenanzeige; Mausrad "
                            "zoomt, Ziehen verschiebt, ein Klick auf eine Messung mit Position "
                            "öffnet die Karte"));
    traffic_view_->setToolTip(tr("Gesendete und empfangene Bytes pro Sekunde"));
    pages->addWidget(charts);
    pages->addWidget(message);
}

void HistoryWindow::build_reader()
{
    reader_thread = std::make_unique<WorkerThread<history::ChartReader>>(
        QStringLiteral("chart reader"), source.address);
    reader = reader_thread->worker();
    connect(reader, &history::ChartReader::fetched, this, &HistoryWindow::take);
    connect(reader, &history::ChartReader::found, this, &HistoryWindow::show_found);
    connect(reader, &history::ChartReader::unavailable, this,
            [this](const QString &reason, bool missing) {
                in_flight = false;
                show_line(missing ? tr("Der Verlauf ist noch leer: es wurden noch keine "
                                       "Messungen gespeichert.")
                                  : tr("Der Verlauf kann nicht gelesen werden: %1").arg(reason));
                if (pending) {
                    pending = false;
                    request_view(pending_routers);
                }
            });
}

void HistoryWindow::set_demo_note(bool demo)
{
    if (!demo_note) {
        if (!demo)
            return;
        auto *box = qobject_cast<QBoxLayout *>(layout());
        if (!box)
            return;
        demo_note = new QLabel(tr("Demo Modus: gezeigt wird der gespeicherte Verlauf, nicht "
                                  "die Wiedergabe der Log-Datei."),
                               this);
        demo_note->setObjectName(QStringLiteral("demo_note"));
        demo_note->setWordWrap(true);
        box->insertWidget(box->indexOf(pages), demo_note);
    }
    demo_note->setVisible(demo);
}

bool HistoryWindow::shows_message() const
{
    return pages->currentWidget() == message;
}

void HistoryWindow::store_geometry() const
{
    if (const std::unique_ptr<QSettings> settings = open_view_settings())
        settings->setValue(QLatin1String(geometry_key), saveGeometry());
}

void HistoryWindow::closeEvent(QCloseEvent *event)
{
    store_geometry();
    QWidget::closeEvent(event);
}

void HistoryWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (live && reader)
        live_timer->start();
}

void HistoryWindow::hideEvent(QHideEvent *event)
{
    live_timer->stop();
    QWidget::hideEvent(event);
}

void HistoryWindow::choose_span(int span)
{
    const QList<history::SpanChoice> &spans = history::span_choices();
    if (span < 0 || span >= spans.size())
        return;
    if (QAbstractButton *button = span_buttons->button(span))
        button->setChecked(true);
    span_ms = spans[span].ms;
    go_live();
}

void HistoryWindow::go_live()
{
    live = true;
    if (isVisible() && reader)
        live_timer->start();
    request_view(!shown_data.request.routers || shown_data.routers.isEmpty());
}

void HistoryWindow::live_tick()
{
    // The routers and the totals once a minute, the chart every second.
    if (live)
        request_view(++live_ticks % 60 == 0);
}

int HistoryWindow::plot_columns() const
{
    // At least one column per pixel, so that the band leaves no hole.
    const int width = int(std::ceil(rx_chart_->plotArea().width()));
    return width > 50 ? width : std::max(rx_view_->width() - 80, 400);
}

qint64 HistoryWindow::time_at(double x) const
{
    const QRectF area = rx_chart_->plotArea();
    const qint64 from = rx_time->min().toMSecsSinceEpoch();
    const qint64 to = rx_time->max().toMSecsSinceEpoch();
    if (area.width() <= 0)
        return to;
    return from + qint64((x - area.left()) / area.width() * double(to - from));
}

void HistoryWindow::request_view(bool with_routers)
{
    if (!reader)
        return;
    if (live)
        end_ms = now_ms();
    if (in_flight) {
        // One query at a time; the newest view goes next.
        pending = true;
        pending_routers = pending_routers || with_routers;
        return;
    }
    history::ChartRequest request;
    request.router = router;
    request.to_ms = end_ms;
    request.from_ms = history::view_start(end_ms, span_ms, data_start);
    request.columns = plot_columns();
    request.raw_days = source.raw_days;
    request.now_ms = now_ms();
    request.routers = with_routers;
    request.serial = ++serial;
    send(request);
}

void HistoryWindow::send(const history::ChartRequest &request)
{
    in_flight = true;
    reader_thread->call(&history::ChartReader::fetch, request);
}

void HistoryWindow::take(const history::ChartData &data)
{
    in_flight = false;
    if (!data.error.isEmpty()) {
        show_line(tr("Der Verlauf kann nicht gelesen werden: %1").arg(data.error));
    } else if (data.request.routers && data.store_empty) {
        show_line(tr("Der Verlauf ist noch leer: es wurden noch keine Messungen gespeichert."));
        shown_data = data;
    } else {
        if (data.request.routers) {
            const QSignalBlocker quiet(routers);
            routers->clear();
            routers->addItems(data.routers);
            if (!data.routers.contains(router))
                routers->addItem(router);
            routers->setCurrentText(router);
            routers->setVisible(routers->count() > 1);
            show_totals(data);
        }
        pages->setCurrentIndex(0);
        draw(data);
        // The first answer for a router tells where its data begins: a span
        // reaching further back is asked for again from there.
        const bool start_known = data_start.has_value();
        data_start = data.first_ms;
        if (!start_known && data_start
            && history::view_start(data.request.to_ms, span_ms, data_start) > data.request.from_ms)
            pending = true;
    }
    if (pending) {
        pending = false;
        const bool with_routers = pending_routers;
        pending_routers = false;
        request_view(with_routers);
    }
}

void HistoryWindow::show_line(const QString &text)
{
    message->setText(text);
    pages->setCurrentWidget(message);
}

void HistoryWindow::show_totals(const history::ChartData &data)
{
    const history::Totals rows[3] = {data.today, data.month, data.days30};
    for (int row = 0; row < 3; ++row) {
        totals->setItem(row, 0, new QTableWidgetItem(bytes_text(rows[row].up)));
        totals->setItem(row, 1, new QTableWidgetItem(bytes_text(rows[row].down)));
    }
}

void HistoryWindow::show_quota(const QString &text)
{
    if (text.isEmpty()) {
        totals->setRowCount(3);
        return;
    }
    if (totals->rowCount() < 4) {
        totals->setRowCount(4);
        totals->setVerticalHeaderItem(3, new QTableWidgetItem(tr("Abrechnungszeitraum")));
        totals->setSpan(3, 0, 1, 2);
    }
    totals->setItem(3, 0, new QTableWidgetItem(text));
}

void HistoryWindow::set_axes(qint64 from, qint64 to)
{
    const QDateTime a = QDateTime::fromMSecsSinceEpoch(from);
    const QDateTime b = QDateTime::fromMSecsSinceEpoch(to);
    const qint64 span = to - from;
    const QString format = span <= 2 * 3600 * 1000LL    ? QStringLiteral("HH:mm:ss")
                           : span <= 2 * 86400 * 1000LL ? QStringLiteral("dd.MM. HH:mm")
                                                        : QStringLiteral("dd.MM.yy");
    for (QDateTimeAxis *axis : {rx_time, traffic_time}) {
        axis->setFormat(format);
        axis->setRange(a, b);
    }
    // The labels: at whole units, about one per 100 pixels.
    const int room = int(std::max<qreal>(rx_chart_->plotArea().width(), 300));
    const QList<TimeTick> ticks = time_ticks(from, to, std::max(2, room / 100));
    for (QCategoryAxis *axis : {rx_ticks, traffic_ticks}) {
        for (const QString &label : axis->categoriesLabels())
            axis->remove(label);
        axis->setStartValue(qreal(from));
        for (const TimeTick &tick : ticks)
            if (tick.t_ms > from)
                axis->append(tick.label, qreal(tick.t_ms));
        axis->setRange(qreal(from), qreal(to));
    }
    // The stripes span the view and no more: far-reaching polygons are
    // slow to fill, and depending on the span hundreds of times as wide.
    for (QAbstractSeries *series : std::as_const(stripes)) {
        auto *stripe = static_cast<QAreaSeries *>(series);
        for (QLineSeries *edge : {stripe->upperSeries(), stripe->lowerSeries()}) {
            const qreal level = edge->at(0).y();
            edge->replace({{qreal(from), level}, {qreal(to), level}});
        }
    }
}

void HistoryWindow::clear_series()
{
    for (QAbstractSeries *series : segments + marks) {
        series->chart()->removeSeries(series);
        delete series;
    }
    segments.clear();
    marks.clear();
}

void HistoryWindow::draw(const history::ChartData &data)
{
    shown_data = data;
    end_ms = data.request.to_ms;
    clear_series();
    set_axes(data.request.from_ms, data.request.to_ms);
    if (data.columns.isEmpty() && data.events.isEmpty())
        span_note->setText(tr("Keine Daten in diesem Zeitraum"));
    else if (data.first_ms && data.request.from_ms > data.request.to_ms - span_ms)
        span_note->setText(tr("Daten ab %1").arg(time_text(*data.first_ms)));
    else
        span_note->clear();

    const qint64 width = history::column_ms(data.request);
    const QColor mean_colour(20, 40, 120);
    // Opaque: the band's line crosses itself where columns meet.
    const QColor band_colour(150, 165, 215);
    // The rates in the unit their peak reads best in (B/s, kB/s, MB/s, GB/s).
    double peak = 0;
    for (const history::ChartColumn &c : data.columns) {
        const double seconds = double(std::max<qint64>(c.seconds, 1));
        peak = std::max({peak, double(c.up_bytes) / seconds, double(c.down_bytes) / seconds});
    }
    int step = 0;
    while (step < 3 && peak >= 1000 * std::pow(1000.0, step))
        ++step;
    const double scale = std::pow(1000.0, step);
    const char *const rate_units[] = {"B/s", "kB/s", "MB/s", "GB/s"};
    traffic_rate->setTitleText(QLatin1String(rate_units[step]));
    double low = source.limits[1] - 10, high = source.limits[5] + 10, top_rate = 1000 / scale;
    bool first_run = true;
    for (const QList<history::ChartColumn> &run :
         history::split_segments(data.columns, data.gap_ms, width)) {
        QList<QPointF> mean, band, up, down;
        for (const history::ChartColumn &c : run) {
            const qreal t = qreal(history::column_time(c));
            const double seconds = double(std::max<qint64>(c.seconds, 1));
            up.append({t, double(c.up_bytes) / seconds / scale});
            down.append({t, double(c.down_bytes) / seconds / scale});
            top_rate = std::max({top_rate, up.last().y(), down.last().y()});
            if (!c.rx_mean)
                continue;
            mean.append({t, *c.rx_mean});
            const double column_low = c.rx_min.value_or(*c.rx_mean);
            const double column_high = c.rx_max.value_or(*c.rx_mean);
            // The band is drawn as one line going up and down each column,
            // at the column's place on the grid so that neighbours touch: a
            // polygon of min and max fills slowly when they jump about.
            const qreal x = qreal(data.request.from_ms) + (qreal(c.column) + 0.5) * qreal(width);
            const bool rising = band.size() % 4 == 0;
            band.append({x, rising ? column_low : column_high});
            band.append({x, rising ? column_high : column_low});
            low = std::min(low, column_low);
            high = std::max(high, column_high);
        }
        QList<QAbstractSeries *> added;
        if (!mean.isEmpty()) {
            QLineSeries *band_line = line(band, band_colour, 1);
            band_line->setName(tr("Min–Max"));
            QLineSeries *mean_line = line(mean, mean_colour, 1);
            mean_line->setName(tr("Mittel"));
            mean_line->setPointsVisible(mean.size() == 1);
            rx_chart_->addSeries(band_line);
            rx_chart_->addSeries(mean_line);
            added << band_line << mean_line;
        }
        QLineSeries *up_line = line(up, sent_colour, 1);
        QLineSeries *down_line = line(down, received_colour, 1);
        up_line->setName(tr("Gesendet"));
        down_line->setName(tr("Empfangen"));
        // A run of one column is a point, not a line of no length.
        up_line->setPointsVisible(up.size() == 1);
        down_line->setPointsVisible(down.size() == 1);
        traffic_chart_->addSeries(up_line);
        traffic_chart_->addSeries(down_line);
        // One legend entry per direction, not one per stretch between gaps.
        if (!first_run)
            for (QLegendMarker *marker : traffic_chart_->legend()->markers())
                if (marker->series() == up_line || marker->series() == down_line)
                    marker->setVisible(false);
        first_run = false;
        for (QAbstractSeries *series : added) {
            series->attachAxis(rx_time);
            series->attachAxis(rx_level);
        }
        for (QAbstractSeries *series :
             {static_cast<QAbstractSeries *>(up_line), static_cast<QAbstractSeries *>(down_line)}) {
            series->attachAxis(traffic_time);
            series->attachAxis(traffic_rate);
            added << series;
        }
        segments += added;
    }
    low = std::max(low, double(source.limits[0]));
    high = std::min(high, double(source.limits[6]));
    rx_level->setRange(std::floor(low / 10) * 10, std::ceil(high / 10) * 10);
    // Labels at least two lines apart, or the chart cuts them to "…".
    const double line_height = QFontMetricsF(rx_level->labelsFont()).height();
    const auto rows = [line_height](const QChart *chart) {
        return std::max(2, int(chart->plotArea().height() / (2 * line_height)));
    };
    const double rx_span = rx_level->max() - rx_level->min();
    double interval = 10;
    for (const double step : {10.0, 20.0, 50.0, 100.0}) {
        interval = step;
        if (rx_span / step <= rows(rx_chart_))
            break;
    }
    rx_level->setTickInterval(interval);
    traffic_rate->setRange(0, top_rate * 1.1);
    traffic_rate->setTickCount(std::min(5, rows(traffic_chart_) + 1));
    traffic_rate->applyNiceNumbers(); // round steps, not a tenth above the peak

    // Marks need four pixels between them to be told apart.
    const qint64 pixel_ms = std::max<qint64>(width, 1);
    // Events stand apart from the readings: dashed, in a colour no reading
    // has, across the whole height, named in the legend; the pointer near
    // one shows its time and kind (hover_at).
    for (const history::Event &e : history::thin_events(data.events, 4 * pixel_ms)) {
        const qreal t = qreal(e.t_ms);
        QLineSeries *mark = line({{t, rx_level->min()}, {t, rx_level->max()}}, event_colour, 2);
        QPen pen = mark->pen();
        pen.setStyle(Qt::DashLine);
        mark->setPen(pen);
        mark->setName(event_tip(e));
        rx_chart_->addSeries(mark);
        mark->attachAxis(rx_time);
        mark->attachAxis(rx_level);
        marks.append(mark);
    }
    QLegend *legend = rx_chart_->legend();
    for (QLegendMarker *marker : legend->markers()) {
        const bool first_mark = !marks.isEmpty() && marker->series() == marks.first();
        marker->setVisible(first_mark);
        if (first_mark)
            marker->setLabel(tr("Ereignis (Zeit und Art: Zeiger darauf)"));
    }
    legend->setAlignment(Qt::AlignBottom);
    legend->setVisible(!marks.isEmpty());
    emit drawn();
}

void HistoryWindow::zoom_at(double x, double factor)
{
    const qint64 anchor = time_at(x);
    const qint64 from = rx_time->min().toMSecsSinceEpoch();
    const qint64 to = rx_time->max().toMSecsSinceEpoch();
    const qint64 new_span =
        std::clamp<qint64>(qint64(double(to - from) * factor), shortest_span_ms, longest_span_ms);
    const double share = to > from ? double(anchor - from) / double(to - from) : 1.0;
    const qint64 new_from = anchor - qint64(share * double(new_span));
    span_ms = new_span;
    end_ms = std::min(new_from + new_span, now_ms());
    live = false;
    live_timer->stop();
    span_buttons->setExclusive(false);
    if (span_buttons->checkedButton())
        span_buttons->checkedButton()->setChecked(false);
    span_buttons->setExclusive(true);
    set_axes(end_ms - span_ms, end_ms);
    request_view(false);
}

void HistoryWindow::pan_by(double dx)
{
    const QRectF area = rx_chart_->plotArea();
    const qint64 from = rx_time->min().toMSecsSinceEpoch();
    const qint64 to = rx_time->max().toMSecsSinceEpoch();
    const double per_pixel = area.width() > 0 ? double(to - from) / area.width() : 1000.0;
    const qint64 now = now_ms();
    end_ms = std::min(to + qint64(-dx * per_pixel), now);
    live = end_ms >= now;
    if (!live)
        live_timer->stop();
    set_axes(end_ms - span_ms, end_ms);
    request_view(false);
}

bool HistoryWindow::eventFilter(QObject *watched, QEvent *event)
{
    auto *viewport = qobject_cast<QWidget *>(watched);
    if (!viewport || (viewport != rx_view_->viewport() && viewport != traffic_view_->viewport()))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const double steps = wheel->angleDelta().y() / 120.0;
        if (steps != 0)
            zoom_at(wheel->position().x(), std::pow(0.8, steps));
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        pressed = true;
        dragged = false;
        press_pos = last_drag_pos = mouse->position().toPoint();
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        if (pressed && (dragged || (pos - press_pos).manhattanLength() > 4)) {
            dragged = true;
            pan_by(pos.x() - last_drag_pos.x());
            last_drag_pos = pos;
            return true;
        }
        hover_at(pos, viewport);
        return false;
    }
    case QEvent::ToolTip: {
        // The reading under the pointer, else what the chart shows.
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text =
            hover_text.isEmpty() ? viewport->parentWidget()->toolTip() : hover_text;
        QToolTip::showText(help->globalPos(), text, viewport);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !pressed)
            break;
        pressed = false;
        if (!dragged && hover_has_position)
            emit position_clicked(hover_lat, hover_lon);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryWindow::hover_at(const QPoint &pos, QWidget *viewport)
{
    hover_pos = pos;
    hover_viewport = viewport;
    // An event mark within three pixels names itself; the readings wait.
    const QRectF area = rx_chart_->plotArea();
    const double per_pixel =
        area.width() > 0
            ? double(rx_time->max().toMSecsSinceEpoch() - rx_time->min().toMSecsSinceEpoch())
                  / area.width()
            : 0;
    if (viewport == rx_view_->viewport() && area.contains(pos)) {
        if (const auto e =
                history::event_near(shown_data.events, time_at(pos.x()), qint64(3 * per_pixel))) {
            hover_timer->stop();
            hover_has_position = false;
            hover_text = event_tip(*e);
            QToolTip::showText(viewport->mapToGlobal(pos), hover_text, viewport);
            return;
        }
    }
    hover_timer->start();
}

void HistoryWindow::show_found(quint64 found_serial, bool found, const history::Reading &reading)
{
    if (found_serial != hover_serial || !hover_viewport)
        return;
    hover_has_position = found && reading.lat && reading.lon;
    if (!found) {
        hover_text.clear();
        QToolTip::hideText();
        return;
    }
    hover_lat = reading.lat.value_or(0);
    hover_lon = reading.lon.value_or(0);
    const QString none = tr("keine Daten");
    const QLocale locale = interface_locale();
    hover_text =
        time_text(reading.t_ms) + QLatin1Char('\n')
        + tr("RX-Pegel: %1")
              .arg(reading.rx_level ? locale.toString(*reading.rx_level, 'f', 0) + tr(" dBm")
                                    : none)
        + QLatin1Char('\n') + tr("Modus: %1").arg(reading.mode.isEmpty() ? none : reading.mode)
        + QLatin1Char('\n') + tr("Status: %1").arg(reading.state.isEmpty() ? none : reading.state)
        + QLatin1Char('\n')
        + tr("Position: %1")
              .arg(hover_has_position
                       ? MapOpener::coordinates_text(hover_lat, hover_lon) + tr(" (Klick: Karte)")
                       : none);
    QToolTip::showText(hover_viewport->mapToGlobal(hover_pos), hover_text, hover_viewport);
}

DoubleClickFilter::DoubleClickFilter(QObject *parent, std::function<void()> action_)
    : QObject(parent)
    , action(std::move(action_))
{}

bool DoubleClickFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        action();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
