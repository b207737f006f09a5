#include "numericrecorder.h"

#include <cmath>

namespace {

QString decibelText(double dB)
{
    return QString::number(dB, 'f', 2);
}

// A field as RFC 4180 has it: quoted when it holds a comma or a quote; a line end or another
// control character, which no reader takes inside a field, is left out.
QString csvField(const QString &text)
{
    QString field;
    field.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control)
            field.append(c);
    }
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')))
        return field;
    field.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

template<typename T, typename Text> QString held(const std::optional<T> &value, Text text)
{
    return value ? text(*value) : QString();
}

} // namespace

NumericRecorder::NumericRecorder(QObject *parent, Clock clock)
    : QObject(parent)
    , clock(std::move(clock))
    , files(QStringLiteral("numeric record"), header().toUtf8(),
            [](const QString &folder, const QDate &day) { return fileName(folder, day); })
{ }

QString NumericRecorder::header()
{
    return QStringLiteral("time_utc,power_dbm,power_w,unit_shown,relative,"
                          "frequency_hz,offset_db,averaging,offset_table,zero_age_s\n");
}

QString NumericRecorder::fileName(const QString &folder, const QDate &day)
{
    return QStringLiteral("%1/%2-numeric.csv")
        .arg(folder, day.toString(QStringLiteral("yyyy-MM-dd")));
}

QString NumericRecorder::row(const QDateTime &time, const NumericSample &sample)
{
    // The figure goes as sent, as in the day file; it is a power, and has watts, only when it
    // was sent outside relative mode.
    QString dBm, watts;
    if (sample.reading) {
        dBm = decibelText(*sample.reading);
        if (sample.readingRelative == false)
            watts = QString::number(std::pow(10.0, (*sample.reading - 30.0) / 10.0), 'g', 6);
    }
    QString zeroAge;
    if (sample.zeroedAt.isValid())
        zeroAge = QString::number(qMax<qint64>(0, sample.zeroedAt.secsTo(time)));
    const QStringList fields{
        time.toUTC().toString(Qt::ISODate),
        dBm,
        watts,
        held(sample.dBmUnit, [](bool on) { return QString::fromLatin1(on ? "dBm" : "W"); }),
        held(sample.relative, [](bool on) { return QString::fromLatin1(on ? "on" : "off"); }),
        held(sample.frequency,
             [](const InstrumentFrequency &f) {
                 return f.valueText(InstrumentFrequency::Unit::Hz);
             }),
        held(sample.offset, [](double dB) { return QString::number(dB, 'g', 6); }),
        held(sample.averageCount, [](int count) { return QString::number(count); }),
        csvField(sample.offsetTable),
        zeroAge,
    };
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

bool NumericRecorder::record(const QString &folder, const NumericSample &sample)
{
    return record(folder, sample, clock());
}

bool NumericRecorder::record(const QString &folder, const NumericSample &sample,
                             const QDateTime &time)
{
    return files.append(folder, time.toUTC().date(), row(time, sample).toUtf8());
}
