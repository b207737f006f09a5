// The text dropped onto the chart: its fast number reading must give, for every field, exactly
// what a plain split and QString::toDouble give. The input is read both as UTF-8 and as raw
// UTF-16 units, so that lone surrogates and any other unit reach the parser too.
#include "fuzzsupport.h"
#include "seriestext.h"

#include <QString>
#include <QStringList>

namespace {

void checkAgainstSplit(const QString &text)
{
    const SeriesText parsed = parseSeriesText(text);
    const QStringList fields = text.split(QLatin1Char(','));
    FUZZ_CHECK(parsed.name == fields.first());
    const int pairs = (fields.size() - 1) / 2;
    FUZZ_CHECK(parsed.points.size() == pairs);
    for (int i = 0; i < pairs; ++i) {
        const double x = fields.at(1 + 2 * i).toDouble();
        const double y = fields.at(2 + 2 * i).toDouble();
        FUZZ_CHECK(fuzzsupport::sameNumber(parsed.points.at(i).x(), x));
        FUZZ_CHECK(fuzzsupport::sameNumber(parsed.points.at(i).y(), y));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    fuzzsupport::asUtf8AndRawUtf16(data, size, checkAgainstSplit);
    return 0;
}
