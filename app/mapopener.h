// Opening the map page of a position in the desktop's browser through
// xdg-open, and noticing when that fails: without a browser xdg-open gives up
// after a moment with a message on its error output only, which the user
// never sees.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class MapOpener : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The program that opens an address; tests put one that fails.
    static QString &opener();

    // "47.39218, 8.52265": decimal points, as the map's address takes them.
    static QString coordinates_text(double latitude, double longitude);

    void open(double latitude, double longitude);
    // Any page, e.g. the coverage map's; a failure names its address.
    void open_url(const QUrl &url);

signals:
    // The opener is missing or reported a failure; `reason` is its last line
    // of error output, or what went wrong with it. `what` is the position's
    // coordinates, or the address given to open_url.
    void failed(const QString &what, const QString &reason);

private:
    void launch(const QString &address, const QString &what);
};
