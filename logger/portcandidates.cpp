/*
 * Finds the serial ports present now and reduces them to one name per device. The paths come from
 * the given patterns or, when there are none, from the system's port list followed by the by-id
 * folder; list() then compares canonical paths to recognise the same device under several names.
 * Nothing is cached, so two calls can differ after a plug or unplug.
 */
#include "portcandidates.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSerialPortInfo>

namespace {

bool isGlob(const QString &pattern)
{
    return pattern.contains(QLatin1Char('*')) || pattern.contains(QLatin1Char('?'))
        || pattern.contains(QLatin1Char('['));
}

// Entries of folder whose name matches filter, as full paths; links included, "." and ".." not.
QStringList matching(const QString &folder, const QString &filter)
{
    QStringList paths;
    const QDir dir(folder);
    // Device nodes are not regular files, so QDir::System is needed to list them. It also lets
    // dangling links through, which list() drops by their empty canonical path.
    const QStringList names = dir.entryList(
        {filter}, QDir::Files | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &name : names)
        paths << dir.filePath(name);
    return paths;
}

} // namespace

PortCandidates::PortCandidates(const QStringList &patterns, const QString &byIdFolder)
    : patterns(patterns)
    , byIdFolder(byIdFolder)
{ }

PortCandidates PortCandidates::fromEnvironment()
{
    const QString listed = qEnvironmentVariable(environmentVariable);
    return PortCandidates(listed.split(QLatin1Char(':'), Qt::SkipEmptyParts));
}

QStringList PortCandidates::presentPaths() const
{
    QStringList paths;
    if (patterns.isEmpty()) {
        const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo &port : ports)
            paths << port.systemLocation();
        paths << matching(byIdFolder, QStringLiteral("*"));
        return paths;
    }
    for (const QString &pattern : patterns) {
        const QFileInfo info(pattern);
        // Only the last path component is expanded; a wildcard in a folder name is taken
        // literally.
        if (isGlob(info.fileName()))
            paths << matching(info.path(), info.fileName());
        else if (info.exists())
            paths << pattern;
    }
    return paths;
}

QStringList PortCandidates::list() const
{
    // One name per device: a link wins over the kernel's name, the first link over later ones.
    QMap<QString, QString> nameOfDevice;
    for (const QString &path : presentPaths()) {
        const QFileInfo info(path);
        const QString device = info.canonicalFilePath();
        if (device.isEmpty())
            continue; // a dangling link: its device is gone
        const auto known = nameOfDevice.find(device);
        // For a kernel name, stableName() already stores the by-id link if there is one, so
        // meeting that link later changes nothing. The replacement below serves a device without a
        // by-id link that a later pattern reaches through another link.
        if (known == nameOfDevice.end())
            nameOfDevice.insert(device, info.isSymLink() ? path : stableName(path));
        else if (info.isSymLink() && !QFileInfo(known.value()).isSymLink())
            known.value() = path;
    }
    QStringList names = nameOfDevice.values();
    // The map is ordered by canonical path, not by the names returned.
    names.sort();
    return names;
}

QString PortCandidates::stableName(const QString &device) const
{
    const QFileInfo info(device);
    if (info.isSymLink())
        return device;
    const QString target = info.canonicalFilePath();
    if (target.isEmpty())
        return device;
    for (const QString &link : matching(byIdFolder, QStringLiteral("*"))) {
        if (QFileInfo(link).canonicalFilePath() == target)
            return link;
    }
    return device;
}
