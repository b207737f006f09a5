#pragma once

#include <QSerialPort>
#include <QString>

// Why a serial port did not open, in the operator's words. QSerialPort folds a port held by
// another program and a device the user may not open into one error code on Linux; the
// device file's access rights tell the two apart.
namespace OpenFailure {

enum class Reason { NoDevice, PermissionDenied, Busy, Other };

// error is the port's error after the failed open; deviceExists and accessible describe the
// device file (both true on a system whose ports are no files).
Reason classify(QSerialPort::SerialPortError error, bool deviceExists, bool accessible);
// The same for a port just failed to open: the file system is asked about its device.
Reason classify(const QSerialPort &port);

// One line for the operator (translated, context SerialLogic); systemText is the port's own
// description, used for a reason of no known kind.
QString reasonText(Reason reason, const QString &systemText);

} // namespace OpenFailure
