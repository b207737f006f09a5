#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The port list both port boxes offer: the serial ports present and, where pseudo-terminals
// exist, one entry for the built-in simulated instrument. Starting that instrument is
// DemoInstrument's job; the list only names it.
namespace PortCatalogue {

// Names of QSerialPortInfo::availablePorts() in the order returned, then demoEntry() on Unix.
QStringList presentPorts();

// What one walk of the system's device tree found: the serial ports' names in the order
// QSerialPortInfo::availablePorts() returns them, and describe() of each that has something to
// tell, by name. Walking it takes milliseconds per port; each call walks it once, on any thread.
struct Listing
{
    QStringList serialPorts;
    QHash<QString, QString> descriptions;
};
Listing listSerialPorts();

// The entries a port box offers for serialPorts: those, then demoEntry() on Unix.
QStringList offered(const QStringList &serialPorts);

// The demo entry in the language now installed (context "PortCatalogue", "Demo instrument").
QString demoEntry();

// True for the English "Demo instrument" and for its current translation.
bool isDemoEntry(const QString &text);

// The demo entry untranslated: what names it through any language switch.
QString untranslatedDemoEntry();

// What the system knows of one serial port, as QSerialPortInfo gives it.
struct PortFacts
{
    QString systemLocation; // "/dev/ttyUSB0"
    QString description;
    QString manufacturer;
    QString serialNumber;
};

// "/dev/serial/by-id" on Linux, where udev names each USB serial adapter after its maker,
// product and serial number, names that stay when it is plugged elsewhere; empty elsewhere.
QString stableNameFolder();

// What tells two instruments apart, one fact a line in the language now installed: the
// description, the manufacturer, the serial number, then each link in folder that resolves to
// the port's device (folder/name, by name). Empty when nothing is known; a folder that is
// missing or empty adds nothing.
QString describe(const PortFacts &facts, const QString &folder);

// describe() of each port present that has something to tell, by port name.
QHash<QString, QString> presentDescriptions();

} // namespace PortCatalogue
