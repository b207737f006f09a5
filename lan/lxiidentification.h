#pragma once

#include "lanidentity.h"
#include "lanservices.h"

#include <QByteArray>
#include <QString>

// The LXI identification document (GET /lxi/identification): the maker, model, serial number and
// firmware, and the addresses of every interface served, named by host: the address the client
// reached the HTTP endpoint on (an IPv6 one in brackets).
QByteArray lxiIdentification(const LanIdentity &identity, const LanServices &served,
                             const QString &host);

inline constexpr const char *lxiIdentificationNamespace
    = "http://www.lxistandard.org/InstrumentIdentification/1.0";
