/*
 * Rewrites a finished reply line according to the switches of a FaultControl::Dialect. The steps
 * of inDialect() depend on their order: hertz conversion comes first, since it matches the header
 * and the unit letter for letter and would miss them once the case has changed. Blanks, carriage
 * return and lead bytes are added last, so the case change does not touch them.
 */
#include "replydialect.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

const std::string frequencyHeader = "RETURN:FREQ ";
const std::string measurementHeader = "RETURN:GET ";

// "2.4GHz" as a whole number of hertz; the text unchanged when it is no such frequency.
std::string inHertz(const std::string &value)
{
    const std::size_t unitStart = value.find_first_not_of("+-.0123456789");
    if (unitStart == std::string::npos || unitStart == 0)
        return value;
    const std::string unit = value.substr(unitStart);
    double scale = 0.0;
    if (unit == "KHz")
        scale = 1e3;
    else if (unit == "MHz")
        scale = 1e6;
    else if (unit == "GHz")
        scale = 1e9;
    else
        return value;
    // For "2.4GHz" this takes 2.4 times 1e9 and returns "2400000000Hz"; llround() absorbs the
    // small error of the binary fraction and leaves no decimals.
    const double hertz = std::strtod(value.substr(0, unitStart).c_str(), nullptr) * scale;
    return std::to_string(std::llround(hertz)) + "Hz";
}

// Any value but Lower means upper case here, so the caller must sort out AsSpecified first.
void changeCase(std::string &text, std::size_t from, std::size_t to, FaultControl::LetterCase how)
{
    for (std::size_t i = from; i < to && i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        text[i] = char(how == FaultControl::LetterCase::Lower ? std::tolower(c) : std::toupper(c));
    }
}

} // namespace

std::string inDialect(const std::string &line, const FaultControl::Dialect &dialect)
{
    if (line.empty() || line.back() != '\n')
        return line;
    std::string text = line.substr(0, line.size() - 1);
    if (dialect.hertz && text.compare(0, frequencyHeader.size(), frequencyHeader) == 0)
        text = frequencyHeader + inHertz(text.substr(frequencyHeader.size()));
    if (dialect.letterCase != FaultControl::LetterCase::AsSpecified) {
        std::size_t end = text.size();
        // In a measurement the change stops at the first comma, which keeps the display text after
        // it; without a comma the whole line changes.
        if (text.compare(0, measurementHeader.size(), measurementHeader) == 0) {
            const std::size_t comma = text.find(',');
            end = comma == std::string::npos ? end : comma;
        }
        changeCase(text, 0, end, dialect.letterCase);
    }
    text.append(dialect.trailingSpaces, ' ');
    if (dialect.carriageReturn)
        text += '\r';
    return dialect.lead + text + '\n';
}
