// Keeping the SNMP community out of the process list: an argument of the
// polling tool can be read by every local user, a file of ours cannot. For
// net-snmp's snmpget the community moves from "-c COMMUNITY" into a private
// snmp.conf that the tool finds through SNMPCONFPATH.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct SnmpCommand
{
    QStringList arguments;
    // Taken out of the arguments; empty when none was.
    QString community;
};

// `arguments` without "-c COMMUNITY" (or "-cCOMMUNITY") when `program` is
// snmpget; unchanged otherwise.
SnmpCommand move_community(const QString &program, const QStringList &arguments);

// The directory holding the private snmp.conf, in the user's runtime
// directory.
QString private_snmp_dir();

// Writes snmp.conf with the community as "defCommunity" into
// private_snmp_dir() (directory mode 0700, file 0600). False with the
// reason when it cannot.
bool write_private_snmp_conf(const QString &community, QString *error);

// Removes the private snmp.conf and its directory: polling stopped or the
// program ends, and the community is not left lying about.
void remove_private_snmp_conf();

// The environment of a tool run that reads the private snmp.conf: net-snmp's
// search path first, so the user's own files keep working, and the private
// directory last, as the last file read wins just as "-c" did.
QProcessEnvironment snmp_environment(const QProcessEnvironment &base);
