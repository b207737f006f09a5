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
    explicit Reader(const QString &text)
        : units(text.constData())
        , size(text.size())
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

    bool number(Span s, double &value) const
    {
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

    // Two numbers and, at most, an empty field after them, the line's separator between them.
    bool pair(Span line, QChar separator, QPointF &point) const
    {
        int next = 0;
        const Span x = field(line, separator, line.begin, &next);
        if (next > line.end)
            return false;
        const Span y = field(line, separator, next, &next);
        if (next <= line.end && !field(line, separator, next, &next).isEmpty())
            return false;
        if (next <= line.end)
            return false; // more than one field after the pair
        double vx = 0.0;
        double vy = 0.0;
        if (!number(x, vx) || !number(y, vy))
            return false;
        point = QPointF(vx, vy);
        return true;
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

} // namespace

SeriesFile readSeriesFile(const QString &text, const QString &fileName)
{
    SeriesFile result;
    const Reader reader(text);
    const int size = reader.size;
    QVector<QPointF> &points = result.series.points;
    points.reserve(size / 16);

    const auto refuse = [&](int number, Span line) {
        result.status = SeriesFile::NotAPair;
        result.line = number;
        result.lineText = reader.shown(line);
        points.clear();
        return result;
    };

    Span header;
    int headerNumber = 0;
    int contentLines = 0;
    int number = 0;
    int pos = size > 0 && reader.units[0] == QChar(0xfeff) ? 1 : 0; // a byte order mark
    while (pos < size) {
        // One pass to the line's end, noting its separator on the way.
        int end = pos;
        bool comma = false;
        bool semicolon = false;
        bool tab = false;
        for (; end < size; ++end) {
            const ushort unit = reader.units[end].unicode();
            if (unit == '\n' || unit == '\r')
                break;
            comma |= unit == ',';
            semicolon |= unit == ';';
            tab |= unit == '\t';
        }
        ++number;
        const Span line = reader.trimmed({pos, end});
        pos = end
            + (end + 1 < size && reader.units[end] == QLatin1Char('\r')
                       && reader.units[end + 1] == QLatin1Char('\n')
                   ? 2
                   : 1);
        if (line.isEmpty() || reader.units[line.begin] == QLatin1Char('#')
            || reader.units[line.begin] == QLatin1Char('!'))
            continue;
        ++contentLines;
        // A tab may have been white space around the line, which the trimming took.
        const QChar separator = comma ? QChar(QLatin1Char(','))
            : semicolon               ? QChar(QLatin1Char(';'))
            : tab                     ? reader.separatorOf(line)
                                      : QChar();
        QPointF point;
        if (reader.pair(line, separator, point)) {
            points.append(point);
            continue;
        }
        // Only the first line may be something else: a header, or the drop text's form.
        if (contentLines > 1 || reader.startsWithNumber(line))
            return refuse(number, line);
        header = line;
        headerNumber = number;
    }

    if (headerNumber > 0 && contentLines == 1
        && reader.find(QLatin1Char(','), header.begin, header.end) >= 0) {
        // One line that is not a pair: the drop text's form, if it has pairs at all.
        int next = 0;
        reader.field(header, QLatin1Char(','), header.begin, &next);
        const bool pairsFollow
            = next <= header.end && reader.find(QLatin1Char(','), next, header.end) >= 0;
        if (pairsFollow && !reader.dropText(header, points))
            return refuse(headerNumber, header);
    }
    if (points.isEmpty()) {
        result.status = SeriesFile::NoPair;
        return result;
    }
    result.status = SeriesFile::Read;
    result.series.name = headerNumber > 0 ? reader.name(header) : QString();
    // A header above pairs names the columns, a drop text on its one line none.
    if (headerNumber > 0 && contentLines > 1) {
        const QStringList names = reader.names(header);
        if (names.size() >= 2) {
            result.xName = names.at(0);
            result.yName = names.at(1);
        }
    }
    if (result.series.name.isEmpty())
        result.series.name = fileName;
    return result;
}
