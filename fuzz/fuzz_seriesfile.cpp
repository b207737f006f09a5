// A data file dropped onto the chart: what the reader takes is finite, in the order of the
// lines, and exactly what a plain split of each line and QString::toDouble give (quotes taken
// off, a decimal comma after a semicolon or a tab read as a point); what it refuses names a
// line that exists and holds something. The input is read both as UTF-8 and as raw
// UTF-16 units, so that lone surrogates and any other unit reach the reader too.
#include "fuzzsupport.h"
#include "seriesfile.h"

#include <QString>
#include <QStringList>

#include <cmath>

namespace {

const QString FileName = QStringLiteral("fallback");

QStringList fieldsOf(const QString &line)
{
    for (const QChar separator : {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')}) {
        if (line.contains(separator)) {
            QStringList fields = line.split(separator);
            for (QString &field : fields)
                field = field.trimmed();
            return fields;
        }
    }
    return line.simplified().split(QLatin1Char(' '));
}

// The separator of a pair: a semicolon or a tab before a comma, which may then be a decimal
// comma; spaces (a null QChar) when there is none.
QChar pairSeparatorOf(const QString &line)
{
    for (const QChar separator : {QLatin1Char(';'), QLatin1Char('\t'), QLatin1Char(',')}) {
        if (line.contains(separator))
            return separator;
    }
    return QChar();
}

bool finiteNumber(QString field, double &value, bool decimalComma = false)
{
    if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
        field = field.mid(1, field.size() - 2).trimmed();
    if (decimalComma && field.count(QLatin1Char(',')) == 1 && !field.contains(QLatin1Char('.')))
        field.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = field.toDouble(&ok);
    return ok && std::isfinite(value);
}

bool pairOf(const QString &line, QPointF &point, QChar &separator)
{
    separator = pairSeparatorOf(line);
    QStringList fields;
    if (separator.isNull()) {
        fields = line.simplified().split(QLatin1Char(' '));
    } else {
        fields = line.split(separator);
        for (QString &field : fields)
            field = field.trimmed();
    }
    while (fields.size() > 2 && fields.last().isEmpty())
        fields.removeLast();
    const bool decimalComma = separator == QLatin1Char(';') || separator == QLatin1Char('\t');
    double x = 0.0;
    double y = 0.0;
    if (fields.size() != 2 || !finiteNumber(fields[0], x, decimalComma)
        || !finiteNumber(fields[1], y, decimalComma))
        return false;
    point = QPointF(x, y);
    return true;
}

bool isComment(const QString &line)
{
    return line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char('!'));
}

// The same layouts, read line by line with QString's own splitting.
SeriesFile reference(QString text)
{
    SeriesFile result;
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    const QStringList lines = text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                  .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                                  .split(QLatin1Char('\n'));
    const auto refuse = [&](int index) {
        result.status = SeriesFile::NotAPair;
        result.line = index + 1;
        result.series.points.clear();
        return result;
    };
    int header = -1;
    int content = 0;
    int firstPair = -1;
    QChar firstSeparator;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (isComment(line))
            continue;
        ++content;
        QPointF point;
        QChar separator;
        if (pairOf(line, point, separator)) {
            if (firstPair < 0) {
                firstPair = i;
                firstSeparator = separator;
            }
            result.series.points.append(point);
            continue;
        }
        bool numeric = false;
        fieldsOf(line).first().toDouble(&numeric);
        if (content > 1 || numeric)
            return refuse(i);
        header = i;
    }
    // Pairs after commas under a header without one: a single column with decimal commas.
    if (header >= 0 && firstPair >= 0 && firstSeparator == QLatin1Char(',')
        && !lines[header].contains(QLatin1Char(',')))
        return refuse(firstPair);
    if (header >= 0 && content == 1) {
        QStringList values = lines[header].trimmed().split(QLatin1Char(','));
        values.removeFirst();
        for (QString &value : values)
            value = value.trimmed();
        if (values.size() >= 2) { // the drop text's form
            if (values.size() >= 3 && values.last().isEmpty())
                values.removeLast();
            if (values.size() % 2)
                return refuse(header);
            for (int i = 0; i < values.size(); i += 2) {
                double x = 0.0;
                double y = 0.0;
                if (!finiteNumber(values[i], x) || !finiteNumber(values[i + 1], y))
                    return refuse(header);
                result.series.points.append(QPointF(x, y));
            }
        }
    }
    if (result.series.points.isEmpty())
        return result;
    result.status = SeriesFile::Read;
    if (header >= 0) {
        QString name = fieldsOf(lines[header].trimmed()).first();
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"'))
            && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2).trimmed();
        result.series.name = name;
    }
    if (result.series.name.isEmpty())
        result.series.name = FileName;
    return result;
}

void check(const QString &text)
{
    const SeriesFile read = readSeriesFile(text, FileName);
    const SeriesFile expected = reference(text);
    FUZZ_CHECK(read.status == expected.status);
    FUZZ_CHECK(read.line == expected.line);
    FUZZ_CHECK(read.series.name == expected.series.name);
    FUZZ_CHECK(read.series.points.size() == expected.series.points.size());
    for (int i = 0; i < read.series.points.size(); ++i) {
        const QPointF &p = read.series.points.at(i);
        FUZZ_CHECK(std::isfinite(p.x()) && std::isfinite(p.y()));
        FUZZ_CHECK(fuzzsupport::sameNumber(p.x(), expected.series.points.at(i).x()));
        FUZZ_CHECK(fuzzsupport::sameNumber(p.y(), expected.series.points.at(i).y()));
    }
    if (read.status == SeriesFile::NotAPair) {
        // The line named exists and holds something: neither blank nor a comment.
        FUZZ_CHECK(read.line >= 1);
        QString lines = text.startsWith(QChar(0xfeff)) ? text.mid(1) : text;
        lines.replace(QLatin1String("\r\n"), QLatin1String("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList all = lines.split(QLatin1Char('\n'));
        FUZZ_CHECK(read.line <= all.size());
        const QString line = all.at(read.line - 1).trimmed();
        FUZZ_CHECK(!isComment(line));
        FUZZ_CHECK(read.lineText.startsWith(line.left(SeriesFile::ShownLength)));
    } else {
        FUZZ_CHECK(read.line == 0);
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
    fuzzsupport::asUtf8AndRawUtf16(data, size, check);
    return 0;
}
