// The logger announced over mDNS, in a network namespace of the test's own with its own D-Bus
// and avahi-daemon: avahi-browse finds its raw SCPI socket with the port it serves and the
// simulated instrument's serial number, VXI-11 and the LXI identification beside it, under the
// name of the instrument it opened; lxi discover finds it too. A server on loopback is not
// announced, and without any daemon the logger serves on with one notice.
#include "loggedport.h"
#include "loggerprocess.h"
#include "netnamespace.h"
#include "simulatedinstrument.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// avahi-browse -rtp lines resolved ("=") for type on veth-a: name, port and TXT.
struct Found
{
    QString name;
    int port = 0;
    QString txt;
};

QList<Found> resolved(const QByteArray &browsed, const QString &type)
{
    QList<Found> found;
    for (const QByteArray &line : browsed.split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char(';'));
        if (fields.size() < 10 || fields.at(0) != QLatin1String("=") || fields.at(4) != type)
            continue;
        // avahi-browse writes a name's bytes outside letters and digits as \DDD.
        QString name = fields.at(3);
        name.replace(QLatin1String("\\032"), QLatin1String(" "));
        found.append({name, fields.at(8).toInt(), fields.mid(9).join(QLatin1Char(';'))});
    }
    return found;
}

} // namespace

class TestLanMdns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void announcesWhatIsServedBeyondLoopback();
    void servesOnWithoutADaemon();

private:
    QTemporaryDir dir;
};

void TestLanMdns::initTestCase()
{
    const QString why = NetNamespace::unavailable();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(dir.isValid());
}

void TestLanMdns::announcesWhatIsServedBeyondLoopback()
{
    NetNamespace space;
    QVERIFY2(space.start(), qPrintable(space.error()));
    SimulatedInstrument sim;
    QVERIFY(sim.start({QStringLiteral("--serial-number"), QStringLiteral("SIM-000731")}));
    // SCPI and VXI-11 for the network, the metrics on loopback only.
    QProcess *logger
        = space.launch(LoggerProcess::programPath(),
                       {QStringLiteral("--device"), sim.devicePath(), QStringLiteral("--record"),
                        dir.filePath(QStringLiteral("rec")), QStringLiteral("--scpi"),
                        QStringLiteral("0.0.0.0:5025"), QStringLiteral("--vxi11"),
                        QStringLiteral("--metrics"), QStringLiteral("127.0.0.1:9731")});
    QVERIFY(logger);

    QByteArray browsed;
    QList<Found> scpi;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     browsed = space.run(QStringLiteral("avahi-browse"), {QStringLiteral("-rtpa")});
                     scpi = resolved(browsed, QStringLiteral("_scpi-raw._tcp"));
                     return scpi.size() == 1
                         && scpi.first().txt.contains(QLatin1String("SerialNumber=SIM-000731"))
                         && !resolved(browsed, QStringLiteral("_vxi-11._tcp")).isEmpty();
                 },
                 30000),
             browsed.constData());
    QCOMPARE(scpi.first().name, QStringLiteral("OMX731 SIM-000731"));
    QCOMPARE(scpi.first().port, 5025);
    for (const char *pair :
         {"\"txtvers=1\"", "\"Manufacturer=OMX\"", "\"Model=OMX731 RF Power Meter\"",
          "\"FirmwareVersion=FW 1.0 (simulated)\""})
        QVERIFY2(scpi.first().txt.contains(QLatin1String(pair)), pair);
    const QList<Found> vxi11 = resolved(browsed, QStringLiteral("_vxi-11._tcp"));
    QCOMPARE(vxi11.first().name, scpi.first().name);
    // The browse that found SCPI and VXI-11 is the barrier: the metrics, announced in the same
    // group, would be in it.
    QVERIFY2(resolved(browsed, QStringLiteral("_lxi._tcp")).isEmpty(), browsed.constData());

    // The type alone, as a user would ask for it.
    const QByteArray typeOnly = space.run(
        QStringLiteral("avahi-browse"), {QStringLiteral("-rtp"), QStringLiteral("_scpi-raw._tcp")});
    QCOMPARE(resolved(typeOnly, QStringLiteral("_scpi-raw._tcp")).size(), 1);

    const QString discovered = QString::fromUtf8(space.run(
        QStringLiteral("lxi"), {QStringLiteral("discover"), QStringLiteral("-m")}, 30000));
    QVERIFY2(
        discovered.contains(QLatin1String("Found \"OMX731 SIM-000731\" on address 10.200.0.1")),
        qPrintable(discovered));
    QVERIFY2(discovered.contains(QLatin1String("scpi-raw service on port 5025")),
             qPrintable(discovered));
    QVERIFY(!discovered.contains(QLatin1String("lxi service")));

    // Withdrawn and freed on a stop like any other (a sanitized build checks the freeing).
    logger->terminate();
    QVERIFY(logger->waitForFinished(10000));
    QVERIFY2(logger->exitCode() == 0, logger->readAllStandardError().constData());
}

void TestLanMdns::servesOnWithoutADaemon()
{
    SimulatedInstrument sim;
    QVERIFY(sim.start({QStringLiteral("--serial-number"), QStringLiteral("SIM-000732")}));
    LoggerProcess logger;
    logger.setEnvironment(QStringLiteral("STATE_DIRECTORY"), dir.path());
    // A bus nobody listens on: no daemon can answer.
    logger.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                          QStringLiteral("unix:path=%1").arg(dir.filePath(QStringLiteral("none"))));
    QVERIFY(logger.start({QStringLiteral("--device"), sim.devicePath(), QStringLiteral("--record"),
                          dir.filePath(QStringLiteral("rec2")), QStringLiteral("--metrics"),
                          QStringLiteral("0.0.0.0:0")}));
    const int port = logger.waitForMetricsPort(20000);
    QVERIFY(port > 0);
    // The barrier: the status page shows the instrument opened, and the same refresh that put it
    // there asked for its announcement.
    QVERIFY(QTest::qWaitFor(
        [&] {
            QProcess curl;
            curl.start(QStringLiteral("curl"),
                       {QStringLiteral("-s"), QStringLiteral("http://127.0.0.1:%1/").arg(port)});
            return curl.waitForFinished(10000)
                && curl.readAllStandardOutput().contains("<td id=\"serial\">SIM-000732<");
        },
        20000));
    QVERIFY(logger.isRunning());
    QVERIFY(logger.terminate(5000));
    QCOMPARE(logger.exitCode(), 0);
    const QByteArray log = logger.errorOutput();
    QCOMPARE(log.count("mDNS announcement"), 1);
    QVERIFY(!log.contains("Warning"));
}

QTEST_GUILESS_MAIN(TestLanMdns)
#include "tst_lan_mdns.moc"
