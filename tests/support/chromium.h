// Headless Chromium for the map page tests: loads a page (a file or the
// program's server on loopback), lets its scripts run and returns the page's
// DOM. Its profile lives in a temporary folder; any address off loopback
// goes to a proxy that is not there, so a test never reaches the network.
#pragma once

#include <QMap>
#include <QString>

struct DumpedPage
{
    bool ok = false;
    QString dom;
    QString error;
};

DumpedPage dump_dom(const QString &url, int budget_ms = 5000);

// The data-* attributes of the element with id `id` in a dumped DOM.
QMap<QString, QString> data_attributes(const QString &dom, const QString &id);
