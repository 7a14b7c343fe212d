/*
 * Decides whether typed text can serve as a host or a port, and words the message for text that
 * cannot. A host is accepted as an IP address or else as a DNS name, checked label by label;
 * nothing is looked up on the network.
 */
#include "inputcheck.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QStringList>

namespace input_check {

namespace {

// One part of a DNS name between dots: 1 to 63 ASCII letters, digits or hyphens, with no hyphen at
// either end. "a-b" passes, "-a" and "ä" do not.
bool valid_label(const QString &label)
{
    if (label.isEmpty() || label.size() > 63)
        return false;
    if (label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : label) {
        const bool ascii_alnum = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                                 || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                                 || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!ascii_alnum && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

// Compares with '0' to '9' because QChar::isDigit would also accept digits of other scripts. Empty
// text counts as no number.
bool all_digits(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !text.isEmpty();
}

} // namespace

bool valid_host(const QString &text)
{
    // The address parser would forgive blanks around an address; the file
    // and the status line would then show them.
    for (const QChar c : text)
        if (c.isSpace())
            return false;
    if (QHostAddress address; address.setAddress(text))
        return true;
    // One closing dot is allowed, as in a fully qualified name. A second one leaves an empty
    // label, which valid_label refuses.
    QString name = text;
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty() || name.size() > 253)
        return false;
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString &label : labels)
        if (!valid_label(label))
            return false;
    return !all_digits(labels.last());
}

bool valid_port(const QString &text)
{
    // Five digits are at most 99999, so toInt cannot overflow. "65536" passes here and fails the
    // range below, while "+80" already fails for its sign.
    if (!all_digits(text) || text.size() > 5)
        return false;
    const int port = text.toInt();
    return port >= 1 && port <= 65535;
}

QString bad_host_message(const QString &field, const QString &value)
{
    return QCoreApplication::translate(
               "Dialog", "Ungültige Adresse im Feld „%1“: %2\nÄnderungen werden nicht übernommen")
        .arg(field, value);
}

QString bad_port_message(const QString &field, const QString &value)
{
    return QCoreApplication::translate(
               "Dialog", "Ungültiger Port im Feld „%1“: %2\nÄnderungen werden nicht übernommen")
        .arg(field, value);
}

} // namespace input_check
