#pragma once

#include "controlremotemeter.h"
#include "metercontrol.h"
#include "remotelock.h"
#include "remoteserver.h"
#include "vxi11server.h"

#include <QHostAddress>
#include <QSignalSpy>

// What both programs build to serve an instrument: the meter control polling it, the remote
// meter over it, the raw SCPI socket and the VXI-11 server beside it, sharing one lock.
struct ServedMeter
{
    MeterControl control;
    ControlRemoteMeter meter{&control};
    RemoteServer raw{&meter};
    Vxi11Server vxi11{&meter, raw.lock()};

    // Opens the instrument, polls it and serves on loopback (the raw socket on a free port).
    bool start(const QString &device, quint16 vxi11Port = 0)
    {
        QSignalSpy opened(&control, &MeterControl::opened);
        if (!control.open(device, 115200) || !opened.wait(10000))
            return false;
        control.startPolling(0);
        return raw.listen(QHostAddress::LocalHost, 0)
            && vxi11.listen(QHostAddress::LocalHost, vxi11Port);
    }
};
