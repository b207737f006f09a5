/*
 * Turns a stored record into OpenMetrics text and writes it to a stream. The file's first line
 * decides which parser fills the RecordSeries; a day file first gives way to the numeric record
 * beside it, if one exists. The series then go through text(), which writes one gauge family per
 * series. A failure returns 1 with the reason in error, while rows that were left out are told in
 * notes and the run still succeeds.
 */
#include "openmetricsexport.h"

#include "datarecorder.h"
#include "metermetrics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// A label value as the exposition formats escape it.
QByteArray escaped(const QString &value)
{
    // The backslash goes first: done later, it would double the backslashes the other two
    // replacements put in.
    QByteArray text = value.toUtf8();
    text.replace('\\', "\\\\");
    text.replace('"', "\\\"");
    text.replace('\n', "\\n");
    return text;
}

// An empty series writes nothing, not even its TYPE line. The values are pasted as the text they
// came in, so no digit changes here.
void family(QByteArray &text, const char *name, const char *help,
            const QVector<RecordSeries::Point> &points, const QByteArray &labels)
{
    if (points.isEmpty())
        return;
    text += QByteArray("# TYPE ") + name + " gauge\n";
    text += QByteArray("# HELP ") + name + ' ' + help + '\n';
    for (const RecordSeries::Point &point : points)
        text += name + labels + ' ' + point.value + ' ' + QByteArray::number(point.seconds) + '\n';
}

bool readAll(const QString &path, QByteArray &content, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    content = file.readAll();
    return true;
}

} // namespace

QByteArray OpenMetricsExport::text(const RecordSeries &series, const QString &serial)
{
    const QByteArray labels = "{serial=\"" + escaped(serial) + "\"}";
    QByteArray text;
    family(text, MetricNames::power, "The reading in dBm, of each record row that had one.",
           series.power, labels);
    family(text, MetricNames::frequency, "The frequency the instrument held, in hertz.",
           series.frequency, labels);
    family(text, MetricNames::offset, "The offset the instrument held, in dB.", series.offset,
           labels);
    return text + "# EOF\n";
}

QString OpenMetricsExport::numericRecordBeside(const QString &dayFile)
{
    // Only the last suffix is cut: "a.b.csv" gives "a.b-numeric.csv".
    const QFileInfo info(dayFile);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("-numeric.csv"));
}

int OpenMetricsExport::run(const QString &file, const QString &serial, std::FILE *out,
                           QString &error, QString &notes)
{
    QByteArray content;
    if (!readAll(file, content, error))
        return 1;
    QString read = file;
    // The numeric record has UTC times and plain numbers: it is preferred when it is there.
    if (!RecordSeries::isNumericRecord(content)) {
        const QString numeric = numericRecordBeside(file);
        if (QFileInfo::exists(numeric)) {
            // A numeric record that exists but cannot be opened ends the run; the day file already
            // read is not used instead.
            if (!readAll(numeric, content, error))
                return 1;
            read = numeric;
        }
    }
    RecordSeries series;
    if (RecordSeries::isNumericRecord(content)) {
        series = RecordSeries::fromNumericRecord(content);
    } else if (content.startsWith(DataRecorder::header().trimmed().toLatin1())) {
        series = RecordSeries::fromDayFile(content);
    } else {
        error = QStringLiteral("%1 is no record: its first line is not a day file's or a numeric "
                               "record's header")
                    .arg(read);
        return 1;
    }
    const QByteArray text = OpenMetricsExport::text(series, serial);
    // fwrite may only fill the stream's buffer, so the flush is what brings a full disk to light
    // before 0 is returned.
    if (std::fwrite(text.constData(), 1, size_t(text.size()), out) != size_t(text.size())
        || std::fflush(out) != 0) {
        error = QStringLiteral("cannot write the export");
        return 1;
    }
    QStringList left;
    if (series.rowsOutOfForm > 0)
        left << QStringLiteral("%1 lines out of form").arg(series.rowsOutOfForm);
    if (series.rowsAtSameTime > 0)
        left << QStringLiteral("%1 rows at a time an earlier row had").arg(series.rowsAtSameTime);
    notes
        = left.isEmpty() ? QString() : QStringLiteral("%1: left out %2").arg(read, left.join(", "));
    return 0;
}
