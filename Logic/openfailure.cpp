#include "openfailure.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace OpenFailure {

Reason classify(QSerialPort::SerialPortError error, bool deviceExists, bool accessible)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return Reason::NoDevice;
    case QSerialPort::PermissionError:
        // Also what a lock file or an exclusive open held by another program gives.
        if (!deviceExists)
            return Reason::NoDevice;
        return accessible ? Reason::Busy : Reason::PermissionDenied;
    case QSerialPort::OpenError:
        return Reason::Busy;
    default:
        return deviceExists ? Reason::Other : Reason::NoDevice;
    }
}

Reason classify(const QSerialPort &port)
{
#ifdef Q_OS_UNIX
    // A short name ("ttyUSB0") is a device under /dev, as QSerialPort takes it.
    const QString name = port.portName();
    const QString location
        = name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
    const bool exists = QFileInfo::exists(location);
    const bool accessible
        = exists && ::access(location.toLocal8Bit().constData(), R_OK | W_OK) == 0;
    return classify(port.error(), exists, accessible);
#else
    // A port in use by another program is refused with "access denied" there.
    return classify(port.error(), true, true);
#endif
}

QString reasonText(Reason reason, const QString &systemText)
{
    switch (reason) {
    case Reason::NoDevice:
        return QCoreApplication::translate("SerialLogic",
                                           "No such device: check the cable and the port's name.");
    case Reason::PermissionDenied:
        return QCoreApplication::translate(
            "SerialLogic",
            "Permission denied: join the dialout group (sudo usermod -aG dialout $USER), then "
            "log in again.");
    case Reason::Busy:
        return QCoreApplication::translate("SerialLogic",
                                           "The port is busy: another program is using it.");
    case Reason::Other:
        break;
    }
    return QCoreApplication::translate("SerialLogic", "The port reported: %1").arg(systemText);
}

} // namespace OpenFailure
