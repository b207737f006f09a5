/*
 * Checks how often PortWatcher really scans for serial ports when it is asked for them at every
 * tick. A call to ports() may answer from the last scan, so the tests count calls of a scanner
 * they supply and change the list it returns. Scans are expected on the first tick, after a change
 * in the watched folder, at a fixed fallback distance, and on every tick when there is no folder
 * to watch. Changes of the folder arrive as signals, so the event loop has to run before they take
 * effect.
 */
#include "portwatcher.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The scanner is a counter standing in for the serial port layer; the device folder is a
// scratch folder in which the test makes and removes device nodes.
class TestPortWatcher : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test row, so counter, port list and folder do not carry over from one to
    // the next.
    void init();

    void scansFirstTickThenOnlyAsFallback();
    void folderChangeRescansNextTicks_data();
    void folderChangeRescansNextTicks();
    void withoutFolderEveryTickScans_data();
    void withoutFolderEveryTickScans();
    void watchesTheSystemDeviceFolder();

private:
    PortWatcher::Scanner countingScanner();
    // Runs ticks ticks and returns how many of them scanned.
    int scansIn(PortWatcher &watcher, int ticks);

    std::unique_ptr<QTemporaryDir> dir;
    int scans = 0;
    QStringList present;
};

// The function captures this object and reads the list at the moment of the scan, so a test
// simulates a new port by changing present.
PortWatcher::Scanner TestPortWatcher::countingScanner()
{
    return [this] {
        ++scans;
        return present;
    };
}

int TestPortWatcher::scansIn(PortWatcher &watcher, int ticks)
{
    const int before = scans;
    for (int i = 0; i < ticks; ++i)
        watcher.ports();
    return scans - before;
}

void TestPortWatcher::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    scans = 0;
    present = QStringList{QStringLiteral("ttyS0")};
}

// With N for fallbackTicks: tick 1 scans, the next N - 1 do not, the one after does, and 3 * N
// further ticks give three scans.
void TestPortWatcher::scansFirstTickThenOnlyAsFallback()
{
    PortWatcher watcher(dir->path(), countingScanner());
    QVERIFY(watcher.isWatching());

    QCOMPARE(watcher.ports(), present);
    QCOMPARE(scans, 1);
    // A port that appears without the folder showing it is found by the fallback rescan.
    present << QStringLiteral("ttyUSB0");
    QCOMPARE(scansIn(watcher, PortWatcher::fallbackTicks - 1), 0);
    QCOMPARE(watcher.ports(), QStringList({"ttyS0", "ttyUSB0"}));
    QCOMPARE(scans, 2);
    QCOMPARE(scansIn(watcher, 3 * PortWatcher::fallbackTicks), 3);
}

void TestPortWatcher::folderChangeRescansNextTicks_data()
{
    QTest::addColumn<bool>("plug"); // false: unplug
    QTest::newRow("adapter plugged in") << true;
    QTest::newRow("adapter unplugged") << false;
}

void TestPortWatcher::folderChangeRescansNextTicks()
{
    QFETCH(bool, plug);
    const QString node = dir->filePath(QStringLiteral("ttyUSB0"));
    // The temporary QFile closes at the end of the statement and leaves an empty file. It exists
    // before the watcher does, so making it is no change to notice.
    if (!plug)
        QVERIFY(QFile(node).open(QIODevice::WriteOnly));
    PortWatcher watcher(dir->path(), countingScanner());
    watcher.ports();
    QCOMPARE(scansIn(watcher, 2), 0);

    QSignalSpy changes(watcher.findChild<QFileSystemWatcher *>(),
                       SIGNAL(directoryChanged(QString)));
    if (plug) {
        QVERIFY(QFile(node).open(QIODevice::WriteOnly));
        present << QStringLiteral("ttyUSB0");
    } else {
        QVERIFY(QFile::remove(node));
    }
    // wait() runs the event loop, which the notification needs to get through.
    QVERIFY2(changes.wait(3000), "the folder change was not noticed");

    const QStringList expected = present;
    QCOMPARE(watcher.ports(), expected);
    QCOMPARE(scans, 2);
    // The ports() call above was the first scan after the change, so one fewer is left; then the
    // watcher is quiet again.
    QCOMPARE(scansIn(watcher, PortWatcher::scansAfterChange - 1),
             PortWatcher::scansAfterChange - 1);
    QCOMPARE(scansIn(watcher, 3), 0);
}

void TestPortWatcher::withoutFolderEveryTickScans_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("no folder") << QString();
    QTest::newRow("missing folder") << QStringLiteral("/no-such-folder/dev");
}

void TestPortWatcher::withoutFolderEveryTickScans()
{
    QFETCH(QString, folder);
    PortWatcher watcher(folder, countingScanner());
    QVERIFY(!watcher.isWatching());
    QCOMPARE(scansIn(watcher, 5), 5);
    QCOMPARE(watcher.ports(), present);
}

void TestPortWatcher::watchesTheSystemDeviceFolder()
{
    PortWatcher watcher;
    QCOMPARE(PortWatcher::defaultDeviceFolder(), QStringLiteral("/dev"));
    QVERIFY2(watcher.isWatching(), "the device folder cannot be watched: every tick would scan");
}

QTEST_GUILESS_MAIN(TestPortWatcher)
#include "tst_portwatcher.moc"
