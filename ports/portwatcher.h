#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QFileSystemWatcher;

// The port list of the clock tick at a fraction of a scan's cost. Listing the serial ports
// walks the system's device tree and takes milliseconds, too much for every second; so a tick
// rescans only when the folder where serial devices appear has changed, and otherwise every
// fallbackTicks ticks, for a change the folder does not show. Without such a folder every tick
// rescans. It does not fill any box; the window does that with what ports() returns.
class PortWatcher : public QObject
{
    Q_OBJECT

public:
    using Scanner = std::function<QStringList()>;

    // PortCatalogue::presentPorts() over defaultDeviceFolder().
    explicit PortWatcher(QObject *parent = nullptr);
    PortWatcher(const QString &deviceFolder, Scanner scanner, QObject *parent = nullptr);

    // One clock tick: the ports present, scanned anew when due, else as last scanned.
    QStringList ports();

    // True while the device folder is watched; false means every tick rescans.
    bool isWatching() const;

    // "/dev" on Unix; empty where devices appear in no folder.
    static QString defaultDeviceFolder();

    static constexpr int fallbackTicks = 60;
    // A folder change rescans at this many ticks in a row: the system may list a new adapter a
    // moment after its device node appears.
    static constexpr int scansAfterChange = 2;

private slots:
    void folderChangedSlot();

private:
    bool watch();

    QFileSystemWatcher *watcher = nullptr;
    QString folder;
    Scanner scan;
    QStringList lastScan;
    int ticksSinceScan = 0;
    int scansDue = 1;
};
