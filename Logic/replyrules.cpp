#include "replyrules.h"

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

bool isOwnReply(const QString &line, const QString &header)
{
    return line.startsWith(header, Qt::CaseInsensitive)
        && (line.size() == header.size() || line.at(header.size()) == QLatin1Char(' '));
}

bool isStaleLine(const QString &line, const QString &header)
{
    // A query knows the one header its reply carries.
    if (!header.isEmpty() && header != procedureHeader())
        return !isOwnReply(line, header);
    // A zero or calibration may be acknowledged at once, "OK" alone, before its result: the wait
    // goes on for the result.
    if (header == procedureHeader() && isAcknowledgement(line))
        return true;
    // A setting's confirmation has none, and a procedure's wait ends on any line, so for those
    // only the replies known to belong to other commands are passed over; "OK", "ERR" and other
    // bare lines keep their meaning.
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
    return reply.contains(QLatin1String("OK"));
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
    const std::optional<double> dialValue
        = finiteNumber(power.remove(QStringLiteral("dBm"), Qt::CaseInsensitive));
    if (!dialValue)
        return reading;
    reading.dialValue = *dialValue;
    reading.text = withoutLineEnd(fields.last());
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
