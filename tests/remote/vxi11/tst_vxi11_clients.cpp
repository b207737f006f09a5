// The VXI-11 server beside the raw socket, as both programs build it (servedmeter.h), on the
// simulated instrument, registered with a portmapper of the test's own, in a network namespace
// of the test's own: PyVISA (TCPIP::127.0.0.1::INSTR, no termination set), lxi-tools, and a
// client over libtirpc for what those do not reach (a read that waits, the abort channel, a
// lock waited for), and peers off the allow list closed at connect on both channels.
#include "netnamespace.h"
#include "peerallowlist.h"
#include "readingsafter.h"
#include "servedmeter.h"
#include "simulatedinstrument.h"
#include "vxi11client.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <memory>

namespace {

QString namespaceRefused;

const QString systemPython = QStringLiteral("/usr/bin/python3");

// Runs work on a thread of its own while this thread's event loop serves it.
template<typename Work> auto served(Work work) -> decltype(work())
{
    auto result = std::async(std::launch::async, work);
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return result.get();
}

bool finishServed(QProcess &process, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return process.state() == QProcess::NotRunning;
}

} // namespace

class TestVxi11Clients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void identity();
    void settingAndReading();
    void deviceClear();
    void lock();
    void independentLinks();
    void lxiTools();
    void readWaitsWithoutHoldingOthers();
    void lockWaitedFor();
    void refusesPeersNotAllowed_data();
    void refusesPeersNotAllowed();

private:
    QJsonObject pyvisa(const QString &scenario);
    QString states() const { return scratch.filePath(QStringLiteral("states.txt")); }

    QTemporaryDir scratch;
    QProcess rpcbind;
    SimulatedInstrument instrument;
    std::unique_ptr<ServedMeter> served_;
};

void TestVxi11Clients::initTestCase()
{
    if (!namespaceRefused.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no network namespace of its own (%1): the test "
                                        "would meet the machine's portmapper")
                             .arg(namespaceRefused)));
    const QString rpcbindPath = QStandardPaths::findExecutable(
        QStringLiteral("rpcbind"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (rpcbindPath.isEmpty())
        QSKIP("Debian's rpcbind is not installed (tools/install-test-deps.sh installs it)");
    QVERIFY(scratch.isValid());
    rpcbind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    rpcbind.start(rpcbindPath, {QStringLiteral("-f"), QStringLiteral("-w")});
    QVERIFY(rpcbind.waitForStarted());
    // Ready once its socket is there.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QStringLiteral("/run/rpcbind.sock")), 10000);

    QVERIFY(instrument.start({QStringLiteral("--states"), states()}));
    served_ = std::make_unique<ServedMeter>();
    QSignalSpy registered(&served_->vxi11, &Vxi11Server::registered);
    QVERIFY(served_->start(instrument.devicePath()));
    QVERIFY(registered.wait(10000));
    QCOMPARE(registered.first().first().toBool(), true);
}

void TestVxi11Clients::cleanupTestCase()
{
    served_.reset();
    instrument.stop();
    if (rpcbind.state() != QProcess::NotRunning) {
        rpcbind.terminate();
        rpcbind.waitForFinished(5000);
    }
}

QJsonObject TestVxi11Clients::pyvisa(const QString &scenario)
{
    QProcess client;
    client.start(systemPython, {QStringLiteral(OMX_VXI11_TEST_DIR "/vxi11_client.py"), scenario});
    if (!finishServed(client) || client.exitCode() != 0) {
        qWarning().noquote() << client.readAllStandardError();
        return QJsonObject();
    }
    return QJsonDocument::fromJson(client.readAllStandardOutput()).object();
}

void TestVxi11Clients::identity()
{
    const QJsonObject got = pyvisa(QStringLiteral("identity"));
    const QString identity
        = QStringLiteral("OMX,OMX731 RF Power Meter,SIM-000731,FW 1.0 (simulated)\n");
    // Both resource forms, no termination set: the reply ends the message.
    QCOMPARE(got.value("a").toString(), identity);
    QCOMPARE(got.value("b").toString(), identity);
    QCOMPARE(got.value("a_again").toString(), identity);
}

void TestVxi11Clients::settingAndReading()
{
    const QJsonObject got = pyvisa(QStringLiteral("setting"));
    QCOMPARE(got.value("frequency").toString(), QStringLiteral("2400000000\n"));
    QCOMPARE(got.value("error").toString(), QStringLiteral("0,\"No error\"\n"));
    // READ? is a reading the instrument sent after it was asked, at the new frequency; FETC?
    // that one or a later one.
    const qint64 asked = qint64(got.value("asked_us").toDouble());
    const QStringList sent = readingsAfter(states(), asked, QStringLiteral("dBm"), 4);
    const QString read = inItsForm(got.value("read").toString().trimmed(), QStringLiteral("dBm"));
    const QString fetch = inItsForm(got.value("fetch").toString().trimmed(), QStringLiteral("dBm"));
    QVERIFY2(sent.contains(read), qPrintable(read + " not in " + sent.join(' ')));
    QVERIFY2(sent.contains(fetch), qPrintable(fetch + " not in " + sent.join(' ')));
    bool atFrequency = false;
    for (const SentReply &reply : readSentReplies(states()))
        if (reply.sentUs > asked && reply.request == "GET?")
            atFrequency = reply.frequency == QLatin1String("2.4GHz")
                || reply.frequency == QLatin1String("2400MHz")
                || reply.frequency == QLatin1String("2400000kHz");
    QVERIFY(atFrequency);
}

void TestVxi11Clients::deviceClear()
{
    // The FREQ? reply left unread is gone: the next read is the identity.
    const QJsonObject got = pyvisa(QStringLiteral("clear"));
    QVERIFY2(got.value("after").toString().startsWith(QLatin1String("OMX,OMX731")),
             qPrintable(got.value("after").toString()));
}

void TestVxi11Clients::lock()
{
    const QJsonObject got = pyvisa(QStringLiteral("lock"));
    QVERIFY(got.value("owner").toString().startsWith(QLatin1String("\"127.0.0.1:")));
    QVERIFY2(got.value("b_error").toString().startsWith(QLatin1String("-203,")),
             qPrintable(got.value("b_error").toString()));
    QCOMPARE(got.value("b_lock").toString(), QStringLiteral("locked"));
    QCOMPARE(got.value("owner_after").toString(), QStringLiteral("\"NONE\"\n"));
    QCOMPARE(got.value("b_lock_after").toString(), QStringLiteral("granted"));
    QVERIFY(!served_->raw.lock()->isHeld());
}

void TestVxi11Clients::independentLinks()
{
    const QJsonObject got = pyvisa(QStringLiteral("independent"));
    QCOMPARE(got.value("b_error").toString(), QStringLiteral("0,\"No error\"\n"));
    QVERIFY2(got.value("a_error").toString().startsWith(QLatin1String("-113,")),
             qPrintable(got.value("a_error").toString()));
    QCOMPARE(got.value("a_ese").toString(), QStringLiteral("0\n"));
    QCOMPARE(got.value("b_ese").toString(), QStringLiteral("36\n"));
}

void TestVxi11Clients::lxiTools()
{
    const QString lxi = QStandardPaths::findExecutable(QStringLiteral("lxi"));
    if (lxi.isEmpty())
        QSKIP("Debian's lxi-tools is not installed (tools/install-test-deps.sh installs it)");
    QProcess tool;
    tool.start(lxi,
               {QStringLiteral("scpi"), QStringLiteral("-a"), QStringLiteral("127.0.0.1"),
                QStringLiteral("*IDN?")});
    QVERIFY(finishServed(tool));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    QVERIFY2(out.startsWith(QLatin1String("OMX,OMX731 RF Power Meter,SIM-000731")),
             qPrintable(out + QString::fromUtf8(tool.readAllStandardError())));
}

// A read with nothing to read waits for its time-out or an abort; meanwhile another link is
// served, the raw socket's clients too.
void TestVxi11Clients::readWaitsWithoutHoldingOthers()
{
    const quint16 port = served_->vxi11.corePort();
    // Links made while this thread serves them, as every call of theirs.
    const auto link = [port] {
        return std::make_unique<Vxi11Client>(port);
    };
    std::unique_ptr<Vxi11Client> waitingLink = served(link);
    Vxi11Client &waiting = *waitingLink;
    QVERIFY(waiting.ok());
    std::atomic<bool> readDone{false};
    auto read = std::async(std::launch::async, [&] {
        QByteArray data;
        const long error = waiting.read(data, 60000);
        readDone = true;
        return error;
    });
    QTRY_COMPARE_WITH_TIMEOUT(served_->vxi11.linkCount(), 1, 5000);
    const QByteArray other = served([port] { return Vxi11Client(port).ask("*IDN?"); });
    QVERIFY(other.startsWith("OMX,OMX731"));
    QVERIFY(!readDone);
    // The abort channel ends the read at once.
    QCOMPARE(served([&] { return waiting.abort(); }), 0L);
    QCOMPARE(served([&] { return read.get(); }), 23L);

    // The link still serves, and a read bounded by a short time-out ends with it.
    QByteArray data;
    QCOMPARE(served([&] { return waiting.read(data, 100); }), 15L);
    QVERIFY(served([&] { return waiting.ask("FREQ?"); }).endsWith('\n'));
    served([&] {
        waitingLink.reset();
        return 0;
    });
}

void TestVxi11Clients::lockWaitedFor()
{
    const quint16 port = served_->vxi11.corePort();
    const auto link = [port] {
        return std::make_unique<Vxi11Client>(port);
    };
    std::unique_ptr<Vxi11Client> aLink = served(link), bLink = served(link);
    Vxi11Client &a = *aLink, &b = *bLink;
    QVERIFY(a.ok() && b.ok());
    QCOMPARE(served([&] { return a.lock(false, 0); }), 0L);
    QCOMPARE(served([&] { return b.lock(false, 0); }), 11L);
    auto waited = std::async(std::launch::async, [&] { return b.lock(true, 30000); });
    // The waiting lock holds up nothing: a's calls go on.
    QVERIFY(served([&] { return a.ask("SYST:LOCK:OWN?"); }).startsWith("\"127.0.0.1:"));
    QCOMPARE(served([&] { return a.unlock(); }), 0L);
    QCOMPARE(served([&] { return waited.get(); }), 0L);
    QVERIFY(served_->raw.lock()->isHeld());
    QCOMPARE(served([&] { return a.unlock(); }), 12L);
    QCOMPARE(served([&] { return b.unlock(); }), 0L);
    // The links end while this thread serves them.
    served([&] {
        aLink.reset();
        bLink.reset();
        return 0;
    });
}

void TestVxi11Clients::refusesPeersNotAllowed_data()
{
    QTest::addColumn<bool>("abortChannel");
    QTest::newRow("core channel") << false;
    QTest::newRow("abort channel") << true;
}

void TestVxi11Clients::refusesPeersNotAllowed()
{
    QFETCH(bool, abortChannel);
    Vxi11Server &server = served_->vxi11;
    server.setAllowList(*PeerAllowList::parse({QStringLiteral("127.0.0.1/32")}));
    const auto anyone = qScopeGuard([&] { server.setAllowList(PeerAllowList()); });

    // Another loopback address, not on the list: closed by the server, no link made, no reply.
    QTcpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("^remote 127\\.0\\.0\\.2:[0-9]+ "
                                                           "refused: not in --scpi-allow$")));
    stranger.connectToHost(QHostAddress::LocalHost,
                           abortChannel ? server.abortPort() : server.corePort());
    QVERIFY(stranger.waitForConnected(10000));
    // A create_link record's mark, the start of a call: nothing of it is to be read.
    stranger.write(QByteArray::fromHex("80000040000000010000000000000002"));
    QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QAbstractSocket::UnconnectedState, 10000);
    QVERIFY(stranger.readAll().isEmpty());
    QCOMPARE(server.linkCount(), 0);

    // 127.0.0.1 is served on the same server meanwhile.
    const quint16 port = server.corePort();
    const QByteArray identity = served([port] { return Vxi11Client(port).ask("*IDN?"); });
    QVERIFY2(identity.startsWith("OMX,OMX731"), identity.constData());
}

int main(int argc, char *argv[])
{
    namespaceRefused = enterOwnNetwork();
    QCoreApplication app(argc, argv);
    TestVxi11Clients test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vxi11_clients.moc"
