/*
 * Answers each tick from a cached list and rescans when a folder change, the tick count or a
 * missing watch calls for it. The change slot only sets a counter; the scan itself runs inside a
 * later ports() call.
 */
#include "portwatcher.h"

#include "portcatalogue.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

PortWatcher::PortWatcher(QObject *parent)
    : PortWatcher(defaultDeviceFolder(), &PortCatalogue::presentPorts, parent)
{ }

PortWatcher::PortWatcher(const QString &deviceFolder, Scanner scanner, QObject *parent)
    : QObject(parent)
    , watcher(new QFileSystemWatcher(this))
    , folder(deviceFolder)
    , scan(std::move(scanner))
{
    connect(watcher, SIGNAL(directoryChanged(QString)), this, SLOT(folderChangedSlot()));
    watch();
}

QStringList PortWatcher::ports()
{
    ++ticksSinceScan;
    // scansDue starts at 1, so the first call fills lastScan. A change sets it to 2: the next two
    // ticks scan, then the 60th tick after them.
    if (scansDue > 0 || ticksSinceScan >= fallbackTicks || !isWatching()) {
        lastScan = scan();
        ticksSinceScan = 0;
        scansDue = qMax(0, scansDue - 1);
    }
    return lastScan;
}

bool PortWatcher::isWatching() const
{
    return !watcher->directories().isEmpty();
}

QString PortWatcher::defaultDeviceFolder()
{
#ifdef Q_OS_UNIX
    return QStringLiteral("/dev");
#else
    return QString();
#endif
}

void PortWatcher::folderChangedSlot()
{
    scansDue = scansAfterChange;
    // A folder that went away is no longer watched; should it come back, watch it again.
    if (!isWatching())
        watch();
}

bool PortWatcher::watch()
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    return watcher->addPath(folder);
}
