#include "seriestext.h"

#include "plainnumber.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Fields longer than this always take QString::toDouble; numbers in a data set are far shorter.
constexpr int FastFieldLength = PlainNumberLength;

// Reads the field that starts at pos and leaves pos on the comma that ends it, or at the end.
// The field's units are narrowed to bytes on the way, as long as they are ASCII and fit.
double readField(const QString &text, const ushort *units, int size, int &pos)
{
    const int start = pos;
    char plain[FastFieldLength + 8]; // room for a whole block past the limit
    int length = 0;
    bool ascii = true;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi16(',');
    const __m128i nonAscii = _mm_set1_epi16(short(0xff80));
    const __m128i zero = _mm_setzero_si128();
    while (size - pos >= 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + pos));
        const unsigned commas = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(block, comma)));
        const unsigned asciiUnits
            = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, nonAscii), zero)));
        if (length <= FastFieldLength)
            _mm_storel_epi64(reinterpret_cast<__m128i *>(plain + length),
                             _mm_packus_epi16(block, block));
        // Two mask bits per unit; only the units before a comma count.
        const int taken = commas ? __builtin_ctz(commas) / 2 : 8;
        const unsigned wanted = (1u << (2 * taken)) - 1;
        if ((asciiUnits & wanted) != wanted)
            ascii = false;
        length += taken;
        pos += taken;
        if (commas)
            break;
    }
    if (pos == size || units[pos] != ',') // the last few units of the text
#endif
        for (; pos < size; ++pos) {
            const ushort unit = units[pos];
            if (unit == ',')
                break;
            if (unit < 0x80 && length < FastFieldLength)
                plain[length++] = char(unit);
            else
                ascii = false;
        }
    double value = 0.0;
    if (ascii && length <= FastFieldLength && readPlainNumber(plain, plain + length, value))
        return value;
    return QString::fromRawData(text.constData() + start, pos - start).toDouble();
}

} // namespace

SeriesText parseSeriesText(const QString &text)
{
    SeriesText result;
    const int size = text.size();
    const ushort *units = reinterpret_cast<const ushort *>(text.constData());
    int pos = text.indexOf(QLatin1Char(','));
    if (pos < 0) {
        result.name = text;
        return result;
    }
    result.name = text.left(pos);
    result.points.reserve((size - pos) / 16);

    for (;;) {
        ++pos; // past the comma
        const double x = readField(text, units, size, pos);
        if (pos == size)
            break; // an x without its y
        ++pos;
        const double y = readField(text, units, size, pos);
        result.points.append(QPointF(x, y));
        if (pos == size)
            break;
    }
    return result;
}
