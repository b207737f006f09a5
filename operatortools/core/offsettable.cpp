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

QByteArray unquoted(const QByteArray &field)
{
    const QByteArray trimmed = field.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith('"') && trimmed.endsWith('"'))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return trimmed;
}

QList<QByteArray> fields(const QByteArray &line)
{
    // A semicolon before a comma: it is the separator where the comma is the decimal point.
    const char separator = line.contains('\t') ? '\t' : line.contains(';') ? ';' : ',';
    QList<QByteArray> result = line.split(separator);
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
    for (int i = 0; i < all.size(); ++i) {
        const int lineNumber = i + 1;
        const QByteArray line = all.at(i).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> columns = fields(line);
        const std::optional<double> frequency = number(columns.first());
        if (!frequency && points.isEmpty() && !headerSeen) {
            headerSeen = true;
            headerFactor = headerUnit(columns.first());
            continue;
        }
        if (columns.size() < 2 || columns.size() > 3)
            return refused(lineNumber, tr("expected a frequency, a loss and perhaps a unit"));
        const std::optional<double> loss = number(columns.at(1));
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
        const QString problem = addPoint(points, *frequency * factor, *loss);
        if (!problem.isEmpty())
            return refused(lineNumber, problem);
    }
    return finished(std::move(points), OffsetTable::Kind::Columns);
}

OffsetTableRead parseTouchstone(const QByteArray &content)
{
    const QList<QByteArray> all = lines(content);
    // The defaults of a file whose option line leaves them out.
    double factor = 1e9;
    QByteArray format = "MA";
    bool optionsSeen = false;
    // Where S21 stands among the eight numbers after the frequency (order 11, 21, 12, 22).
    int s21 = 3;
    QVector<OffsetPoint> points;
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
                    if (w + 1 >= words.size() || !number(words.at(w + 1)))
                        return refused(lineNumber, tr("the reference resistance is missing"));
                    ++w;
                } else if (word == "S") {
                } else if (word == "Y" || word == "Z" || word == "H" || word == "G") {
                    return refused(lineNumber, tr("the file holds no S parameters"));
                } else {
                    return refused(lineNumber, tr("the option line cannot be read"));
                }
            }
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
            continue;
        }

        const QList<QByteArray> words = line.split(' ');
        QVector<double> values;
        for (const QByteArray &word : words) {
            const std::optional<double> value = number(word);
            if (!value)
                return refused(lineNumber, tr("the line cannot be read"));
            values.append(*value);
        }
        // Noise parameters follow the network data, starting again at a lower frequency.
        if (values.size() == 5 && !points.isEmpty() && values.first() * factor <= points.last().hz)
            break;
        if (values.size() != 9)
            return refused(lineNumber,
                           tr("expected nine numbers: a frequency and four S parameters"));

        const double a = values.at(s21);
        const double b = values.at(s21 + 1);
        double s21Db = 0.0;
        if (format == "DB") {
            s21Db = a;
        } else {
            const double power = format == "MA" ? a * a : a * a + b * b;
            if (format == "MA" && a < 0.0)
                return refused(lineNumber, tr("the S21 magnitude is negative"));
            if (!(power > 0.0))
                return refused(lineNumber, tr("S21 is zero: the loss has no value"));
            s21Db = 10.0 * std::log10(power);
        }
        const QString problem = addPoint(points, values.first() * factor, -s21Db);
        if (!problem.isEmpty())
            return refused(lineNumber, problem);
    }
    return finished(std::move(points), OffsetTable::Kind::Touchstone);
}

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
    OffsetTableRead read
        = QFileInfo(path).suffix().compare(QLatin1String("s2p"), Qt::CaseInsensitive) == 0
        ? parseTouchstone(content)
        : parseColumnTable(content);
    if (read.table)
        read.table->path = QFileInfo(path).absoluteFilePath();
    return read;
}

std::optional<double> frequencyInHz(double value, const QString &unit)
{
    const std::optional<InstrumentFrequency::Unit> known = InstrumentFrequency::unitFromText(unit);
    const InstrumentFrequency frequency
        = known ? InstrumentFrequency(value, *known) : InstrumentFrequency();
    if (!frequency.isValid())
        return std::nullopt;
    return frequency.hertz();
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
