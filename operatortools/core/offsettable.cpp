#include "offsettable.h"

#include "instrumentfrequency.h"

#include "operatorini.h"

#include <QCoreApplication>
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

// The words of a header field in capitals: "S21 Log Mag(dB)" gives S21, LOG, MAG, DB.
QList<QByteArray> headerWords(const QByteArray &field)
{
    QByteArray words = field.toUpper();
    for (char &c : words) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = ' ';
    }
    return words.simplified().split(' ');
}

// The unit named in a header field such as "Frequency (MHz)", "Freq[GHz]" or "Hz".
double headerUnit(const QByteArray &field)
{
    const QList<QByteArray> words = headerWords(field);
    for (const QByteArray &word : words) {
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

// The line without what stands between double quotes: a note in a column of no use here may
// hold any separator.
QByteArray outsideQuotes(const QByteArray &line)
{
    QByteArray outside;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted)
            outside.append(c);
    }
    return outside;
}

// The separator of a line: a tab, else a semicolon, else a comma.
char separatorOf(const QByteArray &line)
{
    const QByteArray outside = outsideQuotes(line);
    // A semicolon before a comma: it is the separator where the comma is the decimal point.
    return outside.contains('\t') ? '\t' : outside.contains(';') ? ';' : ',';
}

QList<QByteArray> fields(const QByteArray &line)
{
    const char separator = separatorOf(line);
    QList<QByteArray> result;
    QByteArray field;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        if (c == separator && !quoted) {
            result.append(field);
            field.clear();
        } else {
            field.append(c);
        }
    }
    result.append(field);
    for (QByteArray &each : result)
        each = unquoted(each);
    // A trailing separator, as spreadsheets write, adds no column.
    while (result.size() > 1 && result.last().isEmpty())
        result.removeLast();
    return result;
}

// Whether a header field names S11, S12 or S22: a network analyser's column beside S21.
bool namesOtherS(const QByteArray &field)
{
    const QByteArray name = field.toUpper();
    return name.contains("S11") || name.contains("S12") || name.contains("S22");
}

// Whether a header field names a part of a complex value or a linear magnitude ("S21 re",
// "S21 Phase", "S21 Mag") rather than decibels.
bool namesNoDecibels(const QByteArray &field)
{
    static const char *const parts[]
        = {"RE",     "REAL", "IM",    "IMAG",  "IMAGINARY", "MAG",     "MAGNITUDE", "LIN",
           "LINEAR", "ANG",  "ANGLE", "PHASE", "DEG",       "DEGREES", "RAD",       "RADIANS"};
    const QList<QByteArray> words = headerWords(field);
    if (words.contains("DB") || words.contains("LOG"))
        return false;
    return std::any_of(std::begin(parts), std::end(parts),
                       [&](const char *part) { return words.contains(part); });
}

// Where a column table's loss stands, whether it is S21, and the header's name for it.
struct LossColumn
{
    int index = 1;
    bool s21 = false;
    QByteArray name;
};

// The second column, unless it names S11, S12 or S22, or S21 in no decibels: then the first
// that names S21 or a gain in decibels. The name stays empty when none does.
LossColumn lossColumnOf(const QList<QByteArray> &header)
{
    if (header.size() < 2)
        return {};
    const QByteArray &second = header.at(1);
    if (!namesS21(second) && !namesOtherS(second))
        return {1, false, second};
    for (int column = 1; column < header.size(); ++column) {
        const QByteArray &name = header.at(column);
        if (namesS21(name) && !namesNoDecibels(name))
            return {column, true, name};
    }
    return {1, true, QByteArray()};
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

// Why a line of a column table holds only one field, in the words of what it holds.
QString oneColumnReason(const QByteArray &line)
{
    if (line.contains(',') && separatorOf(line) == ',')
        return tr("expected a frequency and a loss separated by a comma, a semicolon or a tab; "
                  "with a decimal comma, separate them by a semicolon");
    return tr("expected a frequency and a loss, found one value");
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
    // The columns the header names; none without a header.
    int headerColumns = 0;
    LossColumn loss;
    for (int i = 0; i < all.size(); ++i) {
        const int lineNumber = i + 1;
        const QByteArray line = all.at(i).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const char separator = separatorOf(line);
        const QList<QByteArray> columns = fields(line);
        // A row of empty cells, as spreadsheets write below a table, is an empty line.
        if (columns.size() == 1 && columns.first().isEmpty())
            continue;
        const std::optional<double> frequency = localeNumber(columns.first(), separator);
        if (!frequency && points.isEmpty() && !headerSeen) {
            headerSeen = true;
            headerFactor = headerUnit(columns.first());
            headerColumns = columns.size();
            loss = lossColumnOf(columns);
            if (loss.s21 && loss.name.isEmpty())
                return refused(lineNumber, tr("no column of the header names S21 in dB"));
            continue;
        }
        // Only the frequency and the loss decide: what stands in the other columns, measured
        // or not, is of no use here.
        if (columns.size() < 2)
            return refused(lineNumber, oneColumnReason(line));
        const std::optional<double> lossDb = columns.size() > loss.index
            ? localeNumber(columns.at(loss.index), separator)
            : std::nullopt;
        if (!frequency || !lossDb)
            return refused(lineNumber, tr("the line holds no frequency and loss"));
        // A third column the header does not name is a unit: so a decimal comma in a
        // comma-separated line ("1,0,5") is refused, not read as a loss of 0. One the header
        // names may hold anything.
        double factor = headerFactor;
        if (loss.index == 1 && columns.size() >= 3) {
            if (const double unit = unitFactor(columns.at(2)))
                factor = unit;
            else if (headerColumns < 3)
                return refused(lineNumber, tr("the unit is none of Hz, kHz, MHz, GHz"));
        }
        if (!factor)
            return refused(lineNumber,
                           tr("no frequency unit, neither in a header such as "
                              "\"Frequency (MHz)\" nor in a third column"));
        const QString problem
            = addPoint(points, *frequency * factor, loss.s21 ? -*lossDb : *lossDb);
        if (!problem.isEmpty())
            return refused(lineNumber, problem);
    }
    OffsetTableRead read = finished(
        std::move(points), loss.s21 ? OffsetTable::Kind::S21Columns : OffsetTable::Kind::Columns);
    if (read.table && loss.index > 1)
        read.table->lossColumn = QString::fromUtf8(loss.name);
    return read;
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
// The angle of DB and MA is of no use for a loss, whatever it holds.
QString lossOfS21(const QByteArray &format, const QByteArray &first, const QByteArray &second,
                  double &lossDb)
{
    const std::optional<double> a = number(first);
    const std::optional<double> b = format == "RI" ? number(second) : 0.0;
    if (!a || !b)
        return tr("S21 is not a finite number");
    if (format == "DB") {
        lossDb = -*a;
        return QString();
    }
    if (format == "MA" && *a < 0.0)
        return tr("the S21 magnitude is negative");
    const double power = *a * *a + *b * *b;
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
    // The words of the frequency being read, which may go on over several lines, and the line
    // it started on. Only the frequency and S21 among them need to be numbers.
    QList<QByteArray> values;
    int recordLine = 0;
    double recordHz = 0.0;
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
        const int before = values.size();
        if (values.isEmpty()) {
            recordLine = lineNumber;
            const std::optional<double> frequency = number(words.first());
            if (!frequency)
                return refused(lineNumber, tr("the line cannot be read"));
            recordHz = *frequency * factor;
        }
        values.append(words);
        // Noise parameters follow the network data, starting again at a lower frequency.
        if (before == 0 && values.size() == 5 && !points.isEmpty()
            && recordHz <= points.last().hz) {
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
            problem = addPoint(points, recordHz, lossDb);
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
    const OperatorIni settings(settingsFolder);
    return settings.value(QLatin1String(pathKey)).toString();
}

bool saveOffsetTablePath(const QString &settingsFolder, const QString &path)
{
    OperatorIni settings(settingsFolder);
    if (path.isEmpty())
        settings.remove(QLatin1String(pathKey));
    else
        settings.setValue(QLatin1String(pathKey), path);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
