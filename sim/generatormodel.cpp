/*
 * Plays a signal generator driven by SCPI-style text. interpret cuts a line at its semicolons and
 * command runs the parts in order on the shared frequency, level, output state and error queue.
 * Queries give text back; settings and errors give none, and an error waits in the queue until it
 * is read or cleared. When FREQ changes the frequency the time is noted, and driftDb works out
 * from it an offset that fades to zero.
 */
#include "generatormodel.h"
#include "trimmed.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string upper(std::string text)
{
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void removePrefix(std::string &header, const char *prefix)
{
    const std::string text = prefix;
    if (header.compare(0, text.size(), text) == 0)
        header.erase(0, text.size());
}

void removeSuffix(std::string &header, const char *suffix)
{
    // The size check must come first: without it the unsigned subtraction would wrap for a short
    // header and compare would throw.
    const std::string text = suffix;
    if (header.size() >= text.size()
        && header.compare(header.size() - text.size(), text.size(), text) == 0)
        header.erase(header.size() - text.size());
}

// SCPI's long and short forms of the nodes it takes, the optional ones left out:
// "SOURce:FREQuency:CW" is "FREQ", "OUTPut:STATe" is "OUTP", "POWer:LEVel:IMMediate:AMPLitude"
// is "POW".
std::string shortHeader(std::string header)
{
    removePrefix(header, ":");
    removePrefix(header, "SOURCE:");
    removePrefix(header, "SOUR:");
    for (const char *longForm : {"FREQUENCY", "POWER", "OUTPUT"}) {
        const std::string text = longForm;
        if (header.compare(0, text.size(), text) == 0)
            header.replace(0, text.size(), text.substr(0, 4));
    }
    // The order goes from the last node inwards, since a suffix is removed only at the very end:
    // "POW:LEV:IMM:AMPL" loses ":AMPL", then ":IMM", then ":LEV", which leaves "POW".
    for (const char *suffix : {":AMPLITUDE", ":AMPL", ":IMMEDIATE", ":IMM", ":LEVEL", ":LEV"})
        removeSuffix(header, suffix);
    for (const char *suffix : {":CW", ":FIXED", ":FIX", ":STATE", ":STAT"})
        removeSuffix(header, suffix);
    return header;
}

// A number with an optional unit: "2GHZ", "2.4 GHz", "1.5e9", "-10DBM".
std::optional<double> value(const std::string &text, bool frequency)
{
    const char *begin = text.c_str();
    char *end = nullptr;
    // strtod stops at the unit and leaves end there: "2.4 GHz" gives 2.4 and " GHz". If end has
    // not moved there was no number. The isfinite check refuses "inf", "nan" and an overflow such
    // as "1e999".
    const double number = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(number))
        return std::nullopt;
    const std::string unit = upper(trimmed(end));
    if (frequency) {
        if (unit.empty() || unit == "HZ")
            return number;
        if (unit == "KHZ")
            return number * 1e3;
        // Upper-casing makes "MHz" and "mHz" the same, and both mean megahertz, as in SCPI.
        if (unit == "MHZ" || unit == "MAHZ")
            return number * 1e6;
        if (unit == "GHZ")
            return number * 1e9;
        return std::nullopt;
    }
    if (unit.empty() || unit == "DBM")
        return number;
    return std::nullopt;
}

// Twelve significant digits print 2.4e9 as "2400000000", without an exponent, and drop trailing
// zeros, so -10.0 becomes "-10".
std::string numberText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

} // namespace

std::optional<std::string> GeneratorModel::interpret(const std::string &line)
{
    std::string replies;
    bool asked = false;
    std::size_t start = 0;
    // start may equal the size, where substr gives an empty text; this happens for an empty line
    // or after a closing semicolon. Empty parts are skipped without an error.
    while (start <= line.size()) {
        std::size_t end = line.find(';', start);
        if (end == std::string::npos)
            end = line.size();
        const std::string text = trimmed(line.substr(start, end - start));
        if (!text.empty()) {
            // Replies are joined with semicolons in the order asked: after *RST, "FREQ?;POW?"
            // gives "1000000000;-10". Parts without a reply leave no gap.
            if (const std::optional<std::string> reply = command(text)) {
                replies += (asked ? ";" : "") + *reply;
                asked = true;
            }
        }
        start = end + 1;
    }
    // No value means that nothing was asked, which the caller can tell from a reply with empty
    // text.
    if (!asked)
        return std::nullopt;
    return replies;
}

std::optional<std::string> GeneratorModel::command(const std::string &text)
{
    const std::size_t space = text.find_first_of(" \t");
    // Upper-cased first, because shortHeader compares with capitals only.
    const std::string header = shortHeader(upper(text.substr(0, space)));
    const std::string argument = space == std::string::npos ? "" : trimmed(text.substr(space));
    // The header can be empty here, as ":" alone is stripped to nothing, and back() must not be
    // called on an empty string.
    const bool query = !header.empty() && header.back() == '?';

    if (query && !argument.empty()) {
        queueError("-108,\"Parameter not allowed\"");
        return std::nullopt;
    }
    if (header == "*IDN?")
        return std::string(identity);
    if (header == "*OPC?")
        return std::string("1");
    if (header == "*RST") {
        // Only these three values are reset. The error queue stays; *CLS empties it.
        m_frequencyHz = 1e9;
        m_levelDbm = -10.0;
        m_output = false;
        return std::nullopt;
    }
    if (header == "*CLS") {
        m_errors.clear();
        return std::nullopt;
    }
    if (header == "SYST:ERR?" || header == "SYSTEM:ERROR?" || header == "SYST:ERR:NEXT?") {
        if (m_errors.empty())
            return std::string("0,\"No error\"");
        // The oldest error goes out first and is removed, so repeated queries walk through the
        // queue until it answers "No error".
        const std::string error = m_errors.front();
        m_errors.pop_front();
        return error;
    }
    if (header == "FREQ?")
        return numberText(m_frequencyHz);
    if (header == "POW?")
        return numberText(m_levelDbm);
    if (header == "OUTP?")
        return std::string(m_output ? "1" : "0");
    if (header == "FREQ") {
        const std::optional<double> hz = value(argument, true);
        if (!hz || *hz < minFrequencyHz || *hz > maxFrequencyHz) {
            queueError("-222,\"Data out of range\"");
            return std::nullopt;
        }
        // Compared before the new value is stored. Sending the same frequency again does not
        // restart the drift.
        if (*hz != m_frequencyHz)
            m_changedAt = Clock::now();
        m_frequencyHz = *hz;
        return std::nullopt;
    }
    if (header == "POW") {
        const std::optional<double> dBm = value(argument, false);
        // A missing number, an unknown unit and a level outside the limits end in the same error,
        // and the old level stays.
        if (!dBm || *dBm < minLevelDbm || *dBm > maxLevelDbm) {
            queueError("-222,\"Data out of range\"");
            return std::nullopt;
        }
        m_levelDbm = *dBm;
        return std::nullopt;
    }
    if (header == "OUTP") {
        const std::string state = upper(argument);
        if (state == "ON" || state == "1")
            m_output = true;
        else if (state == "OFF" || state == "0")
            m_output = false;
        else
            queueError("-224,\"Illegal parameter value\"");
        return std::nullopt;
    }
    queueError("-113,\"Undefined header\"");
    return std::nullopt;
}

void GeneratorModel::queueError(const std::string &error)
{
    // A queue of twenty, as SCPI instruments keep; the newest are dropped beyond it.
    if (m_errors.size() < 20)
        m_errors.push_back(error);
}

// Leaves m_changedAt alone, so a new drift counts from the last noted frequency change, not from
// this call.
void GeneratorModel::setDrift(double dB, int ms)
{
    m_driftDb = dB;
    m_driftMs = ms;
}

double GeneratorModel::driftDb(Clock::time_point now) const
{
    // A duration of 0 or less turns the drift off and also keeps the division below from dividing
    // by zero.
    if (m_driftDb == 0.0 || m_driftMs <= 0)
        return 0.0;
    const double elapsedMs = std::chrono::duration<double, std::milli>(now - m_changedAt).count();
    if (elapsedMs >= m_driftMs)
        return 0.0;
    // Fades in a straight line: with 0.5 dB over 1000 ms, 250 ms after the change gives 0.5 * (1 -
    // 0.25) = 0.375 dB. The time passed in is expected to be no earlier than the change.
    return m_driftDb * (1.0 - elapsedMs / m_driftMs);
}
