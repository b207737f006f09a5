#pragma once

#include "lanidentity.h"
#include "lanservices.h"
#include "remotemeter.h"

#include <QByteArray>
#include <QString>

// What the read-only status page (GET /) shows: the instrument, its reading and settings, and the
// remote clients connected now.
struct StatusView
{
    LanIdentity identity;
    RemoteMeterState state;
    int clients = 0; // raw socket clients and VXI-11 links
    LanServices served;
};

// The page, well-formed as XML too; every text that came from the instrument is escaped. host:
// the address the client reached the HTTP endpoint on, for the addresses it names.
QByteArray statusPage(const StatusView &view, const QString &host);
