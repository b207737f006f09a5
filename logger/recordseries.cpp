/*
 * Parses the two record forms into power, frequency and offset series. Both parsers cut the text
 * into lines, make a Row of each usable one, count the others as out of form, and hand the rows to
 * seriesOf, which sorts them, drops repeated seconds and spreads the values over the series.
 * Values stay text throughout: number() only checks them, and a frequency in GHz is converted by
 * moving digits, so no floating-point rounding gets in.
 */
#include "recordseries.h"

#include "datarecorder.h"
#include "numericrecorder.h"

#include <QDateTime>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// One row of a record: its moment and its values, each empty when the row had none.
struct Row
{
    qint64 seconds = 0;
    QByteArray power;
    QByteArray frequency;
    QByteArray offset;
};

// A plain finite number, as the record writes them ("-19.93", "50000000", "1e-05").
QByteArray number(const QByteArray &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) && text.trimmed() == text ? text : QByteArray();
}

// The fields of one CSV line as RFC 4180 has them (the numeric record quotes a comma).
QList<QByteArray> csvFields(const QByteArray &line)
{
    QList<QByteArray> fields{QByteArray()};
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        // Inside quotes a doubled quote stands for one character. This has to be tested before the
        // plain quote below, which would end the quoted part instead.
        if (quoted && c == '"' && i + 1 < line.size() && line.at(i + 1) == '"') {
            fields.last().append('"');
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.append(QByteArray());
        } else {
            fields.last().append(c);
        }
    }
    return fields;
}

QList<QByteArray> linesOf(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

// The rows in time order; of rows that share a time (a clock put back) the first one written.
RecordSeries seriesOf(QVector<Row> rows, int outOfForm)
{
    // The sort must be stable: rows of the same second keep their file order, which is what makes
    // the first one written win.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row &a, const Row &b) { return a.seconds < b.seconds; });
    RecordSeries series;
    series.rowsOutOfForm = outOfForm;
    for (int i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        // The whole row is dropped, even when the row kept has no power and this one does. Three
        // rows of one second leave one and count two.
        if (i > 0 && rows.at(i - 1).seconds == row.seconds) {
            ++series.rowsAtSameTime;
            continue;
        }
        if (!row.power.isEmpty())
            series.power.append({row.seconds, row.power});
        if (!row.frequency.isEmpty())
            series.frequency.append({row.seconds, row.frequency});
        if (!row.offset.isEmpty())
            series.offset.append({row.seconds, row.offset});
    }
    return series;
}

} // namespace

bool RecordSeries::isNumericRecord(const QByteArray &text)
{
    return text.startsWith(NumericRecorder::header().trimmed().toUtf8());
}

QByteArray RecordSeries::hertzOfGigahertz(const QByteArray &gigahertz)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]+)(?:\\.([0-9]+))?$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(gigahertz));
    if (!match.hasMatch())
        return QByteArray();
    QByteArray fraction = match.captured(2).toLatin1();
    // Nine fraction digits become whole hertz: "12.345678" gives "12" and "345678000". Further
    // digits stay behind a point, so "0.1234567891" ends as "123456789.1".
    QByteArray hertz = match.captured(1).toLatin1() + fraction.left(9).leftJustified(9, '0');
    if (fraction.size() > 9)
        hertz += '.' + fraction.mid(9);
    // Strips leading zeros but keeps one before a point or standing alone: "0.05" passes through
    // "0050000000" to "50000000", and "0" ends as "0".
    while (hertz.size() > 1 && hertz.startsWith('0') && hertz.at(1) != '.')
        hertz.remove(0, 1);
    return hertz;
}

RecordSeries RecordSeries::fromNumericRecord(const QByteArray &text)
{
    QList<QByteArray> lines = linesOf(text);
    const QList<QByteArray> names
        = lines.isEmpty() ? QList<QByteArray>() : csvFields(lines.first());
    const int time = names.indexOf("time_utc");
    const int power = names.indexOf("power_dbm");
    const int frequency = names.indexOf("frequency_hz");
    const int offset = names.indexOf("offset_db");
    QVector<Row> rows;
    int outOfForm = 0;
    // Without all four columns no row is read and none is counted as out of form.
    if (time < 0 || power < 0 || frequency < 0 || offset < 0)
        lines.clear();
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        const QList<QByteArray> fields = csvFields(lines.at(i));
        // The field count is compared first, so the column indexes found in the header are valid
        // for this line.
        const QDateTime at = fields.size() == names.size()
            ? QDateTime::fromString(QString::fromLatin1(fields.at(time)), Qt::ISODate)
            : QDateTime();
        // A time without its "Z" is parsed as local time and would land on the wrong second, so
        // the row is left out.
        if (!at.isValid() || at.timeSpec() != Qt::UTC) {
            ++outOfForm;
            continue;
        }
        rows.append({at.toSecsSinceEpoch(), number(fields.at(power)), number(fields.at(frequency)),
                     number(fields.at(offset))});
    }
    return seriesOf(rows, outOfForm);
}

RecordSeries RecordSeries::fromDayFile(const QByteArray &text)
{
    const QByteArray header = DataRecorder::header().trimmed().toLatin1();
    QVector<Row> rows;
    int outOfForm = 0;
    for (const QByteArray &line : linesOf(text)) {
        if (line.isEmpty() || line == header)
            continue;
        // The day file quotes nothing: it leaves the commas out of its texts.
        const QList<QByteArray> fields = line.split(',');
        QDateTime at;
        // Any other number of fields leaves the time invalid, which counts the line as out of form
        // below.
        if (fields.size() == 5) {
            const QString time = QString::fromLatin1(fields.at(0));
            at = QDateTime::fromString(time, QLatin1String(DataRecorder::secondTime));
            if (!at.isValid())
                at = QDateTime::fromString(time, QLatin1String(DataRecorder::minuteTime));
        }
        // value() gives an empty text on a short line, where at() would be out of range.
        QByteArray power = fields.value(3);
        if (!at.isValid() || (!power.isEmpty() && !power.endsWith("dBm"))) {
            ++outOfForm;
            continue;
        }
        power.chop(3);
        rows.append({at.toSecsSinceEpoch(), number(power), hertzOfGigahertz(fields.at(1)),
                     number(fields.at(2))});
    }
    return seriesOf(rows, outOfForm);
}
