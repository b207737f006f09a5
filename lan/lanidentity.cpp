#include "lanidentity.h"

#include "scpireplies.h"

#include <QStringList>

LanIdentity LanIdentity::fromInstrument(const QString &own)
{
    // The same four fields *IDN? answers, so that every client names the instrument alike.
    const QStringList fields = ScpiReplies::identity(own).split(QLatin1Char(','));
    LanIdentity identity;
    identity.manufacturer = fields.value(0);
    identity.model = fields.value(1);
    identity.serialNumber = fields.value(2);
    identity.firmware = fields.mid(3).join(QLatin1Char(','));
    return identity;
}

QString LanIdentity::serviceName() const
{
    // The model's designation ("OMX731" of "OMX731 RF Power Meter") names it short enough.
    const QString designation = model.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (serialNumber.isEmpty() || serialNumber == QLatin1String("0"))
        return designation;
    return designation + QLatin1Char(' ') + serialNumber;
}
