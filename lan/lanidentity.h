#pragma once

#include <QString>

// Who the instrument says it is, as the network sees it: the maker, and the model, serial
// number and firmware of its own identity (the *IDN? fields a client gets too).
struct LanIdentity
{
    QString manufacturer;
    QString model;
    QString serialNumber;
    QString firmware;

    // own: the instrument's identity without header ("OMX731,SIM-000731,1.0"); empty while
    // no instrument has told it.
    static LanIdentity fromInstrument(const QString &own);
    // "OMX731 SIM-000731": the model's first word and the serial number; the first word alone
    // while the serial number is not known.
    QString serviceName() const;

    bool operator==(const LanIdentity &other) const
    {
        return manufacturer == other.manufacturer && model == other.model
            && serialNumber == other.serialNumber && firmware == other.firmware;
    }
    bool operator!=(const LanIdentity &other) const { return !(*this == other); }
};
