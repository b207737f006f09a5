#include "metermodel.h"

#include <cmath>

namespace {

double unitScale(MeterModel::FrequencyUnit unit)
{
    switch (unit) {
    case MeterModel::FrequencyUnit::KHz:
        return 1e3;
    case MeterModel::FrequencyUnit::MHz:
        return 1e6;
    case MeterModel::FrequencyUnit::GHz:
        return 1e9;
    }
    return 1.0;
}

// Spread of a single sample in dB; averaging n samples divides it by sqrt(n).
constexpr double singleSampleNoiseDb = 0.4;

} // namespace

MeterModel::MeterModel(std::uint64_t seed)
    : m_random(seed)
{ }

bool MeterModel::setFrequency(double value, FrequencyUnit unit)
{
    const double hz = value * unitScale(unit);
    // A little slack so that 40 GHz given as 40000 MHz is not refused by rounding.
    if (!std::isfinite(hz) || hz < minFrequencyHz * (1 - 1e-12)
        || hz > maxFrequencyHz * (1 + 1e-12))
        return false;
    m_frequencyValue = value;
    m_frequencyUnit = unit;
    return true;
}

bool MeterModel::setOffset(double db)
{
    if (!std::isfinite(db) || std::fabs(db) > maxOffsetDb)
        return false;
    m_offsetDb = db;
    return true;
}

bool MeterModel::setAveraging(int count)
{
    if (count < 1 || count > maxAveraging)
        return false;
    m_averaging = count;
    return true;
}

void MeterModel::setRelative(bool on)
{
    if (on)
        m_referenceDbm = absoluteReading();
    m_relative = on;
}

MeterModel::Reading MeterModel::measure()
{
    const double dbm = absoluteReading();
    return {dbm, m_relative ? dbm - m_referenceDbm : 0.0};
}

void MeterModel::restoreDefaults()
{
    const MeterModel defaults(0);
    m_frequencyValue = defaults.m_frequencyValue;
    m_frequencyUnit = defaults.m_frequencyUnit;
    m_offsetDb = defaults.m_offsetDb;
    m_averaging = defaults.m_averaging;
    m_watts = defaults.m_watts;
    m_relative = defaults.m_relative;
    m_referenceDbm = defaults.m_referenceDbm;
    m_driftDb = defaults.m_driftDb;
}

double MeterModel::sourceLevelDbm() const
{
    if (m_input)
        return m_input();
    // A source with cable loss: about -20 dBm at low frequency, 4.5 dB less at 40 GHz, with a
    // slight ripple from mismatch.
    const double hz = m_frequencyValue * unitScale(m_frequencyUnit);
    const double share = hz / maxFrequencyHz;
    return -20.0 - 4.5 * std::pow(share, 0.7) + 0.05 * std::sin(hz / 1.3e9);
}

double MeterModel::absoluteReading()
{
    const double noise = m_noise(m_random) * singleSampleNoiseDb / std::sqrt(double(m_averaging));
    return sourceLevelDbm() + m_driftDb + noise + m_offsetDb;
}
