#include "datarecorder.h"

#include "instrumentfrequency.h"

namespace {

// The record's number form for the offset: general format, six significant digits, no trailing
// zeros.
QString numberText(const double &value)
{
    return QString::number(value, 'g', 6);
}

// The format has no quoting, so a character that would split the row, a field or a line is
// left out of a text that comes from outside.
QString fieldText(const QString &text)
{
    QString field;
    field.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control && c != QLatin1Char(',') && c != QLatin1Char('"'))
            field.append(c);
    }
    return field;
}

} // namespace

DataRecorder::DataRecorder(QObject *parent, Clock clock)
    : QObject(parent)
    , clock(std::move(clock))
    , files(QStringLiteral("record"), header().toLocal8Bit(),
            [](const QString &folder, const QDate &day) { return fileName(folder, day); })
{ }

QString DataRecorder::header()
{
    return QStringLiteral("Time,Frequency(GHz),Offset(dB),Power(dBm),Converted Power\n");
}

QString DataRecorder::fileName(const QString &folder, const QDate &day)
{
    return QStringLiteral("%1/%2.csv").arg(folder, day.toString(QStringLiteral("yyyy-MM-dd")));
}

QString DataRecorder::frequencyInGigahertz(const double &value, const QString &unit)
{
    // Every digit the instrument confirmed: 12.345678 GHz stays "12.345678", 39999999 KHz is
    // "39.999999".
    const std::optional<InstrumentFrequency::Unit> known = InstrumentFrequency::unitFromText(unit);
    if (!known)
        return QString();
    return InstrumentFrequency(value, *known).valueText(InstrumentFrequency::Unit::GHz);
}

QString DataRecorder::row(const QDateTime &time, const RecordSample &sample,
                          const QString &timeFormat)
{
    // An empty power text is no reading either (the labels right after a language switch).
    const bool reading = sample.readingCurrent && !sample.power.isEmpty();
    const QString power = reading ? fieldText(sample.power) + QStringLiteral("dBm") : QString();
    const QString converted
        = reading || sample.overRange ? fieldText(sample.convertedPower) : QString();
    return QStringLiteral("%1,%2,%3,%4,%5\n")
        .arg(time.toString(timeFormat),
             frequencyInGigahertz(sample.frequency, sample.frequencyUnit),
             sample.offset ? numberText(*sample.offset) : QString(), power, converted);
}

bool DataRecorder::record(const QString &folder, const RecordSample &sample)
{
    return record(folder, sample, clock());
}

bool DataRecorder::record(const QString &folder, const RecordSample &sample, const QDateTime &time)
{
    return files.append(folder, time.date(), row(time, sample, timeFormat).toLocal8Bit());
}

bool DataRecorder::writePending(const QString &folder)
{
    return files.writePending(folder);
}
