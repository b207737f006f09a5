#include "datarecorder.h"

#include "instrumentfrequency.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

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

bool DataRecorder::record(const QString &folder, const RecordSample &sample)
{
    const QDateTime now = clock();
    pending.push_back({now.date(), row(now, sample, timeFormat)});
    if (pending.size() > std::size_t(pendingLimit)) {
        pending.pop_front();
        if (dropped++ == 0)
            qWarning() << "record backlog full: the oldest unwritten rows are dropped";
    }
    return writePending(folder);
}

bool DataRecorder::writePending(const QString &folder)
{
    lastFolder = folder;
    while (!pending.empty()) {
        // The waiting rows of one day, oldest first, go into that day's file in one write.
        const QDate day = pending.front().day;
        QByteArray lines;
        std::size_t count = 0;
        while (count < pending.size() && pending[count].day == day)
            lines += pending[count++].text.toLocal8Bit();
        if (!appendToDayFile(folder, day, lines)) {
            if (!failing) {
                failing = true;
                qWarning() << "record folder cannot be written:" << folder
                           << "- rows are kept until it can";
            }
            return false;
        }
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(count));
    }
    lastFailure.clear();
    lastFailedFile.clear();
    if (failing) {
        qInfo() << "record folder written again:" << folder
                << "- rows dropped meanwhile:" << dropped;
        failing = false;
        dropped = 0;
    }
    return true;
}

bool DataRecorder::appendToDayFile(const QString &folder, const QDate &day, const QByteArray &lines)
{
    QFile file(fileName(folder, day));
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qDebug() << "open failed" << file.fileName() << file.errorString();
        noteFailure(file);
        return false;
    }
    const qint64 sizeBefore = file.size();
    const QByteArray data = sizeBefore == 0 ? header().toLocal8Bit() + lines : lines;
    if (file.write(data) == data.size() && file.flush())
        return true;
    qDebug() << "write failed" << file.fileName() << file.errorString();
    noteFailure(file);
    // A row cut short would read as a broken line and be written again whole later; a file
    // this attempt made is not left behind empty.
    file.resize(sizeBefore);
    file.close();
    if (!existed && QFileInfo(file.fileName()).size() == 0)
        QFile::remove(file.fileName());
    return false;
}

void DataRecorder::noteFailure(const QFile &file)
{
    lastFailure = file.errorString();
    lastFailedFile = file.fileName();
}
