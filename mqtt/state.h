// The router's state (its session's) as the state message carries it,
// written as JSON once a second when it changed. No socket.
#pragma once

#include "session/routerstate.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace mqtt {

// The state message: a field that is not known is left out, except "stale"
// and "fix", which are always there.
QByteArray state_json(const session::RouterState &state);

// An event message: what happened ("rx_low", ...), whether it is over
// ("back"), the text the tray showed and when.
QByteArray event_json(const QString &kind, bool back, const QString &text, const QDateTime &time);

} // namespace mqtt
