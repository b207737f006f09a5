/*
 * Lists the serial ports, gives each a description of several lines and adds the demo entry to the
 * names offered. listSerialPorts() does the whole walk and returns names and descriptions
 * together; presentPorts() and presentDescriptions() each walk anew and keep one half, so two
 * separate calls may see different ports.
 */
#include "portcatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSerialPortInfo>

// Debug messages are off from QtInfoMsg up, so the timing below appears only when logging rules
// enable it.
Q_LOGGING_CATEGORY(portsLog, "omx.ports", QtInfoMsg)

namespace {
// Only marked for translation here; demoEntry() translates at each call and so follows a language
// switch.
const char *const demoSourceText = QT_TRANSLATE_NOOP("PortCatalogue", "Demo instrument");

// The links of folder that lead to device; none for a device that is not there.
QStringList stableNames(const QString &device, const QString &folder)
{
    QStringList names;
    const QString target = QFileInfo(device).canonicalFilePath();
    // Both checks matter: QDir takes an empty path as the current directory, and an empty target
    // would equal the empty canonical path of a dangling link.
    if (folder.isEmpty() || target.isEmpty())
        return names;
    // System: links to device nodes, and dangling ones, which lead nowhere and are skipped.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Both sides are fully resolved, so a link to ../../ttyUSB0 matches /dev/ttyUSB0. The
        // link's own path is what is listed.
        if (entry.isSymLink() && entry.canonicalFilePath() == target)
            names.append(entry.filePath());
    }
    return names;
}
} // namespace

namespace PortCatalogue {

QStringList presentPorts()
{
    return offered(listSerialPorts().serialPorts);
}

Listing listSerialPorts()
{
    QElapsedTimer walk;
    walk.start();
    Listing listing;
    const QString folder = stableNameFolder();
    const auto ports = QSerialPortInfo::availablePorts();
    listing.serialPorts.reserve(ports.size());
    for (const QSerialPortInfo &info : ports) {
        listing.serialPorts.append(info.portName());
        const QString text = describe(
            {info.systemLocation(), info.description(), info.manufacturer(), info.serialNumber()},
            folder);
        // A port with nothing to tell gets no entry rather than an empty one.
        if (!text.isEmpty())
            listing.descriptions.insert(info.portName(), text);
    }
    qCDebug(portsLog).noquote() << "serial ports listed in" << walk.elapsed()
                                << "ms:" << listing.serialPorts.join(QLatin1String(", "));
    return listing;
}

QStringList offered(const QStringList &serialPorts)
{
    // The demo entry comes last; an empty list gives it alone on Unix and nothing elsewhere.
    QStringList names = serialPorts;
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
    // Knows the source text and the current translation, but not a translation installed earlier.
    return text == QLatin1String(demoSourceText) || text == demoEntry();
}

QString untranslatedDemoEntry()
{
    return QLatin1String(demoSourceText);
}

QString stableNameFolder()
{
#ifdef Q_OS_LINUX
    return QStringLiteral("/dev/serial/by-id");
#else
    // Empty makes stableNames() find no links.
    return QString();
#endif
}

QString describe(const PortFacts &facts, const QString &folder)
{
    QStringList lines;
    const QString description = facts.description.trimmed();
    const QString manufacturer = facts.manufacturer.trimmed();
    const QString serialNumber = facts.serialNumber.trimmed();
    if (!description.isEmpty())
        lines.append(description);
    if (!manufacturer.isEmpty())
        lines.append(
            QCoreApplication::translate("PortCatalogue", "Manufacturer: %1").arg(manufacturer));
    if (!serialNumber.isEmpty())
        lines.append(
            QCoreApplication::translate("PortCatalogue", "Serial number: %1").arg(serialNumber));
    // Blank facts leave no line: description "USB Serial" and serial number "A1" without a
    // manufacturer give two lines, then one for each link.
    lines.append(stableNames(facts.systemLocation, folder));
    return lines.join(QLatin1Char('\n'));
}

QHash<QString, QString> presentDescriptions()
{
    return listSerialPorts().descriptions;
}

} // namespace PortCatalogue
