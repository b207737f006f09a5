/*
 * Lists the system's serial ports, with a translated demo entry last on Unix; the English source
 * text is the fixed key for both translating that entry and recognising it.
 */
#include "portcatalogue.h"

#include <QCoreApplication>
#include <QSerialPortInfo>

namespace {
const char *const demoSourceText = QT_TRANSLATE_NOOP("PortCatalogue", "Demo instrument");
}

namespace PortCatalogue {

QStringList presentPorts()
{
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    names.reserve(ports.size() + 1);
    for (const QSerialPortInfo &info : ports)
        names.append(info.portName());
#ifdef Q_OS_UNIX
    // The simulated instrument serves a pseudo-terminal, which only Unix systems have.
    names.append(demoEntry());
#endif
    return names;
}

QString demoEntry()
{
    return QCoreApplication::translate("PortCatalogue", demoSourceText);
}

bool isDemoEntry(const QString &text)
{
    // An entry still shown in a previously installed translation matches neither text.
    return text == QLatin1String(demoSourceText) || text == demoEntry();
}

} // namespace PortCatalogue
