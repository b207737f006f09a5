// The server on loopback sockets against a fake meter: sixteen clients served at once, one more
// told so and closed while all of them wait for the meter, the one idle longest closed to make
// room otherwise, idle clients closed, a place freed by a disconnect taken again, the lock of a
// client that went away released, IPv6, and a peer off the allow list closed at connect.
#include "askline.h"
#include "fakemeter.h"
#include "peerallowlist.h"
#include "remotelock.h"
#include "remoteserver.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

namespace {

const int waitMs = 10000;

std::unique_ptr<QTcpSocket> connectTo(const RemoteServer &server,
                                      const QHostAddress &host = QHostAddress::LocalHost)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(host, server.servingPort());
    return socket;
}

bool closedByServer(QTcpSocket &socket)
{
    return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                           waitMs);
}

QByteArray ask(QTcpSocket &socket, const QByteArray &line)
{
    return askLine(socket, line, waitMs);
}

} // namespace

class TestRemoteServer : public QObject
{
    Q_OBJECT

private slots:
    void sixteenClientsAndOneMore();
    void longestIdleMakesRoom();
    void idleClientsAreClosed();
    void disconnectReleasesTheLock();
    void servesIPv6();
    void refusesPeersNotAllowed();
};

void TestRemoteServer::sixteenClientsAndOneMore()
{
    FakeMeter meter;
    RemoteServer server(&meter);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    int counted = 0;
    connect(&server, &RemoteServer::clientCountChanged, [&](int count) { counted = count; });

    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < RemoteServer::maxClients; ++i) {
        clients.push_back(connectTo(server));
        // Each its own error queue: only the odd ones asked something undefined.
        if (i % 2)
            clients.back()->write("NOPE\n");
    }
    for (int i = 0; i < RemoteServer::maxClients; ++i)
        QCOMPARE(ask(*clients[i], "SYST:ERR?\n"),
                 i % 2 ? QByteArray("-113,\"Undefined header;NOPE\"\n")
                       : QByteArray("0,\"No error\"\n"));
    QCOMPARE(counted, RemoteServer::maxClients);

    // Each waits for a reading: none is idle, so none makes room.
    for (auto &client : clients)
        client->write("READ?\n");
    QVERIFY(QTest::qWaitFor([&] { return meter.heldReadings.size() == RemoteServer::maxClients; },
                            waitMs));
    std::unique_ptr<QTcpSocket> extra = connectTo(server);
    QVERIFY(QTest::qWaitFor([&] { return extra->canReadLine(); }, waitMs));
    QCOMPARE(extra->readLine(),
             QByteArray("-200,\"Execution error;too many clients: 16 are connected\"\n"));
    QVERIFY(closedByServer(*extra));
    meter.answerReadings(FakeMeter::reading(-10.0));
    for (auto &client : clients) {
        QVERIFY(QTest::qWaitFor([&] { return client->canReadLine(); }, waitMs));
        QCOMPARE(client->readLine(), QByteArray("-10\n"));
    }

    // A place freed is taken again.
    clients.front()->disconnectFromHost();
    QVERIFY(QTest::qWaitFor([&] { return counted == RemoteServer::maxClients - 1; }, waitMs));
    std::unique_ptr<QTcpSocket> next = connectTo(server);
    QCOMPARE(ask(*next, "*IDN?\n"), QByteArray("OMX,OMX731 RF Power Meter,SN-1,FW 2.0\n"));
    QCOMPARE(server.clientCount(), RemoteServer::maxClients);
}

void TestRemoteServer::longestIdleMakesRoom()
{
    FakeMeter meter;
    meter.holdOperations = true;
    RemoteServer server(&meter);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < RemoteServer::maxClients; ++i) {
        clients.push_back(connectTo(server));
        QCOMPARE(ask(*clients.back(), "*STB?\n"), QByteArray("0\n"));
    }
    // The first waits for its zero: not idle, though quiet longest. The second is idle longest
    // once the others have spoken again.
    clients[0]->write("CAL:ZERO:AUTO ONCE;*OPC?\n");
    QVERIFY(QTest::qWaitFor([&] { return meter.held.size() == 1; }, waitMs));
    QTest::qWait(20); // its last word now clearly the oldest but the first's
    for (int i = 2; i < RemoteServer::maxClients; ++i)
        QCOMPARE(ask(*clients[i], "*STB?\n"), QByteArray("0\n"));

    QTest::ignoreMessage(
        QtInfoMsg,
        QRegularExpression(
            QStringLiteral("remote 127\\.0\\.0\\.1:%1: closed after [0-9.]+ s idle, for a "
                           "new client")
                .arg(clients[1]->localPort())));
    std::unique_ptr<QTcpSocket> newcomer = connectTo(server);
    QCOMPARE(ask(*newcomer, "*IDN?\n"), QByteArray("OMX,OMX731 RF Power Meter,SN-1,FW 2.0\n"));
    QVERIFY(closedByServer(*clients[1]));
    QCOMPARE(server.clientCount(), RemoteServer::maxClients);
    meter.finishHeld();
    QVERIFY(QTest::qWaitFor([&] { return clients[0]->canReadLine(); }, waitMs));
    QCOMPARE(clients[0]->readLine(), QByteArray("1\n"));
    for (int i = 2; i < RemoteServer::maxClients; ++i)
        QCOMPARE(clients[i]->state(), QAbstractSocket::ConnectedState);
}

void TestRemoteServer::idleClientsAreClosed()
{
    FakeMeter meter;
    meter.holdOperations = true;
    RemoteServer server(&meter);
    QCOMPARE(server.idleLimit(), 60 * 1000);
    server.setIdleLimit(1000);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // One waits for a reading, one for its zero, both asked first; one only talks.
    std::unique_ptr<QTcpSocket> reading = connectTo(server);
    std::unique_ptr<QTcpSocket> zeroing = connectTo(server);
    std::unique_ptr<QTcpSocket> talker = connectTo(server);
    reading->write("READ?\n");
    zeroing->write("CAL:ZERO:AUTO ONCE;*OPC?\n");
    QVERIFY(QTest::qWaitFor(
        [&] { return meter.heldReadings.size() == 1 && meter.held.size() == 1; }, waitMs));
    QCOMPARE(ask(*talker, "*IDN?\n"), QByteArray("OMX,OMX731 RF Power Meter,SN-1,FW 2.0\n"));

    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("remote 127\\.0\\.0\\.1:%1: "
                                                           "closed after [0-9.]+ s idle$")
                                                .arg(talker->localPort())));
    QVERIFY(closedByServer(*talker));
    // The waiting ones, quiet as long, are served yet: their replies come.
    meter.answerReadings(FakeMeter::reading(-10.0));
    meter.finishHeld();
    QVERIFY(
        QTest::qWaitFor([&] { return reading->canReadLine() && zeroing->canReadLine(); }, waitMs));
    QCOMPARE(reading->readLine(), QByteArray("-10\n"));
    QCOMPARE(zeroing->readLine(), QByteArray("1\n"));
    // Idle from their replies on.
    QVERIFY(closedByServer(*reading));
    QVERIFY(closedByServer(*zeroing));
    QCOMPARE(server.clientCount(), 0);
}

void TestRemoteServer::disconnectReleasesTheLock()
{
    FakeMeter meter;
    RemoteServer server(&meter);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    std::unique_ptr<QTcpSocket> holder = connectTo(server);
    std::unique_ptr<QTcpSocket> other = connectTo(server);
    QCOMPARE(ask(*holder, "SYST:LOCK:REQ?\n"), QByteArray("1\n"));
    QCOMPARE(ask(*other, "SYST:LOCK:REQ?\n"), QByteArray("0\n"));
    const QByteArray owner = ask(*other, "SYST:LOCK:OWN?\n");
    QCOMPARE(owner, QStringLiteral("\"127.0.0.1:%1\"\n").arg(holder->localPort()).toLatin1());
    holder->abort();
    QVERIFY(QTest::qWaitFor([&] { return !server.lock()->isHeld(); }, waitMs));
    QCOMPARE(ask(*other, "SYST:LOCK:REQ?\n"), QByteArray("1\n"));
    // Served no more: the client goes with its lock.
    server.close();
    QVERIFY(QTest::qWaitFor([&] { return other->state() == QAbstractSocket::UnconnectedState; },
                            waitMs));
    QVERIFY(!server.lock()->isHeld());
    QCOMPARE(server.clientCount(), 0);
}

void TestRemoteServer::servesIPv6()
{
    FakeMeter meter;
    RemoteServer server(&meter);
    if (!server.listen(QHostAddress::LocalHostIPv6, 0))
        QSKIP("no IPv6 loopback here");
    std::unique_ptr<QTcpSocket> client = connectTo(server, QHostAddress::LocalHostIPv6);
    QVERIFY(client->waitForConnected(waitMs));
    // Its address written as one, the port after the brackets.
    QCOMPARE(ask(*client, "SYST:LOCK:REQ?;SYST:LOCK:OWN?\n"),
             QStringLiteral("1;\"[::1]:%1\"\n").arg(client->localPort()).toLatin1());
}

void TestRemoteServer::refusesPeersNotAllowed()
{
    FakeMeter meter;
    RemoteServer server(&meter);
    server.setAllowList(*PeerAllowList::parse({QStringLiteral("127.0.0.1/32")}));
    // Listening on 127.0.0.1: a client bound to 127.0.0.2 reaches it all the same.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // Every place taken by allowed clients, all of them idle.
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < RemoteServer::maxClients; ++i) {
        clients.push_back(connectTo(server));
        QCOMPARE(ask(*clients.back(), "*STB?\n"), QByteArray("0\n"));
    }

    // Another loopback address, not on the list: closed at once, with nothing answered and no
    // idle client made to go for it.
    QTcpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("^remote 127\\.0\\.0\\.2:[0-9]+ "
                                                           "refused: not in --scpi-allow$")));
    stranger.connectToHost(QHostAddress::LocalHost, server.servingPort());
    QVERIFY(stranger.waitForConnected(waitMs));
    stranger.write("*IDN?\n");
    QVERIFY(closedByServer(stranger));
    QVERIFY(stranger.readAll().isEmpty());
    QCOMPARE(server.clientCount(), RemoteServer::maxClients);
    QCOMPARE(ask(*clients.front(), "*IDN?\n"),
             QByteArray("OMX,OMX731 RF Power Meter,SN-1,FW 2.0\n"));

    // Changing the list does not close those connected, and the empty list lets anyone in.
    server.setAllowList(PeerAllowList());
    clients.front()->abort();
    QVERIFY(QTest::qWaitFor([&] { return server.clientCount() == RemoteServer::maxClients - 1; },
                            waitMs));
    QTcpSocket later;
    QVERIFY(later.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
    later.connectToHost(QHostAddress::LocalHost, server.servingPort());
    QCOMPARE(ask(later, "*IDN?\n"), QByteArray("OMX,OMX731 RF Power Meter,SN-1,FW 2.0\n"));
}

QTEST_GUILESS_MAIN(TestRemoteServer)
#include "tst_remoteserver.moc"
