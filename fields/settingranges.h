#pragma once

#include "instrumentfrequency.h"

#include <QString>

// The values the settings panel sends: the frequency from 1 kHz to 40 GHz, the offset from
// -100 to 100 dB, the averaging count from 1 to 1024.
//
// A field must never turn what the operator typed into another number: a spin box drops a
// keystroke that leaves its limits, so "45" in GHz would stay "4". The fields therefore take
// far wider limits than they accept (typingLimits), show a value outside the accepted range as
// such, and the panel refuses to send it.
namespace SettingRanges {

struct Range
{
    double minimum = 0.0;
    double maximum = 0.0;
    int decimals = 0;

    // value as the field holds it, rounded to the range's decimals.
    bool contains(double value) const;
};

// The frequency field in unit: 1 kHz to 40 GHz, in steps of 1 kHz (decimals: KHz 0, MHz 3,
// GHz 6).
Range frequency(InstrumentFrequency::Unit unit);
bool frequencyAccepted(const InstrumentFrequency &frequency);
Range offset();
Range averageCount();

// The limits a field takes so that anything typed stays as typed: a number whose next digit the
// field would still drop is itself far outside the accepted range, never a shorter number within
// it. Negative numbers can be typed too, and are refused as typed.
Range typingLimits(const Range &accepted);

} // namespace SettingRanges
