#include "scpireplies.h"

#include <QStringList>

#include <cmath>

namespace ScpiReplies {

namespace {

// SCPI's overload value (its infinity): the power is beyond the sensor's range, either way.
const QString overRangeText = QStringLiteral("9.9E37");
// The maker field of *IDN?: the instrument's own identity holds model, serial and firmware.
const QString makerField = QStringLiteral("OMX");

// Text from the instrument in a reply: no line end, no unit separator, no control byte.
QString replySafe(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c == QLatin1Char(';'))
            c = QLatin1Char(' ');
    }
    return text.trimmed();
}

} // namespace

QString notANumber()
{
    return QStringLiteral("9.91E37");
}

QString number(double value)
{
    return QString::number(value, 'g', 12);
}

QString frequency(double hertz)
{
    return number(hertz);
}

QString offset(double dB)
{
    return QString::number(dB, 'f', 2);
}

QString averaging(double count)
{
    return QString::number(qint64(count));
}

bool answers(const RemoteReading &reading)
{
    return reading.valid || reading.overRange != 0;
}

QString reading(const RemoteReading &reading)
{
    // In any unit and mode: no level was measured.
    if (reading.overRange != 0)
        return overRangeText;
    // Relative readings are a difference in dB whatever the power unit.
    if (!reading.relative && reading.unit == RemotePowerUnit::Watt)
        return QString::number(std::pow(10.0, (reading.dBm - 30.0) / 10.0), 'E', 4);
    return number(reading.dBm);
}

QString identity(const QString &own)
{
    if (own.trimmed().isEmpty())
        return QStringLiteral("%1,OMX731,0,0").arg(makerField);
    QStringList fields = replySafe(own).split(QLatin1Char(','));
    for (QString &field : fields)
        field = field.trimmed();
    while (fields.size() < 3)
        fields << QStringLiteral("0");
    // Any further commas belong to the firmware.
    const QString firmware = fields.mid(2).join(QLatin1Char(' '));
    return QStringList{makerField, fields.at(0), fields.at(1), firmware}.join(QLatin1Char(','));
}

} // namespace ScpiReplies
