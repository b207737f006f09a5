#pragma once

#include "instrumentfrequency.h"

#include <QString>

#include <cmath>

// What both programs' meters send in the panel's fields, so that the window and the logger
// serve one instrument alike.

// A frequency as the panel's field sends it: whole kHz, in the largest unit it reaches
// (2400000 kHz is 2.4 GHz).
inline InstrumentFrequency fieldFrequency(double hertz)
{
    return InstrumentFrequency(std::round(hertz / 1e3) * 1e3, InstrumentFrequency::Unit::Hz)
        .inSettingUnit();
}
