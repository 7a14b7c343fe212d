// Checks of what the user typed into the connection dialog, made before the
// values are handed to the channel or written into config.txt: a port that is
// not a number would silently become port 0, an address with a typo would
// leave the channel closed without a word.
#pragma once

#include <QString>

namespace input_check {

// An IPv4 or IPv6 address, or a syntactically valid host name: labels of
// letters, digits and hyphens, 1 to 63 characters each, none beginning or
// ending with a hyphen, 253 characters at most (a trailing dot allowed), and
// a last label that is not all digits (that would be a mistyped address).
bool valid_host(const QString &text);

// A whole decimal number from 1 to 65535, digits only.
bool valid_port(const QString &text);

// The message for a refused field: the field's caption and what it holds.
QString bad_host_message(const QString &field, const QString &value);
QString bad_port_message(const QString &field, const QString &value);

} // namespace input_check
