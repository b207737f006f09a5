#include "seriesfile.h"

#include "plainnumber.h"

#include <QStringList>

#include <cmath>

namespace {

// A stretch [begin, end) of the text's units.
struct Span
{
    int begin = 0;
    int end = 0;
    bool isEmpty() const { return begin == end; }
};

class Reader
{
public:
    Reader(const QChar *units, int size)
        : units(units)
        , size(size)
    { }

    Span trimmed(Span s) const
    {
        while (s.begin < s.end && units[s.begin].isSpace())
            ++s.begin;
        while (s.end > s.begin && units[s.end - 1].isSpace())
            --s.end;
        return s;
    }

    int find(QChar c, int from, int end) const
    {
        for (int i = from; i < end; ++i) {
            if (units[i] == c)
                return i;
        }
        return -1;
    }

    int findSpace(int from, int end) const
    {
        for (int i = from; i < end; ++i) {
            if (units[i].isSpace())
                return i;
        }
        return -1;
    }

    // The separator of a line: a comma if it holds one, else a semicolon, else a tab; a null
    // QChar for white space.
    QChar separatorOf(Span line) const
    {
        for (const QChar c : {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')}) {
            if (find(c, line.begin, line.end) >= 0)
                return c;
        }
        return QChar();
    }

    // The field of a trimmed line that starts at from, trimmed, and where the next one starts
    // (line.end + 1 when it is the last).
    Span field(Span line, QChar separator, int from, int *next) const
    {
        int end = separator.isNull() ? findSpace(from, line.end) : find(separator, from, line.end);
        if (end < 0)
            end = line.end;
        *next = end + 1;
        if (separator.isNull()) {
            while (*next < line.end && units[*next].isSpace())
                ++*next;
        }
        return trimmed({from, end});
    }

    // A number, also in quotes, also with a decimal comma where allowed.
    bool number(Span s, double &value, bool decimalComma = false) const
    {
        if (s.end - s.begin >= 2 && units[s.begin] == QLatin1Char('"')
            && units[s.end - 1] == QLatin1Char('"'))
            s = trimmed({s.begin + 1, s.end - 1});
        if (decimalComma) {
            const int comma = find(QLatin1Char(','), s.begin, s.end);
            if (comma >= 0 && find(QLatin1Char(','), comma + 1, s.end) < 0
                && find(QLatin1Char('.'), s.begin, s.end) < 0) {
                QString point(units + s.begin, s.end - s.begin);
                point[comma - s.begin] = QLatin1Char('.');
                bool ok = false;
                value = point.toDouble(&ok);
                return ok && std::isfinite(value);
            }
        }
        const int length = s.end - s.begin;
        if (length == 0)
            return false;
        if (length <= PlainNumberLength) {
            char plain[PlainNumberLength];
            int i = 0;
            for (; i < length && units[s.begin + i].unicode() < 0x80; ++i)
                plain[i] = char(units[s.begin + i].unicode());
            if (i == length && readPlainNumber(plain, plain + length, value))
                return true; // a normal number or a zero
        }
        bool ok = false;
        value = QString::fromRawData(units + s.begin, length).toDouble(&ok);
        return ok && std::isfinite(value);
    }

    // Two numbers and, at most, empty fields after them, the line's separator between them;
    // what is wrong with the line otherwise.
    SeriesFile::Problem pair(Span line, QChar separator, QPointF &point) const
    {
        const bool decimalComma = separator == QLatin1Char(';') || separator == QLatin1Char('\t');
        int next = 0;
        const Span x = field(line, separator, line.begin, &next);
        double vx = 0.0;
        double vy = 0.0;
        if (next > line.end)
            return number(x, vx, decimalComma) ? SeriesFile::OneNumber : SeriesFile::NotANumber;
        const Span y = field(line, separator, next, &next);
        int fields = 2;
        bool more = false;
        while (next <= line.end) {
            more |= !field(line, separator, next, &next).isEmpty();
            ++fields;
        }
        if (!number(x, vx, decimalComma) || !number(y, vy, decimalComma))
            return SeriesFile::NotANumber;
        if (more)
            return separator == QLatin1Char(',') && fields >= 4 ? SeriesFile::CommasOnly
                                                                : SeriesFile::ThirdColumn;
        point = QPointF(vx, vy);
        return SeriesFile::NoProblem;
    }

    // The first field of a line, without the quotes a spreadsheet puts around it.
    QString name(Span line) const { return names(line).value(0); }

    // The fields of a header line, each without its quotes; a separator at the end adds none.
    QStringList names(Span line) const
    {
        const QChar separator = separatorOf(line);
        QStringList result;
        int next = line.begin;
        while (next <= line.end) {
            Span f = field(line, separator, next, &next);
            if (f.end - f.begin >= 2 && units[f.begin] == QLatin1Char('"')
                && units[f.end - 1] == QLatin1Char('"'))
                f = trimmed({f.begin + 1, f.end - 1});
            result.append(QString(units + f.begin, f.end - f.begin));
        }
        while (result.size() > 1 && result.last().isEmpty())
            result.removeLast();
        return result;
    }

    // Whether the first field reads as a number, finite or not: such a line is data, never a
    // header.
    bool startsWithNumber(Span line) const
    {
        int next = 0;
        const Span first = field(line, separatorOf(line), line.begin, &next);
        bool ok = false;
        QString::fromRawData(units + first.begin, first.end - first.begin).toDouble(&ok);
        return ok;
    }

    bool firstFieldHasDigit(Span line) const
    {
        int next = 0;
        const Span first = field(line, separatorOf(line), line.begin, &next);
        for (int i = first.begin; i < first.end; ++i) {
            if (units[i].isDigit())
                return true;
        }
        return false;
    }

    // The drop text's form on one line: a name, then x,y pairs, all after commas; a comma may
    // end the line.
    bool dropText(Span line, QVector<QPointF> &points) const
    {
        const QChar comma(QLatin1Char(','));
        int next = 0;
        field(line, comma, line.begin, &next); // the name
        QVector<QPointF> read;
        while (next <= line.end) {
            const Span x = field(line, comma, next, &next);
            if (x.isEmpty() && next > line.end && !read.isEmpty())
                break; // the comma at the end
            double vx = 0.0;
            double vy = 0.0;
            if (next > line.end || !number(x, vx))
                return false;
            if (!number(field(line, comma, next, &next), vy))
                return false;
            read.append(QPointF(vx, vy));
        }
        points = read;
        return !points.isEmpty();
    }

    QString shown(Span line) const
    {
        const int length = line.end - line.begin;
        if (length <= SeriesFile::ShownLength)
            return QString(units + line.begin, length);
        return QString(units + line.begin, SeriesFile::ShownLength) + QChar(0x2026);
    }

    const QChar *const units;
    const int size;
};

// What is wrong with a line of the drop text's form that did not read.
SeriesFile::Problem dropTextProblem(const Reader &reader, Span line)
{
    const QChar comma(QLatin1Char(','));
    int next = 0;
    reader.field(line, comma, line.begin, &next);
    int values = 0;
    while (next <= line.end) {
        double value = 0.0;
        const Span f = reader.field(line, comma, next, &next);
        if (f.isEmpty() && next > line.end)
            break;
        if (!reader.number(f, value))
            return SeriesFile::NotANumber;
        ++values;
    }
    return values % 2 ? SeriesFile::UnpairedX : SeriesFile::NotANumber;
}

} // namespace

SeriesFileLines::SeriesFileLines(QVector<QPointF> &points, const QString &fileName)
    : m_points(points)
    , m_fileName(fileName)
{ }

bool SeriesFileLines::addLine(const QChar *units, int size)
{
    if (m_result.status == SeriesFile::NotAPair)
        return false;
    const Reader reader(units, size);
    const auto refuse = [&](Span line, SeriesFile::Problem problem) {
        m_result.status = SeriesFile::NotAPair;
        m_result.problem = problem;
        m_result.line = m_number;
        m_result.lineText = reader.shown(line);
        return false;
    };

    // One pass along the line, noting its separator on the way.
    bool comma = false;
    bool semicolon = false;
    bool tab = false;
    for (int i = 0; i < size; ++i) {
        const ushort unit = units[i].unicode();
        comma |= unit == ',';
        semicolon |= unit == ';';
        tab |= unit == '\t';
    }
    ++m_number;
    const Span line = reader.trimmed({0, size});
    if (line.isEmpty() || units[line.begin] == QLatin1Char('#')
        || units[line.begin] == QLatin1Char('!'))
        return true;
    ++m_contentLines;
    // A semicolon, or a tab, before a comma: the comma may be a decimal comma. A tab may have
    // been white space around the line, which the trimming took.
    const bool innerTab = tab && reader.find(QLatin1Char('\t'), line.begin, line.end) >= 0;
    const QChar separator = semicolon ? QChar(QLatin1Char(';'))
        : innerTab                    ? QChar(QLatin1Char('\t'))
        : comma                       ? QChar(QLatin1Char(','))
                                      : QChar();
    QPointF point;
    const SeriesFile::Problem problem = reader.pair(line, separator, point);
    if (problem == SeriesFile::NoProblem) {
        if (m_firstPairNumber == 0) {
            m_firstPairNumber = m_number;
            m_firstPairText = reader.shown(line);
            m_pairSeparator = separator;
        }
        m_points.append(point);
        return true;
    }
    // Only the first line may be something else: a header, or the drop text's form.
    if (reader.startsWithNumber(line))
        return refuse(line, problem);
    if (m_contentLines > 1) {
        // Words where a pair was expected: a second header; a field with digits is a number
        // that does not read (an overflow, "1e400").
        return refuse(line, reader.firstFieldHasDigit(line) ? problem : SeriesFile::SecondHeader);
    }
    m_header = QString(units + line.begin, line.end - line.begin);
    m_headerNumber = m_number;
    return true;
}

SeriesFile SeriesFileLines::finish()
{
    SeriesFile result = m_result;
    if (result.status == SeriesFile::NotAPair) {
        m_points.clear();
        return result;
    }
    const Reader reader(m_header.constData(), m_header.size());
    const Span header{0, int(m_header.size())};
    const bool headerHasComma = m_header.contains(QLatin1Char(','));
    // Pairs after a comma under a header with no comma: one column, its decimal commas taken
    // for separators, far more likely than a two-column file whose header names one.
    if (m_headerNumber > 0 && m_firstPairNumber > 0 && m_pairSeparator == QLatin1Char(',')
        && !headerHasComma) {
        result.status = SeriesFile::NotAPair;
        result.problem = SeriesFile::OneColumnHeader;
        result.line = m_firstPairNumber;
        result.lineText = m_firstPairText;
        m_points.clear();
        return result;
    }

    if (m_headerNumber > 0 && m_contentLines == 1 && headerHasComma) {
        // One line that is not a pair: the drop text's form, if it has pairs at all.
        int next = 0;
        reader.field(header, QLatin1Char(','), header.begin, &next);
        const bool pairsFollow
            = next <= header.end && reader.find(QLatin1Char(','), next, header.end) >= 0;
        if (pairsFollow && !reader.dropText(header, m_points)) {
            result.status = SeriesFile::NotAPair;
            result.problem = dropTextProblem(reader, header);
            result.line = m_headerNumber;
            result.lineText = reader.shown(header);
            m_points.clear();
            return result;
        }
    }
    if (m_points.isEmpty()) {
        result.status = SeriesFile::NoPair;
        return result;
    }
    result.status = SeriesFile::Read;
    result.series.name = m_headerNumber > 0 ? reader.name(header) : QString();
    // A header above pairs names the columns, a drop text on its one line none.
    if (m_headerNumber > 0 && m_contentLines > 1) {
        const QStringList names = reader.names(header);
        if (names.size() >= 2) {
            result.xName = names.at(0);
            result.yName = names.at(1);
        }
    }
    if (result.series.name.isEmpty())
        result.series.name = m_fileName;
    return result;
}

void LineSplitter::feed(const QChar *units, int size)
{
    int pos = 0;
    if (m_atStart && size > 0) {
        m_atStart = false;
        if (units[0] == QChar(0xfeff)) // a byte order mark
            pos = 1;
    }
    if (m_afterReturn && pos < size) {
        m_afterReturn = false;
        if (units[pos] == QLatin1Char('\n'))
            ++pos; // the rest of a CRLF
    }
    while (pos < size) {
        int end = pos;
        while (end < size && units[end] != QLatin1Char('\n') && units[end] != QLatin1Char('\r'))
            ++end;
        if (end == size) {
            m_carry.append(units + pos, size - pos);
            return;
        }
        if (m_carry.isEmpty()) {
            m_line(units + pos, end - pos);
        } else {
            m_carry.append(units + pos, end - pos);
            m_line(m_carry.constData(), m_carry.size());
            m_carry.clear();
        }
        pos = end + 1;
        if (units[end] == QLatin1Char('\r')) {
            if (pos == size)
                m_afterReturn = true;
            else if (units[pos] == QLatin1Char('\n'))
                ++pos;
        }
    }
}

void LineSplitter::finish()
{
    // A last line without its end; the end of a last line starts none.
    if (!m_carry.isEmpty())
        m_line(m_carry.constData(), m_carry.size());
    m_carry.clear();
}

SeriesFile readSeriesFile(const QString &text, const QString &fileName)
{
    QVector<QPointF> points;
    points.reserve(text.size() / 16);
    SeriesFileLines lines(points, fileName);
    bool reading = true;
    LineSplitter splitter([&](const QChar *units, int size) {
        if (reading)
            reading = lines.addLine(units, size);
    });
    splitter.feed(text.constData(), text.size());
    splitter.finish();
    SeriesFile result = lines.finish();
    result.series.points = std::move(points);
    return result;
}
