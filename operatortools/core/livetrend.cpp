/*
 * Keeps the readings of a live trend beside the statistics fed from their dBm values, and turns a
 * series of readings into CSV text.
 */
#include "livetrend.h"

#include <algorithm>

void LiveTrend::push(const TrendReading &reading, int capacity)
{
    if (int(window.size()) > std::max(capacity, 0))
        window.pop_front();
    window.push_back(reading);
    statistics.push(reading.dBm, capacity);
}

void LiveTrend::clear()
{
    window.clear();
    statistics.clear();
}

namespace {

// Inner quotes are doubled before the field is wrapped, so a"b,c becomes "a""b,c"; text that needs
// no quoting is returned unchanged.
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString isoLocalTime(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    // A local time's ISO text carries no offset; one fixed at the local offset does.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace

QString trendCsv(const std::deque<TrendReading> &readings, const QString &offsetTable)
{
    QString csv;
    // A line feed in the path would split the leading line in two, so it becomes a space.
    if (!offsetTable.isEmpty())
        csv = QStringLiteral("# Offset table: ")
            + QString(offsetTable).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n');
    csv += QStringLiteral("Time,Power(dBm),Display\n");
    for (const TrendReading &reading : readings) {
        // QString::number() writes a decimal point in every locale, so the power needs no quoting:
        // -3.456 gives -3.46.
        csv += isoLocalTime(reading.time) + QLatin1Char(',') + QString::number(reading.dBm, 'f', 2)
            + QLatin1Char(',') + csvField(reading.text) + QLatin1Char('\n');
    }
    return csv;
}
