#include "seriestext.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Fields longer than this always take QString::toDouble; numbers in a data set are far shorter.
constexpr int FastFieldLength = 40;

bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a plain decimal number (optional sign, digits with an optional point, optional
// exponent, surrounding ASCII white space) where std::from_chars and QString::toDouble agree to
// the bit. Anything else, and any value that is not a normal number or a plain zero, is left to
// QString::toDouble.
bool readPlainNumber(const char *begin, const char *end, double &value)
{
    while (begin < end && isAsciiSpace(*begin))
        ++begin;
    while (end > begin && isAsciiSpace(end[-1]))
        --end;
    if (begin == end || end - begin > FastFieldLength)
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

double fieldValue(const QString &text, const QByteArray &latin1, int from, int to)
{
    double value = 0.0;
    if (readPlainNumber(latin1.constData() + from, latin1.constData() + to, value))
        return value;
    return QString::fromRawData(text.constData() + from, to - from).toDouble();
}

} // namespace

SeriesText parseSeriesText(const QString &text)
{
    SeriesText result;
    // One byte per UTF-16 unit at the same index; a unit outside Latin-1 becomes "?", which no
    // plain number holds, so its field goes to QString::toDouble with the original text.
    const QByteArray latin1 = text.toLatin1();
    const char *data = latin1.constData();
    const int size = latin1.size();

    const auto nextComma = [&](int from) {
        const void *hit = std::memchr(data + from, ',', size - from);
        return hit ? int(static_cast<const char *>(hit) - data) : size;
    };

    int end = nextComma(0);
    result.name = text.left(end);
    if (end == size)
        return result;
    result.points.reserve(size / 16);

    int start = end + 1;
    for (;;) {
        const int xEnd = nextComma(start);
        if (xEnd == size)
            break; // an x without its y
        const int yStart = xEnd + 1;
        const int yEnd = nextComma(yStart);
        result.points.append(
            QPointF(fieldValue(text, latin1, start, xEnd), fieldValue(text, latin1, yStart, yEnd)));
        if (yEnd == size)
            break;
        start = yEnd + 1;
    }
    result.points.squeeze();
    return result;
}
