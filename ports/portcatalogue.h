#pragma once

#include <QString>
#include <QStringList>

// The port list both port boxes offer: the serial ports present and, where pseudo-terminals
// exist, one entry for the built-in simulated instrument. Starting that instrument is
// DemoInstrument's job; the list only names it.
namespace PortCatalogue {

// Names of QSerialPortInfo::availablePorts() in the order returned, then demoEntry() on Unix.
QStringList presentPorts();

// The demo entry in the language now installed (context "PortCatalogue", "Demo instrument").
QString demoEntry();

// True for the English "Demo instrument" and for its current translation.
bool isDemoEntry(const QString &text);

} // namespace PortCatalogue
