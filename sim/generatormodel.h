#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

// The simulated signal generator: its frequency, level and output, the SCPI lines that set and
// ask them, and the drift that follows a frequency change. It knows nothing of sockets.
class GeneratorModel
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr double minFrequencyHz = 9e3;
    static constexpr double maxFrequencyHz = 40e9;
    static constexpr double minLevelDbm = -130.0;
    static constexpr double maxLevelDbm = 25.0;
    static constexpr const char *identity
        = "OMX,SG731 Signal Generator (simulated),SIM-SG-0731,1.0";

    // One line a client sent; the reply line (without its "\n") when it asks something, none
    // otherwise. Several commands on a line are separated by ";", their replies joined by ";".
    // A command it does not know or a value it cannot take changes nothing and queues an error
    // for "SYST:ERR?".
    std::optional<std::string> interpret(const std::string &line);

    double frequencyHz() const { return m_frequencyHz; }
    double levelDbm() const { return m_levelDbm; }
    bool outputOn() const { return m_output; }

    // After each frequency change the level drifts by dB, falling linearly to nothing over ms
    // (0 dB: no drift, the default).
    void setDrift(double dB, int ms);
    // The drift now.
    double driftDb(Clock::time_point now) const;

private:
    std::optional<std::string> command(const std::string &text);
    void queueError(const std::string &error);

    double m_frequencyHz = 1e9;
    double m_levelDbm = -10.0;
    bool m_output = false;
    double m_driftDb = 0.0;
    int m_driftMs = 0;
    Clock::time_point m_changedAt;
    std::deque<std::string> m_errors;
};
