/*
 * Turns the fields of a position sentence into the labels of the GPS panel, the signed decimal
 * position and the current history reading. get_coord leaves that position in lat_dec and
 * long_dec, where show_gps_pos picks it up on a button click. From there open_map starts the web
 * map, and a failure comes back through map_not_opened, which offers the coordinates for copying.
 */
#include "app/mapopener.h"
#include "app/messages.h"
#include "app/vardel.h"
#include "decode/coordinates.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>

namespace {

// Field i of a fix; a sentence cut short reads as empty fields.
QStringView fix_field(const QStringList &msg_data, int i)
{
    return i < msg_data.size() ? QStringView(msg_data.at(i)) : QStringView();
}

} // namespace

void vardel::build_gps_controls()
{
    ButtonPos = new QPushButton(widget_gps);
    ButtonPos->setGeometry(1, 80, 100, 20);
    ButtonPos->setText(tr("Position anzeigen"));
    connect(ButtonPos, &QPushButton::clicked, this, &vardel::show_gps_pos);
}

void vardel::get_coord(QStringList &msg_data)
{
    // 08 shows as 8 and 00 as 0; a lone 0 keeps its digit.
    const QStringView sat = fix_field(msg_data, 7);
    // Separates a reported 0 from text that is no number; without the flag an empty field would
    // enter the history as 0 satellites.
    bool sat_number = false;
    if (const int satellites = sat.toInt(&sat_number); sat_number)
        history_now().satellites = satellites;
    if (sat.isEmpty())
        set_label(label_sat, tr("keine Daten"));
    else
        set_label(label_sat,
                  (sat.size() > 1 && sat.startsWith(u'0') ? sat.sliced(1) : sat).toString());

    // The latitude alone decides whether there is a fix.
    const QStringView latitude = fix_field(msg_data, 2);
    if (latitude.isEmpty()) {
        set_label(label_gps1, tr("keine Daten"));
        set_label(label_gps2, tr("keine Daten"));
        // 0/0 is the mark for "no position" that show_gps_pos tests.
        lat_dec = 0;
        long_dec = 0;
        alert_rules.gps_fix(false, 0);
        return;
    }
    QString lat_dms = degreesMinutesSeconds(latitude);
    lat_dec = degreesDecimal(latitude);
    const QStringView ns = fix_field(msg_data, 3);
    lat_dms += ns;
    if (ns == u"S")
        lat_dec = -lat_dec;

    const QStringView longitude = fix_field(msg_data, 4);
    QString long_dms = degreesMinutesSeconds(longitude);
    long_dec = degreesDecimal(longitude);
    const QStringView ew = fix_field(msg_data, 5);
    // "O" for Ost; the letter of the interface's language.
    if (ew == u"E")
        //: Compass letter for east
        long_dms += tr("O");
    else
        long_dms += ew;
    // The sign goes on before the range test and the store, so west and south reach the history as
    // negative values.
    if (ew == u"W")
        long_dec = -long_dec;

    // A position out of range is shown as it came, but not stored.
    if (history::valid_position(lat_dec, long_dec)) {
        history::Reading &now = history_now();
        now.lat = lat_dec;
        now.lon = long_dec;
    }
    set_label(label_gps1, lat_dms);
    set_label(label_gps2, long_dms);
    // An empty or unreadable satellite field counts as 0 here.
    alert_rules.gps_fix(true, sat.toInt());
}

// Also rewrites its argument: "4717.1234" returns 47.2854 and leaves "17.1234". The degrees are
// taken first because the full field is gone afterwards.
double vardel::get_deg_dec(QString &deg_min)
{
    const double degrees = degreesDecimal(deg_min);
    deg_min = minutesPart(deg_min).toString();
    return degrees;
}

// Same pattern: the argument is left as the fraction of a minute, "0.1234".
QString vardel::get_deg_min_sec(QString &deg_min)
{
    QString text = degreesMinutesSeconds(deg_min);
    deg_min = minuteFraction(deg_min);
    return text;
}

void vardel::show_gps_pos()
{
    // Both must be 0, so a place on the equator or the prime meridian still opens.
    if (lat_dec == 0 && long_dec == 0) {
        message_box(QMessageBox::Information, tr("Fehler"),
                    tr("Aktuelle Position ist nicht verfügbar"));
        return;
    }
    open_map(lat_dec, long_dec);
}

void vardel::open_map(double latitude, double longitude)
{
    // Created and connected once; connecting on each call would report one failure several times.
    if (!map_opener) {
        map_opener = new MapOpener(this);
        connect(map_opener, &MapOpener::failed, this, &vardel::map_not_opened);
    }
    map_opener->open(latitude, longitude);
}

void vardel::map_not_opened(const QString &coordinates, const QString &reason)
{
    write_debug_window(tr("Karte nicht geöffnet: %1").arg(reason));
    show_note(
        tr("Karte nicht geöffnet (kein Browser?): %1 – Position %2").arg(reason, coordinates));
    ask_question(this, tr("Position anzeigen"),
                 tr("Die Karte lässt sich nicht öffnen:\n%1\n\nDie Koordinaten %2 in die "
                    "Zwischenablage kopieren?")
                     .arg(reason, coordinates),
                 [coordinates](bool yes) {
                     if (yes)
                         QGuiApplication::clipboard()->setText(coordinates);
                 });
}
