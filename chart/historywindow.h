// The window "Verlauf": RX level and traffic of the history store over a
// span from five minutes to a year, with band stripes, event marks and the
// reading under the pointer. Queries run on a reader thread; the charts keep
// showing the previous view until the answer for the new one is there.
#pragma once

#include "chart/chartreader.h"
#include "decode/bands.h"
#include "thread/workerthread.h"

#include <QList>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QThread;
class QTimer;

class QChart;
class QChartView;
class QAbstractSeries;
class QCategoryAxis;
class QDateTimeAxis;
class QValueAxis;

// Where the window finds the store and whose readings it shows.
struct HistorySource
{
    bool enabled = true;                     // history = no: the store is off
    QString address;                         // history_db, or the SQLite file
    QString router;                          // router_name of this program
    int raw_days = 7;                        // history_days
    BandLimits limits = default_band_limits; // the stripes and the level axis
};

class HistoryWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryWindow(const HistorySource &source, QWidget *parent = nullptr);
    ~HistoryWindow() override;

    // Size and position, kept with the view settings.
    void store_geometry() const;

    // Shows the span with index `span` of history::span_choices(), live.
    void choose_span(int span);
    // Returns to the live edge of the chosen span.
    void go_live();
    // Zooms by `factor` (below 1: in) around the time at x pixel of the chart.
    void zoom_at(double x, double factor);
    // Moves the view by `dx` pixels (positive: into the past).
    void pan_by(double dx);

    // The last view drawn, for tests and the benchmark.
    const history::ChartData &shown() const { return shown_data; }
    bool is_live() const { return live; }
    QChart *rx_chart() const { return rx_chart_; }
    QChart *traffic_chart() const { return traffic_chart_; }
    QChartView *rx_view() const { return rx_view_; }
    QComboBox *router_box() const { return routers; }
    QLabel *message_label() const { return message; }
    // Says where the view starts later than its span ("Daten ab …") or that
    // it holds nothing ("Keine Daten in diesem Zeitraum").
    QLabel *view_note() const { return span_note; }
    QTableWidget *totals_table() const { return totals; }
    bool shows_message() const;
    // A line above the charts while the main window plays a demo: the
    // replay is not stored, the charts show what is.
    void set_demo_note(bool demo);
    // The row "Abrechnungszeitraum" of the totals: used, left, projected;
    // no row while the text is empty (no quota).
    void show_quota(const QString &text);
    QLabel *demo_note_label() const { return demo_note; }

    // For the stripes and tests: the series of the band stripes, the data
    // segments and the event marks.
    QList<QAbstractSeries *> band_series() const { return stripes; }
    QList<QAbstractSeries *> segment_series() const { return segments; }
    QList<QAbstractSeries *> event_series() const { return marks; }

    // Requests that did not come back yet (0 or 1) and whether one waits.
    bool busy() const { return in_flight; }

signals:
    // A view was drawn (after its answer came back).
    void drawn();
    // A reading with a position was clicked: the main window opens the map.
    void position_clicked(double latitude, double longitude);
    // "Karte": the coverage map of the router and span shown.
    void map_requested(const QString &router, qint64 from_ms, qint64 to_ms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build_controls();
    void build_charts();
    void build_reader();
    void request_view(bool with_routers);
    void send(const history::ChartRequest &request);
    void take(const history::ChartData &data);
    void draw(const history::ChartData &data);
    void set_axes(qint64 from, qint64 to);
    void show_line(const QString &text);
    void show_totals(const history::ChartData &data);
    void live_tick();
    void hover_at(const QPoint &pos, QWidget *viewport);
    void show_found(quint64 serial, bool found, const history::Reading &reading);
    qint64 time_at(double x) const;
    int plot_columns() const;
    void clear_series();

    HistorySource source;
    QString router;

    std::unique_ptr<WorkerThread<history::ChartReader>> reader_thread;
    history::ChartReader *reader = nullptr;
    quint64 serial = 0;
    bool in_flight = false;
    bool pending = false;
    bool pending_routers = false;

    qint64 span_ms = 0;
    qint64 end_ms = 0; // right edge of the view when not live
    bool live = true;
    int live_ticks = 0;
    history::ChartData shown_data;
    // The oldest row of the router shown, once an answer told it.
    std::optional<qint64> data_start;

    QButtonGroup *span_buttons = nullptr;
    QPushButton *now_button = nullptr;
    QPushButton *map_button = nullptr;
    QComboBox *routers = nullptr;
    QStackedWidget *pages = nullptr;
    QLabel *message = nullptr;
    QLabel *span_note = nullptr;
    QLabel *demo_note = nullptr;
    QTableWidget *totals = nullptr;
    QChart *rx_chart_ = nullptr;
    QChart *traffic_chart_ = nullptr;
    QChartView *rx_view_ = nullptr;
    QChartView *traffic_view_ = nullptr;
    QDateTimeAxis *rx_time = nullptr;
    QDateTimeAxis *traffic_time = nullptr;
    QCategoryAxis *rx_ticks = nullptr;
    QCategoryAxis *traffic_ticks = nullptr;
    QValueAxis *rx_level = nullptr;
    QValueAxis *traffic_rate = nullptr;
    QList<QAbstractSeries *> stripes;
    QList<QAbstractSeries *> segments;
    QList<QAbstractSeries *> marks;
    QTimer *live_timer = nullptr;
    QTimer *hover_timer = nullptr;

    // Dragging: where the button went down and whether the pointer moved.
    QPoint press_pos;
    QPoint last_drag_pos;
    bool pressed = false;
    bool dragged = false;
    QPoint hover_pos;
    QWidget *hover_viewport = nullptr;
    quint64 hover_serial = 0;
    bool hover_has_position = false;
    double hover_lat = 0;
    double hover_lon = 0;
    QString hover_text;
};

// Calls `action` on a double click on the watched widget.
class DoubleClickFilter : public QObject
{
public:
    DoubleClickFilter(QObject *parent, std::function<void()> action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> action;
};
