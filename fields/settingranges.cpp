#include "settingranges.h"

#include <cmath>

namespace SettingRanges {

namespace {
const double lowestHertz = 1e3;
const double highestHertz = 40e9;
// A kept prefix of a number whose next digit would exceed this many times the maximum is still
// more than the maximum.
const double typingFactor = 100.0;
} // namespace

bool Range::contains(double value) const
{
    if (!std::isfinite(value))
        return false;
    // Half a unit of the last decimal: the field's own rounding is no excess.
    const double slack = 0.5 * std::pow(10.0, -decimals - 3);
    return value >= minimum - slack && value <= maximum + slack;
}

Range frequency(InstrumentFrequency::Unit unit)
{
    const int exponent = InstrumentFrequency::unitExponent(unit);
    const double scale = std::pow(10.0, exponent);
    return {lowestHertz / scale, highestHertz / scale, qMax(0, exponent - 3)};
}

bool frequencyAccepted(const InstrumentFrequency &frequency)
{
    if (!frequency.isValid())
        return false;
    const double hertz = frequency.hertz();
    return hertz >= lowestHertz && hertz <= highestHertz;
}

Range offset()
{
    return {-100.0, 100.0, 2};
}

Range averageCount()
{
    return {1.0, 1024.0, 0};
}

Range typingLimits(const Range &accepted)
{
    const double widest
        = typingFactor * qMax(std::fabs(accepted.minimum), std::fabs(accepted.maximum));
    return {-widest, widest, accepted.decimals};
}

} // namespace SettingRanges
