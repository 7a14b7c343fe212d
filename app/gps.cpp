/*
 * Takes a position from the fields of a sentence to the labels and on to a map. get_coord reads
 * the fields into an Update and delivers it; show_fix_update fills the labels and keeps the
 * decimal position, which show_gps_pos later opens. When no map can be opened, the user is offered
 * the coordinates for the clipboard.
 */
#include "app/mapopener.h"
#include "app/messages.h"
#include "app/vardel.h"
#include "decode/coordinates.h"
#include "decode/update.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>

namespace {

// Field i of a fix; a sentence cut short reads as empty fields.
QStringView fix_field(const QStringList &msg_data, int i)
{
    // The view points into msg_data, which must outlive it.
    return i < msg_data.size() ? QStringView(msg_data.at(i)) : QStringView();
}

} // namespace

void vardel::build_gps_controls()
{
    ButtonPos = new QPushButton(widget_gps);
    ButtonPos->setGeometry(1, 120, 100, 20);
    ButtonPos->setText(tr("Position anzeigen"));
    connect(ButtonPos, &QPushButton::clicked, this, &vardel::show_gps_pos);
}

void vardel::get_coord(QStringList &msg_data)
{
    // Both readers fill the same Update, so position and quality are delivered together.
    Update u;
    u.changed = read_fix(fix_field(msg_data, 2), fix_field(msg_data, 3), fix_field(msg_data, 4),
                         fix_field(msg_data, 5), fix_field(msg_data, 7), u);
    read_fix_quality(fix_field(msg_data, 6), fix_field(msg_data, 8), fix_field(msg_data, 9), u);
    deliver(u);
}

void vardel::show_fix_update(const Update &u)
{
    if (u.has(Update::satellites)) {
        // 08 shows as 8 and 00 as 0; a lone 0 keeps its digit.
        const QStringView sat = u.satellites_text;
        if (sat.isEmpty())
            set_label(label_sat, tr("keine Daten"));
        else
            set_label(label_sat,
                      (sat.size() > 1 && sat.startsWith(u'0') ? sat.sliced(1) : sat).toString());
    }
    if (!u.has(Update::position))
        return;
    // Stored before the fix is checked: a position update without a fix also replaces the pair
    // that show_gps_pos uses.
    lat_dec = u.lat;
    long_dec = u.lon;
    // Three significant digits: 12.345 shows as 12.3.
    set_label(label_hdop, u.hdop ? QString::number(*u.hdop, 'g', 3) : tr("keine Daten"));
    //: Altitude in metres
    set_label(label_altitude, u.altitude ? tr("%1 m").arg(QString::number(*u.altitude, 'f', 1))
                                         : tr("keine Daten"));
    if (!u.fix) {
        set_label(label_gps1, tr("keine Daten"));
        set_label(label_gps2, tr("keine Daten"));
        return;
    }
    QString lat_dms = degreesMinutesSeconds(u.lat_text);
    lat_dms += u.ns;
    QString long_dms = degreesMinutesSeconds(u.lon_text);
    // "O" for Ost; the letter of the interface's language.
    if (u.ew == u"E")
        //: Compass letter for east
        long_dms += tr("O");
    else
        long_dms += u.ew;
    set_label(label_gps1, lat_dms);
    set_label(label_gps2, long_dms);
}

// deg_min is input and output: the degrees are computed first, because the text is then cut down
// to its minutes.
double vardel::get_deg_dec(QString &deg_min)
{
    const double degrees = degreesDecimal(deg_min);
    deg_min = minutesPart(deg_min).toString();
    return degrees;
}

// Here too the full text is formatted before deg_min is reduced, in this case to the fraction of
// the minutes.
QString vardel::get_deg_min_sec(QString &deg_min)
{
    QString text = degreesMinutesSeconds(deg_min);
    deg_min = minuteFraction(deg_min);
    return text;
}

void vardel::show_gps_pos()
{
    // Only both values at exactly 0 count as no position; a point on the equator or the zero
    // meridian still opens.
    if (lat_dec == 0 && long_dec == 0) {
        message_box(QMessageBox::Information, tr("Fehler"),
                    tr("Aktuelle Position ist nicht verfügbar"));
        return;
    }
    open_map(lat_dec, long_dec);
}

void vardel::open_map(double latitude, double longitude)
{
    // Created and connected once, so that a failure is reported once however often the map was
    // opened.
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
