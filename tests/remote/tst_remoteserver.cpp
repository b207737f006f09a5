// The server on loopback sockets against a fake meter: sixteen clients served at once, one more
// told so and closed, a place freed by a disconnect taken again, and the lock of a client that
// went away released.
#include "askline.h"
#include "fakemeter.h"
#include "remotelock.h"
#include "remoteserver.h"

#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

namespace {

const int waitMs = 10000;

std::unique_ptr<QTcpSocket> connectTo(const RemoteServer &server)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, server.servingPort());
    return socket;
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
    void disconnectReleasesTheLock();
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

    std::unique_ptr<QTcpSocket> extra = connectTo(server);
    QVERIFY(QTest::qWaitFor([&] { return extra->canReadLine(); }, waitMs));
    QCOMPARE(extra->readLine(),
             QByteArray("-200,\"Execution error;too many clients: 16 are connected\"\n"));
    QVERIFY(QTest::qWaitFor([&] { return extra->state() == QAbstractSocket::UnconnectedState; },
                            waitMs));

    // A place freed is taken again.
    clients.front()->disconnectFromHost();
    QVERIFY(QTest::qWaitFor([&] { return counted == RemoteServer::maxClients - 1; }, waitMs));
    std::unique_ptr<QTcpSocket> next = connectTo(server);
    QCOMPARE(ask(*next, "*IDN?\n"), QByteArray("OMX,OMX731 RF Power Meter,SN-1,FW 2.0\n"));
    QCOMPARE(server.clientCount(), RemoteServer::maxClients);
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

QTEST_GUILESS_MAIN(TestRemoteServer)
#include "tst_remoteserver.moc"
