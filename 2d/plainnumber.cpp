#include "plainnumber.h"

#include <charconv>
#include <cmath>

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool readPlainNumber(const char *begin, const char *end, double &value)
{
    while (begin < end && isAsciiSpace(*begin))
        ++begin;
    while (end > begin && isAsciiSpace(end[-1]))
        --end;
    if (begin == end || end - begin > PlainNumberLength)
        return false;
    const char *start = *begin == '+' ? begin + 1 : begin; // from_chars takes no plus sign
    if (start == end)
        return false;
    const char *mantissa = *start == '-' && start == begin ? start + 1 : start;
    if (mantissa == end || !(isDigit(*mantissa) || *mantissa == '.'))
        return false; // a second sign, "inf", "nan" or no number at all
    const auto result = std::from_chars(start, end, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    if (std::isnormal(value))
        return true;
    if (value != 0.0)
        return false; // subnormal: rounding is left to the reference
    // A zero is plain only when the mantissa has no other digit: otherwise it is an underflow.
    for (const char *p = mantissa; p < end && *p != 'e' && *p != 'E'; ++p) {
        if (*p >= '1' && *p <= '9')
            return false;
    }
    return true;
}
