/*
 * Rounds numbers and formats them as short texts. The decibel texts are rounded to two places
 * before printf sees them, watts() scales a level until it suits an SI prefix, and frequency()
 * trims a fixed-point text.
 */
#include "powertext.h"

#include <cmath>
#include <cstdio>

namespace {

// Printed directly, -0.004 would come out as "-0.00"; here it becomes -0.0 and then a plain 0.0.
double roundedTo2(double value)
{
    const double rounded = std::round(value * 100.0) / 100.0;
    return rounded == 0.0 ? 0.0 : rounded; // drops the sign of a negative zero
}

std::string format(const char *pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

} // namespace

namespace PowerText {

std::string fixed2(double value)
{
    return format("%.2f", roundedTo2(value));
}

std::string dbm(double dbm)
{
    return fixed2(dbm) + " dBm";
}

std::string watts(double dbm)
{
    static const char *const prefixes[] = {"f", "p", "n", "u", "m", "", "k", "M"};
    constexpr int unitIndex = 5;
    constexpr int last = sizeof prefixes / sizeof prefixes[0] - 1;

    // For -23.57 dBm this is about 4.395e-6 W. Two multiplications by 1000 move the index from 5
    // to 3, giving "4.40 uW".
    double value = std::pow(10.0, dbm / 10.0) * 1e-3;
    int index = unitIndex;
    while (value < 1.0 && index > 0) {
        value *= 1000.0;
        --index;
    }
    while (value >= 1000.0 && index < last) {
        value /= 1000.0;
        ++index;
    }
    // Three significant digits, rounded before the prefix and the decimals are chosen, so that
    // 999.6 uW becomes 1.00 mW and 9.996 uW becomes 10.0 uW.
    if (value > 0.0) {
        // A level so low that it underflows to 0 skips this, since log10(0) is not finite.
        const double scale = std::pow(10.0, 2 - std::floor(std::log10(value)));
        value = std::round(value * scale) / scale;
    }
    if (value >= 1000.0 && index < last) {
        value /= 1000.0;
        ++index;
    }
    const int decimals = value < 10.0 ? 2 : value < 100.0 ? 1 : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %sW", decimals, value, prefixes[index]);
    return text;
}

std::string relativeDb(double db)
{
    return format("%+.2f dB", roundedTo2(db));
}

std::string frequency(double value)
{
    // 50 becomes "50.000000000"; the point ends the trimming, so the zero of 50 itself stays.
    std::string text = format("%.9f", value);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace PowerText
