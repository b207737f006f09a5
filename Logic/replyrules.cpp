#include "replyrules.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace ReplyRules {

namespace {

// Removes every occurrence of a reply header, but only when the reply starts with it: a line
// without its header is passed on unchanged.
bool stripHeader(QString &text, const QString &header)
{
    // The header alone is a reply with an empty value: its space went with the line end.
    if (text.compare(header.trimmed(), Qt::CaseInsensitive) == 0) {
        text.clear();
        return true;
    }
    if (!text.startsWith(header, Qt::CaseInsensitive))
        return false;
    text.remove(header, Qt::CaseInsensitive);
    return true;
}

// One of the words, in any letter case, gives the first word of its pair; any other text is
// passed on as it stands.
QString wordByMeaning(const QString &text,
                      std::initializer_list<std::pair<const char *, const char *>> words)
{
    const QString word = text.trimmed();
    for (const auto &pair : words) {
        if (word.compare(QLatin1String(pair.second), Qt::CaseInsensitive) == 0)
            return QLatin1String(pair.first);
    }
    return text;
}

// A C-locale number, surrounding blanks allowed; "nan" and "inf" measure nothing.
std::optional<double> finiteNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

QString valueHeader(const QString &header)
{
    return header + QLatin1Char(' ');
}

QString withoutLineEnd(QString line)
{
    int end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    line.truncate(end);
    return line;
}

QString withoutLeadingFillers(QString line)
{
    int start = 0;
    while (start < line.size()
           && (line.at(start).isSpace() || line.at(start) == QLatin1Char('>')))
        ++start;
    line.remove(0, start);
    return line;
}

bool isStatusLine(const QString &line)
{
    static const QStringList words{
        QStringLiteral("ZEROING"), QStringLiteral("CALIBRATING"), QStringLiteral("BUSY"),
        QStringLiteral("WAIT"),    QStringLiteral("WAITING"),     QStringLiteral("READY"),
    };
    const QString text = line.trimmed();
    // "ZEROING", "zeroing...", "BUSY 3"; a warning or notice whatever follows it.
    const QString word = text.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('.'));
    for (const QString &known : words) {
        if (word.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    }
    return text.startsWith(QLatin1String("WARN"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("INFO"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("STATUS"), Qt::CaseInsensitive);
}

bool isOwnReply(const QString &line, const QString &header)
{
    return line.startsWith(header, Qt::CaseInsensitive)
        && (line.size() == header.size() || line.at(header.size()) == QLatin1Char(' '));
}

bool isStaleLine(const QString &line, const QString &header, const QString &command)
{
    // An instrument that echoes sends the command back before its answer.
    if (!command.isEmpty() && line.trimmed().compare(command.trimmed(), Qt::CaseInsensitive) == 0)
        return true;
    // A query knows the one header its reply carries.
    if (!header.isEmpty() && header != procedureHeader())
        return !isOwnReply(line, header);
    // A zero or calibration may be acknowledged at once, "OK" alone, and report its progress
    // before its result: only a reply decides.
    if (header == procedureHeader()
        && !line.startsWith(QLatin1String("RETURN:"), Qt::CaseInsensitive)
        && procedureResult(line) == ProcedureResult::None)
        return true;
    if (isStatusLine(line))
        return true;
    // A setting's confirmation has no header, so for a setting only the replies known to belong
    // to other commands are passed over; "OK", "ERR" and other bare lines keep their meaning.
    if (!line.startsWith(QLatin1String("RETURN:"), Qt::CaseInsensitive))
        return false;
    static const QStringList replyHeaders{
        idnHeader(),          frequencyHeader(),    offsetHeader(),      powerUnitHeader(),
        measureStateHeader(), averageCountHeader(), measurementHeader(), procedureHeader()};
    for (const QString &replyHeader : replyHeaders) {
        if (replyHeader != header && line.startsWith(replyHeader, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isAcknowledgement(const QString &line)
{
    return line.trimmed().compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0;
}

bool confirmsSetting(const QString &reply)
{
    static const QRegularExpression okWord(QStringLiteral("\\bOK\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return okWord.match(reply).hasMatch();
}

QString identity(QString line)
{
    // Removed wherever it stands: the identity text is passed on without any header.
    line.remove(QLatin1Char('\n'));
    if (line.compare(idnHeader(), Qt::CaseInsensitive) == 0)
        return QString();
    line.remove(valueHeader(idnHeader()), Qt::CaseInsensitive);
    return line;
}

std::optional<InstrumentFrequency> frequency(QString line)
{
    if (!stripHeader(line, valueHeader(frequencyHeader())))
        return std::nullopt;
    return InstrumentFrequency::fromText(line);
}

std::optional<double> frequencyWithoutUnit(QString line)
{
    if (!stripHeader(line, valueHeader(frequencyHeader())))
        return std::nullopt;
    return finiteNumber(line);
}

std::optional<double> offset(QString line)
{
    if (!stripHeader(line, valueHeader(offsetHeader())))
        return std::nullopt;
    line.remove(QStringLiteral("dB"), Qt::CaseInsensitive);
    return finiteNumber(line);
}

QString powerUnit(QString line)
{
    stripHeader(line, valueHeader(powerUnitHeader()));
    return wordByMeaning(line, {{"dBm", "dBm"}, {"W", "W"}});
}

QString measureState(QString line)
{
    stripHeader(line, valueHeader(measureStateHeader()));
    return wordByMeaning(line, {{"ON", "ON"}, {"ON", "1"}, {"OFF", "OFF"}, {"OFF", "0"}});
}

std::optional<int> averageCount(QString line)
{
    if (!stripHeader(line, valueHeader(averageCountHeader())))
        return std::nullopt;
    bool ok = false;
    const int count = line.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return count;
}

bool isReading(double dialValue, const QString &text)
{
    return std::isfinite(dialValue) && !(dialValue == PowerReading().dialValue && text.isEmpty());
}

namespace {

// +1 or -1 when a field says the power is beyond range, 0 otherwise.
int rangeWord(const QString &field)
{
    const QString word = field.trimmed();
    if (word.startsWith(QLatin1String("OVER"), Qt::CaseInsensitive)
        || (!word.isEmpty() && word.count(QLatin1Char('-')) == word.size() && word.size() >= 2))
        return 1;
    if (word.startsWith(QLatin1String("UNDER"), Qt::CaseInsensitive))
        return -1;
    return 0;
}

} // namespace

PowerReading measurement(QString line)
{
    PowerReading reading;
    line.remove(QLatin1Char('\n'));
    if (!stripHeader(line, valueHeader(measurementHeader())))
        return reading;
    const QStringList fields = line.split(QLatin1Char(','));
    if (fields.size() != 2)
        return reading;
    QString power = fields.first();
    const QString display = withoutLineEnd(fields.last());
    const std::optional<double> dialValue
        = finiteNumber(power.remove(QStringLiteral("dBm"), Qt::CaseInsensitive));
    // Beyond range is no number to show, plot or record, but a state the instrument reports.
    int range = dialValue ? (*dialValue >= overRangeValue ? 1 : *dialValue <= -overRangeValue ? -1 : 0)
                          : rangeWord(fields.first());
    if (range == 0)
        range = rangeWord(display);
    if (range != 0) {
        reading.overRange = range;
        reading.text = display;
        return reading;
    }
    if (!dialValue)
        return reading;
    reading.dialValue = *dialValue;
    reading.text = display;
    return reading;
}

ProcedureResult procedureResult(const QString &line)
{
    const auto holds = [&](const char *text) {
        return line.contains(QLatin1String(text), Qt::CaseInsensitive);
    };
    if (holds("RETURN:CAL:OK"))
        return ProcedureResult::CalibrationSucceeded;
    if (holds("RETURN:CAL:FAIL"))
        return ProcedureResult::CalibrationFailed;
    if (holds("RETURN:CAL:ZERO:OK"))
        return ProcedureResult::ZeroSucceeded;
    if (holds("RETURN:CAL:ZERO:FAIL"))
        return ProcedureResult::ZeroFailed;
    return ProcedureResult::None;
}

} // namespace ReplyRules
