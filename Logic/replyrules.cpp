#include "replyrules.h"

#include <QStringList>

#include <cmath>

namespace ReplyRules {

namespace {

// Removes every occurrence of a reply header, but only when the reply starts with it: a line
// without its header is passed on unchanged.
bool stripHeader(QString &text, const QString &header)
{
    if (!text.startsWith(header))
        return false;
    text.remove(header);
    return true;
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

bool isOwnReply(const QString &line, const QString &header)
{
    return line.startsWith(header)
        && (line.size() == header.size() || line.at(header.size()) == QLatin1Char(' '));
}

bool isStaleLine(const QString &line, const QString &header)
{
    // A query knows the one header its reply carries.
    if (!header.isEmpty() && header != procedureHeader())
        return !isOwnReply(line, header);
    // A setting's confirmation has none, and a procedure's wait ends on any line, so for those
    // only the replies known to belong to other commands are passed over; "OK", "ERR" and other
    // bare lines keep their meaning.
    if (!line.startsWith(QLatin1String("RETURN:")))
        return false;
    static const QStringList replyHeaders{
        idnHeader(),          frequencyHeader(),    offsetHeader(),      powerUnitHeader(),
        measureStateHeader(), averageCountHeader(), measurementHeader(), procedureHeader()};
    for (const QString &replyHeader : replyHeaders) {
        if (replyHeader != header && line.startsWith(replyHeader))
            return true;
    }
    return false;
}

bool confirmsSetting(const QString &reply)
{
    return reply.contains(QLatin1String("OK"));
}

QString identity(QString line)
{
    // Removed wherever it stands: the identity text is passed on without any header.
    line.remove(QLatin1Char('\n'));
    line.remove(valueHeader(idnHeader()));
    return line;
}

std::optional<Frequency> frequency(QString line)
{
    if (!stripHeader(line, valueHeader(frequencyHeader())))
        return std::nullopt;
    Frequency result;
    if (line.contains(QLatin1String("Hz"))) {
        result.unit = line.right(3);
        line.remove(result.unit);
    }
    const std::optional<double> value = finiteNumber(line);
    if (!value)
        return std::nullopt;
    result.value = *value;
    return result;
}

std::optional<double> offset(QString line)
{
    if (!stripHeader(line, valueHeader(offsetHeader())))
        return std::nullopt;
    line.remove(QStringLiteral("dB"));
    return finiteNumber(line);
}

QString powerUnit(QString line)
{
    stripHeader(line, valueHeader(powerUnitHeader()));
    return line;
}

QString measureState(QString line)
{
    stripHeader(line, valueHeader(measureStateHeader()));
    return line;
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
    const std::optional<double> dialValue = finiteNumber(power.remove(QStringLiteral("dBm")));
    if (!dialValue)
        return reading;
    reading.dialValue = *dialValue;
    reading.text = fields.last();
    return reading;
}

ProcedureResult procedureResult(const QString &line)
{
    if (line.contains(QLatin1String("RETURN:CAL:OK")))
        return ProcedureResult::CalibrationSucceeded;
    if (line.contains(QLatin1String("RETURN:CAL:FAIL")))
        return ProcedureResult::CalibrationFailed;
    if (line.contains(QLatin1String("RETURN:CAL:ZERO:OK")))
        return ProcedureResult::ZeroSucceeded;
    if (line.contains(QLatin1String("RETURN:CAL:ZERO:FAIL")))
        return ProcedureResult::ZeroFailed;
    return ProcedureResult::None;
}

} // namespace ReplyRules
