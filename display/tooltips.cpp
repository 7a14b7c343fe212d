/*
 * Fills in the tool tips of the signal bars and the position button, with the bars' text built
 * from whatever limits are passed in.
 */
#include "display/tooltips.h"

#include "app/settings.h"
#include "app/vardel.h"

#include <QCoreApplication>
#include <QFrame>
#include <QPushButton>

QString signal_bands_tip(const BandLimits &bounds)
{
    QString tip = QCoreApplication::translate("vardel", "Signalstärke:");
    // Band n takes limits n-1 and n: -110 and -100 as the first two give "1 Balken = über -110 bis
    // -100 dBm".
    for (int band = 1; band <= 6; ++band)
        tip += u'\n'
               + QCoreApplication::translate("vardel", "%1 Balken = über %2 bis %3 dBm")
                     .arg(band)
                     .arg(bounds[band - 1])
                     .arg(bounds[band]);
    return tip;
}

void vardel::set_tool_tips()
{
    // The band limits come from config.txt, so this runs after it was read.
    rx_diagram->setToolTip(signal_bands_tip(band_limits()));
    ButtonPos->setToolTip(tr("Aktuelle Position auf einer Karte im Webbrowser anzeigen"));
}
