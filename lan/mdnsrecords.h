#pragma once

#include "lanidentity.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What a DNS-SD announcement of the instrument holds, the rules alone: the instance name and
// each service type's TXT strings, within DNS's lengths (a label of 63 bytes, a string of 255),
// cut on a whole UTF-8 character.
namespace MdnsRecords {

QByteArray serviceName(const LanIdentity &identity);
// txtvers, the identity (Manufacturer, Model, SerialNumber, FirmwareVersion), and the path of
// the page for the HTTP types: /lxi/identification for _lxi._tcp, / for _http._tcp.
QList<QByteArray> txt(const LanIdentity &identity, const QByteArray &type);

// text as UTF-8 in at most maxBytes, cut before a character that would not fit whole.
QByteArray utf8Within(const QString &text, int maxBytes);

} // namespace MdnsRecords
