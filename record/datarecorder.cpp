#include "datarecorder.h"

#include "instrumentfrequency.h"
#include "wholerowappend.h"

#include <QDebug>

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
{ }

DataRecorder::~DataRecorder()
{
    if (pending.empty() || writePending(lastFolder))
        return;
    qWarning() << "record rows lost at exit:" << pending.size() << "rows could not be written to"
               << lastFolder;
}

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

void DataRecorder::setRowInterval(int seconds)
{
    seconds = qMax(1, seconds);
    limit = (daySeconds + seconds - 1) / seconds;
    rowsPerHour = qMax(1, 60 * 60 / seconds);
}

bool DataRecorder::record(const QString &folder, const RecordSample &sample)
{
    return record(folder, sample, clock());
}

bool DataRecorder::record(const QString &folder, const RecordSample &sample, const QDateTime &time)
{
    // A day of rows may wait: each is kept in a block of its own size, not in the conversion's
    // larger one, which shrunk in place would leave the heap full of holes (twice the memory).
    const QByteArray converted = row(time, sample, timeFormat).toLocal8Bit();
    pending.push_back({time.date(), QByteArray(converted.constData(), converted.size())});
    if (pending.size() > std::size_t(limit)) {
        pending.pop_front();
        if (dropped++ == 0)
            qWarning().noquote() << QStringLiteral(
                                        "record backlog full: a day of rows (%1) waits, the oldest "
                                        "unwritten rows are dropped")
                                        .arg(limit);
    }
    if (writePending(folder))
        return true;
    // A long stretch is told each hour of rows, with how many wait.
    if (++rowsWhileFailing % rowsPerHour == 0)
        qInfo().noquote() << QStringLiteral("record folder still cannot be written: %1, %2 - %3 "
                                            "rows waiting")
                                 .arg(lastFailure, lastFailedFile)
                                 .arg(pending.size());
    return false;
}

bool DataRecorder::writePending(const QString &folder)
{
    lastFolder = folder;
    while (!pending.empty()) {
        // The waiting rows of one day, oldest first, go into that day's file.
        if (!appendToDayFile(folder)) {
            if (!failing) {
                failing = true;
                qWarning().noquote()
                    << QStringLiteral("record folder cannot be written: %1, %2 - %3 waiting, "
                                      "kept until it takes them")
                           .arg(lastFailure, lastFailedFile,
                                pending.size() == 1
                                    ? QStringLiteral("1 row")
                                    : QStringLiteral("%1 rows").arg(pending.size()));
            }
            return false;
        }
    }
    lastFailure.clear();
    lastFailedFile.clear();
    if (failing) {
        qInfo().noquote() << QStringLiteral("record folder written again: %1 - %2 rows that waited "
                                            "are in, %3 dropped")
                                 .arg(folder)
                                 .arg(rowsWhileFailing - dropped)
                                 .arg(dropped);
        failing = false;
        rowsWhileFailing = 0;
        dropped = 0;
    }
    return true;
}

bool DataRecorder::appendToDayFile(const QString &folder)
{
    const QDate day = pending.front().day;
    const QString file = fileName(folder, day);
    const WholeRowAppend::Result result
        = WholeRowAppend::append(file, header().toLocal8Bit(), [this, &day](std::size_t i) {
              return i < pending.size() && pending[i].day == day ? pending[i].text : QByteArray();
          });
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(result.rows));
    if (result.error.isEmpty())
        return true;
    qDebug().noquote() << QStringLiteral("record write failed: %1: %2").arg(file, result.error);
    noteFailure(file, result.error);
    return false;
}

void DataRecorder::noteFailure(const QString &file, const QString &reason)
{
    lastFailure = reason;
    lastFailedFile = file;
}
