#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>

// What the meter holds and what it measures: the settings the command language reads and writes,
// and a reading made of a source level that falls with frequency, Gaussian noise that shrinks with
// the averaging count, a drift that zeroing removes, and the offset. It knows nothing of the text
// of the command language.
class MeterModel
{
public:
    enum class FrequencyUnit { KHz, MHz, GHz };

    static constexpr double minFrequencyHz = 1e3;
    static constexpr double maxFrequencyHz = 40e9;
    static constexpr double maxOffsetDb = 100.0;
    static constexpr int maxAveraging = 1024;

    explicit MeterModel(std::uint64_t seed);

    // Each setter returns false, changing nothing, when the value lies outside the meter's range.
    bool setFrequency(double value, FrequencyUnit unit);
    bool setOffset(double db);
    bool setAveraging(int count);
    void setWatts(bool watts) { m_watts = watts; }
    // Switching on captures the present reading as the reference.
    void setRelative(bool on);

    double frequencyValue() const { return m_frequencyValue; }
    FrequencyUnit frequencyUnit() const { return m_frequencyUnit; }
    double offsetDb() const { return m_offsetDb; }
    int averaging() const { return m_averaging; }
    bool watts() const { return m_watts; }
    bool relative() const { return m_relative; }

    // One reading: the power in dBm and, while relative mode is on, its difference in dB from
    // the reference (0 otherwise).
    struct Reading
    {
        double dbm = 0.0;
        double relativeDb = 0.0;
    };
    Reading measure();
    // What a restart leaves: every setting at its default, relative mode off, the drift back.
    void restoreDefaults();
    // The level the source delivers at the present frequency, without noise, drift or offset.
    double sourceLevelDbm() const;

    void zero() { m_driftDb = 0.0; }

    // The level at the sensor from outside (the simulated generator through its path), in dBm,
    // in place of the built-in source; an empty function gives the built-in source back.
    using InputLevel = std::function<double()>;
    void setInputLevel(InputLevel level) { m_input = std::move(level); }

private:
    double absoluteReading();

    std::mt19937_64 m_random;
    std::normal_distribution<double> m_noise{0.0, 1.0};
    double m_frequencyValue = 50.0;
    FrequencyUnit m_frequencyUnit = FrequencyUnit::MHz;
    double m_offsetDb = 0.0;
    int m_averaging = 16;
    bool m_watts = false;
    bool m_relative = false;
    double m_referenceDbm = 0.0;
    double m_driftDb = 0.08;
    InputLevel m_input;
};
