#pragma once

#include "instrumentfrequency.h"
#include "remotemeter.h"

#include <QString>

#include <cmath>

// What both programs' meters read from their link and send in its fields, so that the
// window and the logger serve one instrument alike.

// The power unit as the link reports it ("dBm" or "W"; anything else is not known).
inline RemotePowerUnit remotePowerUnit(const QString &linkUnit)
{
    if (linkUnit == QLatin1String("dBm") || linkUnit == QLatin1String("DBM"))
        return RemotePowerUnit::DBm;
    if (linkUnit == QLatin1String("W"))
        return RemotePowerUnit::Watt;
    return RemotePowerUnit::Unknown;
}

// A frequency as the panel's field sends it: whole kHz, in the largest unit it reaches
// (2400000 kHz is 2.4 GHz).
inline InstrumentFrequency fieldFrequency(double hertz)
{
    return InstrumentFrequency(std::round(hertz / 1e3) * 1e3, InstrumentFrequency::Unit::Hz)
        .inSettingUnit();
}
