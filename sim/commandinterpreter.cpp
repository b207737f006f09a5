/*
 * Answers the meter's text commands: interpret splits a line into an upper-case keyword and an
 * argument, then picks a route by the keyword's shape. A keyword ending in "?" goes to query,
 * which reads the model. CAL and CAL:ZERO without an argument give only a kind, which the caller
 * carries out. A line with an argument goes to applySetting, which succeeds when the argument
 * parses and the model accepts it. Both routes share one model by reference, so a query sees the
 * settings made before it.
 */
#include "commandinterpreter.h"

#include "metermodel.h"
#include "powertext.h"
#include "trimmed.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

const char *const CommandInterpreter::defaultSerialNumber = "SIM-000731";
const char *const CommandInterpreter::errorReply = "RETURN:ERR";

namespace {

// The cast matters: std::toupper is undefined for a negative char, which a byte above 0x7F can be.
std::string upper(std::string text)
{
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A plain decimal number: optional sign, digits with at most one point. No exponent, no "nan" or
// "inf", no hexadecimal, which strtod alone would all accept.
bool parseDecimal(const std::string &text, double &value)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    // An empty text, "+" and "." get this far without a digit and are refused, while ".5" and "5."
    // pass.
    if (!digits)
        return false;
    value = std::strtod(text.c_str(), nullptr);
    return true;
}

// Unsigned digits only. The limit of nine digits keeps the value at 999999999 or below, inside a
// 32-bit int, so atoi cannot overflow.
bool parseInteger(const std::string &text, int &value)
{
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    value = std::atoi(text.c_str());
    return true;
}

// Splits "2.4GHz" into its number and its unit; a bare number is in GHz (the older form).
bool parseFrequency(const std::string &text, double &value, MeterModel::FrequencyUnit &unit)
{
    // The unit starts at the first character that cannot belong to a number, index 3 in "2.4GHz".
    // A space counts as part of the unit, so "2.4 GHz" gives " GHZ", which matches none and is
    // refused.
    const std::size_t unitStart = text.find_first_not_of("+-.0123456789");
    const std::string unitText
        = unitStart == std::string::npos ? "" : upper(text.substr(unitStart));
    if (unitText.empty() || unitText == "GHZ")
        unit = MeterModel::FrequencyUnit::GHz;
    else if (unitText == "MHZ")
        unit = MeterModel::FrequencyUnit::MHz;
    else if (unitText == "KHZ")
        unit = MeterModel::FrequencyUnit::KHz;
    else
        return false;
    // Without a unit, unitStart is npos and substr takes the whole text. The unit is already set
    // if the number then proves bad, so a caller must check the result before using either.
    return parseDecimal(text.substr(0, unitStart), value);
}

const char *unitText(MeterModel::FrequencyUnit unit)
{
    switch (unit) {
    case MeterModel::FrequencyUnit::KHz:
        return "KHz";
    case MeterModel::FrequencyUnit::MHz:
        return "MHz";
    case MeterModel::FrequencyUnit::GHz:
        return "GHz";
    }
    return "";
}

// The line end is added here, so the texts passed in, errorReply among them, carry none.
CommandInterpreter::Answer reply(const std::string &text)
{
    return {CommandInterpreter::Answer::Kind::Reply, text + "\n", {}, {}};
}

} // namespace

// The model is held by reference and must outlive the interpreter.
CommandInterpreter::CommandInterpreter(MeterModel &meter, const std::string &serialNumber)
    : m_meter(meter)
    , m_identity("OMX731 RF Power Meter," + serialNumber + ",FW 1.0 (simulated)")
{ }

CommandInterpreter::Answer CommandInterpreter::interpret(const std::string &line,
                                                         bool settingsConfirmed)
{
    const std::string command = trimmed(line);
    if (command.empty())
        return {};
    const std::size_t space = command.find(' ');
    const std::string keyword = upper(command.substr(0, space));
    const std::string argument = space == std::string::npos ? "" : trimmed(command.substr(space));

    // back() needs a keyword of at least one character; this relies on trimmed having removed
    // leading spaces from a command that is not empty. A query takes no argument: "FREQ? 1" is an
    // error.
    if (keyword.back() == '?')
        return argument.empty() ? query(keyword) : reply(errorReply);
    // These two come before the settingsConfirmed check, so they start even while settings are
    // refused. With an argument, as in "CAL 1", they end in the error reply, since applySetting
    // does not know them.
    if (argument.empty()) {
        if (keyword == "CAL:ZERO")
            return {Answer::Kind::Zeroing, {}, {}, {}};
        if (keyword == "CAL")
            return {Answer::Kind::Calibration, {}, {}, {}};
        return reply(errorReply);
    }
    if (!settingsConfirmed)
        return reply(errorReply);
    return reply(applySetting(keyword, argument) ? "OK" : errorReply);
}

CommandInterpreter::Answer CommandInterpreter::query(const std::string &keyword)
{
    if (keyword == "*IDN?")
        return reply("RETURN:IDN " + m_identity);
    if (keyword == "FREQ?")
        return reply("RETURN:FREQ " + frequencyText(m_meter));
    if (keyword == "OFFS?")
        return reply("RETURN:OFFS " + PowerText::fixed2(m_meter.offsetDb()) + "dB");
    if (keyword == "UNIT:POW?")
        return reply(std::string("RETURN:UNIT:POW ") + (m_meter.watts() ? "W" : "dBm"));
    if (keyword == "REL?")
        return reply(std::string("RETURN:REL ") + (m_meter.relative() ? "ON" : "OFF"));
    if (keyword == "AVER:COUN?")
        return reply("RETURN:AVER:COUN " + std::to_string(m_meter.averaging()));
    // One call of measure() feeds both fields, so the reply, reading and display describe the same
    // sample.
    if (keyword == "GET?") {
        // The first field is always the power in dBm; a relative reading is in the display.
        const MeterModel::Reading reading = m_meter.measure();
        // Relative mode goes before the unit: with REL ON and UNIT:POW W the display shows
        // relative dB, not watts.
        const std::string display = m_meter.relative() ? PowerText::relativeDb(reading.relativeDb)
            : m_meter.watts()                          ? PowerText::watts(reading.dbm)
                                                       : PowerText::dbm(reading.dbm);
        Answer answer = reply("RETURN:GET " + PowerText::fixed2(reading.dbm) + "dBm," + display);
        answer.reading = PowerText::fixed2(reading.dbm);
        answer.display = display;
        return answer;
    }
    return reply(errorReply);
}

std::string CommandInterpreter::frequencyText(const MeterModel &meter)
{
    return PowerText::frequency(meter.frequencyValue()) + unitText(meter.frequencyUnit());
}

bool CommandInterpreter::applySetting(const std::string &keyword, const std::string &argument)
{
    const std::string value = upper(argument);
    if (keyword == "FREQ") {
        double number = 0.0;
        MeterModel::FrequencyUnit unit{};
        // The && order keeps the model untouched unless the text parsed; setFrequency may still
        // refuse the value.
        return parseFrequency(argument, number, unit) && m_meter.setFrequency(number, unit);
    }
    if (keyword == "OFFS") {
        // The unit may follow the number, as in the reply.
        std::string number = value;
        // "3.5dB" arrives as "3.5DB" and is cut to "3.5". "3 dB" keeps its space and is refused by
        // parseDecimal, and a lone "DB" is too short to be cut and fails there too.
        if (number.size() > 2 && number.compare(number.size() - 2, 2, "DB") == 0)
            number.resize(number.size() - 2);
        double db = 0.0;
        return parseDecimal(number, db) && m_meter.setOffset(db);
    }
    if (keyword == "UNIT:POW") {
        // Checked first, because the comparison below would take a misspelt unit for dBm.
        if (value != "DBM" && value != "W")
            return false;
        m_meter.setWatts(value == "W");
        return true;
    }
    if (keyword == "REL") {
        if (value != "ON" && value != "OFF")
            return false;
        m_meter.setRelative(value == "ON");
        return true;
    }
    if (keyword == "AVER:COUN") {
        int count = 0;
        return parseInteger(argument, count) && m_meter.setAveraging(count);
    }
    return false;
}
