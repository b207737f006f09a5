#include "replyrules.h"

#include <QStringList>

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

} // namespace

QString valueHeader(const QString &header)
{
    return header + QLatin1Char(' ');
}

bool isLateReply(const QString &line, const QString &header)
{
    if (!line.startsWith(QLatin1String("RETURN:")))
        return false; // "OK", "ERR" and other bare lines keep their meaning
    // A query knows the one header its reply carries. A setting's confirmation has none, and a
    // procedure's wait ends on any line, so for those only the replies known to belong to other
    // commands are passed over.
    if (!header.isEmpty() && header != procedureHeader())
        return !line.startsWith(header);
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

Frequency frequency(QString line)
{
    Frequency result;
    if (stripHeader(line, valueHeader(frequencyHeader())) && line.contains(QLatin1String("Hz"))) {
        result.unit = line.right(3);
        line.remove(result.unit);
    }
    result.value = line.toDouble();
    return result;
}

double offset(QString line)
{
    if (stripHeader(line, valueHeader(offsetHeader())))
        line.remove(QStringLiteral("dB"));
    return line.toDouble();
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

int averageCount(QString line)
{
    stripHeader(line, valueHeader(averageCountHeader()));
    return line.toInt();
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
    reading.dialValue = power.remove(QStringLiteral("dBm")).toDouble();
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
