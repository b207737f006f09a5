#pragma once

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

// A frequency as the panel's field sends it: whole kHz, in the largest unit it reaches, with
// the decimals that still carry every kHz.
struct FrequencyField
{
    QString unit; // "KHz", "MHz" or "GHz"
    double value = 0.0;
    int decimals = 0;
};

inline FrequencyField frequencyField(double hertz)
{
    const double kHz = std::round(hertz / 1e3);
    if (kHz >= 1e6)
        return {QStringLiteral("GHz"), kHz / 1e6, 6};
    if (kHz >= 1e3)
        return {QStringLiteral("MHz"), kHz / 1e3, 3};
    return {QStringLiteral("KHz"), kHz, 0};
}
