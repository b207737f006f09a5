#include "offsettable.h"

#include "instrumentfrequency.h"

#include "operatorsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSettings>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace {

const char *const context = "OffsetTable";
const char *const pathKey = "OffsetTable/path";

QString tr(const char *text)
{
    return QCoreApplication::translate(context, text);
}

OffsetTableRead refused(int line, const QString &reason)
{
    OffsetTableRead read;
    read.line = line;
    read.reason = reason;
    return read;
}

std::optional<double> number(const QByteArray &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Hz per unit for a unit word, case-insensitive; 0 for none.
double unitFactor(const QByteArray &word)
{
    const std::optional<InstrumentFrequency::Unit> unit
        = InstrumentFrequency::unitFromText(QString::fromLatin1(word));
    return unit ? std::pow(10.0, InstrumentFrequency::unitExponent(*unit)) : 0.0;
}

// The unit named in a header field such as "Frequency (MHz)", "Freq[GHz]" or "Hz".
double headerUnit(const QByteArray &field)
{
    QByteArray words = field;
    for (char &c : words) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = ' ';
    }
    const QList<QByteArray> parts = words.simplified().split(' ');
    for (const QByteArray &word : parts) {
        if (const double factor = unitFactor(word))
            return factor;
    }
    return 0.0;
}

// A number of a field that a semicolon or a tab separates: a decimal comma, as spreadsheets
// write it in many locales ("1,36"), reads as a decimal point. A field with both a comma and a
// point ("1,000.5") is no number of this file.
std::optional<double> localeNumber(const QByteArray &field, char separator)
{
    if (separator == ',' || !field.contains(',') || field.count(',') > 1 || field.contains('.'))
        return number(field);
    QByteArray point = field;
    point.replace(',', '.');
    return number(point);
}

// Whether a header's loss column names S21 or a gain ("S21(dB)", "Gain [dB]", "|S21|"): its
// values are S21 in dB, the loss their negative.
bool namesS21(const QByteArray &field)
{
    const QByteArray name = field.toUpper();
    return name.contains("S21") || name.contains("GAIN");
}

QByteArray unquoted(const QByteArray &field)
{
    const QByteArray trimmed = field.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith('"') && trimmed.endsWith('"'))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return trimmed;
}

// The separator of a line: a tab, else a semicolon, else a comma.
char separatorOf(const QByteArray &line)
{
    // A semicolon before a comma: it is the separator where the comma is the decimal point.
    return line.contains('\t') ? '\t' : line.contains(';') ? ';' : ',';
}

QList<QByteArray> fields(const QByteArray &line)
{
    QList<QByteArray> result = line.split(separatorOf(line));
    for (QByteArray &field : result)
        field = unquoted(field);
    // A trailing separator, as spreadsheets write, adds no column.
    while (result.size() > 1 && result.last().isEmpty())
        result.removeLast();
    return result;
}

QList<QByteArray> lines(const QByteArray &content)
{
    QByteArray text = content;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QList<QByteArray> result = text.split('\n');
    for (QByteArray &line : result) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return result;
}

// Adds a point unless its frequency is not above the last one's; the reason otherwise.
QString addPoint(QVector<OffsetPoint> &points, double hz, double lossDb)
{
    if (!std::isfinite(hz) || !std::isfinite(lossDb))
        return tr("the value is out of range");
    if (hz < 0.0)
        return tr("the frequency is negative");
    if (!points.isEmpty() && hz <= points.last().hz)
        return tr("the frequency is not above the one before it");
    points.append({hz, lossDb});
    return QString();
}

// Why a line of a column table has too few or too many fields, in the words of what it holds.
QString columnCountReason(const QByteArray &line, int count)
{
    if (count == 1 && line.contains(',') && separatorOf(line) == ',')
        return tr("expected a frequency and a loss separated by a comma, a semicolon or a tab; "
                  "with a decimal comma, separate them by a semicolon");
    if (count == 1)
        return tr("expected a frequency and a loss, found one value");
    return tr("expected a frequency, a loss and perhaps a unit, found %1 columns").arg(count);
}

OffsetTableRead finished(QVector<OffsetPoint> points, OffsetTable::Kind kind)
{
    if (points.isEmpty())
        return refused(0, tr("the file holds no frequency and loss"));
    OffsetTableRead read;
    read.table = OffsetTable(std::move(points), kind);
    return read;
}

} // namespace

OffsetTable::OffsetTable(QVector<OffsetPoint> points, Kind kind)
    : table(std::move(points))
    , fileKind(kind)
{ }

double OffsetTable::lowestHz() const
{
    return table.isEmpty() ? 0.0 : table.first().hz;
}

double OffsetTable::highestHz() const
{
    return table.isEmpty() ? 0.0 : table.last().hz;
}

double OffsetTable::lowestLossDb() const
{
    double lowest = table.isEmpty() ? 0.0 : table.first().lossDb;
    for (const OffsetPoint &point : table)
        lowest = std::min(lowest, point.lossDb);
    return lowest;
}

double OffsetTable::highestLossDb() const
{
    double highest = table.isEmpty() ? 0.0 : table.first().lossDb;
    for (const OffsetPoint &point : table)
        highest = std::max(highest, point.lossDb);
    return highest;
}

OffsetTable::Loss OffsetTable::lossAt(double hz) const
{
    if (table.isEmpty())
        return {};
    if (!(hz >= table.first().hz)) // a NaN too
        return {table.first().lossDb, hz != table.first().hz};
    if (hz >= table.last().hz)
        return {table.last().lossDb, hz > table.last().hz};
    const auto above = std::upper_bound(
        table.begin(), table.end(), hz,
        [](double frequency, const OffsetPoint &point) { return frequency < point.hz; });
    const OffsetPoint &high = *above;
    const OffsetPoint &low = *(above - 1);
    const double share = (hz - low.hz) / (high.hz - low.hz);
    // Weighted, not low + share * (high - low): the difference of two large losses could
    // overflow; rounding alone could step past an end, which the clamp takes back.
    const double loss = low.lossDb * (1.0 - share) + high.lossDb * share;
    return {std::clamp(loss, std::min(low.lossDb, high.lossDb), std::max(low.lossDb, high.lossDb)),
            false};
}

OffsetTableRead parseColumnTable(const QByteArray &content)
{
    const QList<QByteArray> all = lines(content);
    QVector<OffsetPoint> points;
    double headerFactor = 0.0;
    bool headerSeen = false;
    bool s21 = false;
    for (int i = 0; i < all.size(); ++i) {
        const int lineNumber = i + 1;
        const QByteArray line = all.at(i).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const char separator = separatorOf(line);
        const QList<QByteArray> columns = fields(line);
        const std::optional<double> frequency = localeNumber(columns.first(), separator);
        if (!frequency && points.isEmpty() && !headerSeen) {
            headerSeen = true;
            headerFactor = headerUnit(columns.first());
            s21 = columns.size() >= 2 && namesS21(columns.at(1));
            continue;
        }
        if (columns.size() < 2 || columns.size() > 3)
            return refused(lineNumber, columnCountReason(line, columns.size()));
        const std::optional<double> loss = localeNumber(columns.at(1), separator);
        if (!frequency || !loss)
            return refused(lineNumber, tr("the line holds no frequency and loss"));
        double factor = headerFactor;
        if (columns.size() == 3) {
            factor = unitFactor(columns.at(2));
            if (!factor)
                return refused(lineNumber, tr("the unit is none of Hz, kHz, MHz, GHz"));
        }
        if (!factor)
            return refused(lineNumber,
                           tr("no frequency unit, neither in a header such as "
                              "\"Frequency (MHz)\" nor in a third column"));
        const QString problem = addPoint(points, *frequency * factor, s21 ? -*loss : *loss);
        if (!problem.isEmpty())
            return refused(lineNumber, problem);
    }
    return finished(std::move(points),
                    s21 ? OffsetTable::Kind::S21Columns : OffsetTable::Kind::Columns);
}

namespace {

// The option line of a Touchstone file, read into the frequency factor and the data format;
// an empty reason when it could be read.
QString readOptionLine(const QByteArray &line, double &factor, QByteArray &format)
{
    const QList<QByteArray> words = line.mid(1).simplified().toUpper().split(' ');
    for (int w = 0; w < words.size(); ++w) {
        const QByteArray &word = words.at(w);
        if (word.isEmpty())
            continue;
        if (const double unit = unitFactor(word)) {
            factor = unit;
        } else if (word == "DB" || word == "MA" || word == "RI") {
            format = word;
        } else if (word == "R") {
            // One reference for all ports, or one a port as some analysers write them.
            if (w + 1 >= words.size() || !number(words.at(w + 1)))
                return tr("the reference resistance is missing");
            while (w + 1 < words.size() && number(words.at(w + 1)))
                ++w;
        } else if (word == "S") {
        } else if (word == "Y" || word == "Z" || word == "H" || word == "G") {
            return tr("the file holds no S parameters");
        } else {
            return tr("the option line cannot be read");
        }
    }
    return QString();
}

// The loss of one frequency's S21 pair in the file's format; an empty reason when it has one.
QString lossOfS21(const QByteArray &format, double a, double b, double &lossDb)
{
    if (format == "DB") {
        lossDb = -a;
        return QString();
    }
    if (format == "MA" && a < 0.0)
        return tr("the S21 magnitude is negative");
    const double power = format == "MA" ? a * a : a * a + b * b;
    if (!(power > 0.0))
        return tr("S21 is zero: the loss has no value");
    lossDb = -10.0 * std::log10(power);
    return QString();
}

} // namespace

OffsetTableRead parseTouchstone(const QByteArray &content)
{
    const QList<QByteArray> all = lines(content);
    // The defaults of a file whose option line leaves them out.
    double factor = 1e9;
    QByteArray format = "MA";
    bool optionsSeen = false;
    // Numbers a frequency and where S21 stands among them: frequency, then 11, 21, 12, 22 as
    // pairs; the 12_21 order swaps the middle two; a lower triangle leaves 12 out.
    int perFrequency = 9;
    int s21 = 3;
    // Reference values still to come after a "[Reference]" that gave fewer than two.
    int referencesDue = 0;
    QVector<OffsetPoint> points;
    // The numbers of the frequency being read, which may go on over several lines, and the line
    // it started on.
    QVector<double> values;
    int recordLine = 0;
    for (int i = 0; i < all.size(); ++i) {
        const int lineNumber = i + 1;
        QByteArray line = all.at(i);
        const int comment = line.indexOf('!');
        if (comment >= 0)
            line.truncate(comment);
        line = line.simplified();
        if (line.isEmpty())
            continue;

        if (line.startsWith('#')) {
            // Only the first option line counts; a file may repeat it.
            if (optionsSeen)
                continue;
            optionsSeen = true;
            const QString problem = readOptionLine(line, factor, format);
            if (!problem.isEmpty())
                return refused(lineNumber, problem);
            continue;
        }

        if (line.startsWith('[')) {
            const QByteArray keyword = line.toUpper();
            if (keyword.startsWith("[NOISE DATA]") || keyword.startsWith("[END]"))
                break;
            if (keyword.startsWith("[NUMBER OF PORTS]") && !keyword.endsWith(" 2"))
                return refused(lineNumber, tr("the file is not a two-port file"));
            if (keyword.startsWith("[TWO-PORT DATA ORDER]"))
                s21 = keyword.endsWith("12_21") ? 5 : 3;
            if (keyword.startsWith("[MATRIX FORMAT]")) {
                if (keyword.endsWith("UPPER"))
                    return refused(lineNumber,
                                   tr("the file holds no S21, only the upper "
                                      "triangle of its matrix"));
                perFrequency = keyword.endsWith("LOWER") ? 7 : 9;
            }
            if (keyword.startsWith("[REFERENCE]")) {
                // One value a port, here or on the lines that follow.
                const QByteArray given = line.mid(int(qstrlen("[Reference]"))).simplified();
                referencesDue = std::max(0, 2 - (given.isEmpty() ? 0 : int(given.count(' ')) + 1));
            }
            continue;
        }

        QList<QByteArray> words = line.split(' ');
        // The reference values that "[Reference]" left for the lines after it.
        while (referencesDue > 0 && !words.isEmpty()) {
            if (!number(words.first()))
                return refused(lineNumber, tr("the reference resistance is missing"));
            words.removeFirst();
            --referencesDue;
        }
        if (words.isEmpty())
            continue;
        if (values.isEmpty())
            recordLine = lineNumber;
        const int before = values.size();
        for (const QByteArray &word : qAsConst(words)) {
            const std::optional<double> value = number(word);
            if (!value)
                return refused(lineNumber, tr("the line cannot be read"));
            values.append(*value);
        }
        // Noise parameters follow the network data, starting again at a lower frequency.
        if (before == 0 && values.size() == 5 && !points.isEmpty()
            && values.first() * factor <= points.last().hz) {
            values.clear();
            break;
        }
        if (values.size() > perFrequency)
            return refused(recordLine,
                           perFrequency == 9
                               ? tr("expected nine numbers: a frequency and four S parameters")
                               : tr("expected seven numbers: a frequency and three S "
                                    "parameters"));
        if (values.size() < perFrequency)
            continue; // the frequency's data goes on on the next line

        double lossDb = 0.0;
        QString problem = lossOfS21(format, values.at(s21), values.at(s21 + 1), lossDb);
        if (problem.isEmpty())
            problem = addPoint(points, values.first() * factor, lossDb);
        if (!problem.isEmpty())
            return refused(recordLine, problem);
        values.clear();
    }
    if (!values.isEmpty())
        return refused(recordLine,
                       perFrequency == 9
                           ? tr("expected nine numbers: a frequency and four S parameters")
                           : tr("expected seven numbers: a frequency and three S parameters"));
    return finished(std::move(points), OffsetTable::Kind::Touchstone);
}

namespace {

// The port count a Touchstone version 1 name gives (".s1p", ".s2p", ".s12p"); 0 for another name.
int touchstonePorts(const QString &suffix)
{
    if (suffix.size() < 3 || !suffix.startsWith(QLatin1Char('s'))
        || !suffix.endsWith(QLatin1Char('p')))
        return 0;
    bool ok = false;
    const int ports = suffix.mid(1, suffix.size() - 2).toInt(&ok);
    return ok && ports > 0 ? ports : 0;
}

} // namespace

OffsetTableRead readOffsetTableFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(0, tr("the file cannot be read"));
    // Tables are small; anything far larger is not one.
    const qint64 limit = 16 * 1024 * 1024;
    if (file.size() > limit)
        return refused(0, tr("the file is too large for an offset table"));
    const QByteArray content = file.readAll();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (const int ports = touchstonePorts(suffix); ports > 0 && ports != 2) {
        return refused(0,
                       ports == 1 ? tr("it is a one-port Touchstone file (.s1p): it holds "
                                       "only a reflection, no loss through a path; an "
                                       "offset table needs a two-port file (.s2p)")
                                  : tr("it is a %1-port Touchstone file; an offset table "
                                       "needs a two-port file (.s2p)")
                                        .arg(ports));
    }
    OffsetTableRead read = suffix == QLatin1String("s2p") || suffix == QLatin1String("ts")
        ? parseTouchstone(content)
        : parseColumnTable(content);
    if (read.table)
        read.table->path = QFileInfo(path).absoluteFilePath();
    return read;
}

QString frequencyText(double hz)
{
    const std::pair<double, const char *> units[]
        = {{1e9, "GHz"}, {1e6, "MHz"}, {1e3, "kHz"}, {1.0, "Hz"}};
    for (const auto &unit : units) {
        if (std::fabs(hz) >= unit.first || unit.first == 1.0)
            return QStringLiteral("%1 %2").arg(QString::number(hz / unit.first, 'g', 6),
                                               QLatin1String(unit.second));
    }
    return QString();
}

QString loadOffsetTablePath(const QString &settingsFolder)
{
    const QSettings settings(QDir(settingsFolder).filePath(OperatorSettings::fileName()),
                             QSettings::IniFormat);
    return settings.value(QLatin1String(pathKey)).toString();
}

bool saveOffsetTablePath(const QString &settingsFolder, const QString &path)
{
    QSettings settings(QDir(settingsFolder).filePath(OperatorSettings::fileName()),
                       QSettings::IniFormat);
    if (path.isEmpty())
        settings.remove(QLatin1String(pathKey));
    else
        settings.setValue(QLatin1String(pathKey), path);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
