#include "chromium.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

DumpedPage dump_dom(const QString &url, int budget_ms)
{
    DumpedPage page;
    QTemporaryDir profile;
    QProcess browser;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), profile.path());
    browser.setProcessEnvironment(environment);
    browser.setStandardErrorFile(QProcess::nullDevice());
    browser.start(QStringLiteral("chromium"),
                  {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                   QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                   QStringLiteral("--disable-background-networking"),
                   QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                   QStringLiteral("--proxy-server=http://127.0.0.1:9"),
                   QStringLiteral("--user-data-dir=") + profile.path() + QStringLiteral("/profile"),
                   QStringLiteral("--virtual-time-budget=%1").arg(budget_ms),
                   QStringLiteral("--dump-dom"), url});
    if (!browser.waitForStarted(10000)) {
        page.error = QStringLiteral("chromium does not start: ") + browser.errorString();
        return page;
    }
    if (!browser.waitForFinished(60000)) {
        browser.kill();
        browser.waitForFinished(3000);
        page.error = QStringLiteral("chromium did not finish within 60 s");
        return page;
    }
    page.dom = QString::fromUtf8(browser.readAllStandardOutput());
    page.ok = browser.exitCode() == 0 && !page.dom.isEmpty();
    if (!page.ok)
        page.error = QStringLiteral("chromium ended with %1").arg(browser.exitCode());
    return page;
}

QMap<QString, QString> data_attributes(const QString &dom, const QString &id)
{
    QMap<QString, QString> attributes;
    const QRegularExpression element(
        QStringLiteral("<[a-z]+ [^>]*id=\"%1\"[^>]*>").arg(QRegularExpression::escape(id)));
    const QString tag = element.match(dom).captured(0);
    static const QRegularExpression attribute(QStringLiteral("data-([a-z-]+)=\"([^\"]*)\""));
    for (const QRegularExpressionMatch &m : attribute.globalMatch(tag)) {
        QString value = m.captured(2);
        value.replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        attributes.insert(m.captured(1), value);
    }
    return attributes;
}
