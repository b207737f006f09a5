/*
 * Listens for remote clients and decides who is served. An accepted descriptor is checked against
 * the allow list, then gets a free place, the place of the client idle longest, or a refusal.
 * Served clients share one meter and one lock, and leave through drop() when they disconnect, idle
 * too long or the server closes. One timer, set to the earliest due time, enforces the idle limit.
 */
#include "remoteserver.h"

#include "remoteclient.h"
#include "remoteconnection.h"
#include "remotelock.h"
#include "socketpeer.h"

#include <QDebug>
#include <QTcpServer>

#include <functional>

#include <unistd.h>

// The listening socket: each accepted descriptor handed over as it is, not as a QTcpSocket.
class ScpiListener : public QTcpServer
{
public:
    ScpiListener(std::function<void(qintptr)> take, QObject *parent)
        : QTcpServer(parent)
        , take(std::move(take))
    { }

protected:
    void incomingConnection(qintptr descriptor) override { take(descriptor); }

private:
    std::function<void(qintptr)> take;
};

namespace {

QString seconds(qint64 milliseconds)
{
    return QString::number(double(milliseconds) / 1000.0, 'f', 1);
}

} // namespace

RemoteServer::RemoteServer(RemoteMeter *meter, QObject *parent)
    : QObject(parent)
    , meter(meter)
    , remoteLock(new RemoteLock(this))
    , server(new ScpiListener([this](qintptr descriptor) { accept(descriptor); }, this))
{
    idleTimer.setSingleShot(true);
    connect(&idleTimer, &QTimer::timeout, this, &RemoteServer::closeIdle);
}

RemoteServer::~RemoteServer()
{
    // drop() leaves deletion to the event loop, so the clients are still children here and are
    // deleted directly just below.
    close();
    // The clients go before the lock: each session releases what it holds on its way.
    qDeleteAll(findChildren<RemoteClient *>(QString(), Qt::FindDirectChildrenOnly));
}

bool RemoteServer::listen(const QHostAddress &address, quint16 port)
{
    return server->listen(address, port);
}

void RemoteServer::close()
{
    server->close();
    // Served no more: the clients go too, each releasing what it held.
    while (!clients.isEmpty())
        drop(clients.last());
}

bool RemoteServer::isListening() const
{
    return server->isListening();
}

quint16 RemoteServer::servingPort() const
{
    return server->serverPort();
}

QString RemoteServer::errorString() const
{
    return server->errorString();
}

void RemoteServer::setIdleLimit(int milliseconds)
{
    // Zero or less means no limit; a new limit is applied to the connected clients at once.
    idleLimitMs = std::max(0, milliseconds);
    closeIdle();
}

void RemoteServer::accept(qintptr descriptor)
{
    // Before it takes a place or makes an idle client go, and before a byte of it is read.
    const SocketPeer peer = SocketPeer::of(descriptor);
    if (!allowList.allows(peer.address)) {
        qInfo().noquote()
            << QStringLiteral("remote %1 refused: not in --scpi-allow").arg(peer.text());
        ::close(int(descriptor));
        return;
    }
    if (clients.size() < maxClients) {
        serve(descriptor);
        return;
    }
    RemoteClient *idle = idlest();
    // Everyone is waiting for the meter, and a client owed a reply is not put out for a newcomer.
    if (!idle) {
        refuse(descriptor);
        return;
    }
    // Its place for the newcomer: the one that has waited longest for nothing.
    qInfo().noquote() << QStringLiteral("remote %1: closed after %2 s idle, for a new client")
                             .arg(idle->peer(), seconds(RemoteClient::now() - idle->activeAt()));
    // Dropped before the newcomer is served, so that the list stays within maxClients.
    drop(idle);
    serve(descriptor);
}

void RemoteServer::refuse(qintptr descriptor)
{
    auto *link = new RemoteConnection(descriptor, this);
    qInfo().noquote() << QStringLiteral("remote %1: refused, %2 clients are connected")
                             .arg(link->peer())
                             .arg(clients.size());
    // This connection is not in clients, so it has to delete itself once its message is out or
    // sending has failed.
    connect(link, &RemoteConnection::closed, link, &QObject::deleteLater);
    link->write(QStringLiteral("-200,\"Execution error;too many clients: %1 are connected\"\n")
                    .arg(clients.size())
                    .toLatin1());
    link->closeWhenWritten();
}

void RemoteServer::serve(qintptr descriptor)
{
    // RemoteLock takes holder 0 as free, so no client may be given id 0.
    auto *client = new RemoteClient(descriptor, meter, remoteLock, ++lastId, this);
    clients << client;
    qInfo().noquote() << QStringLiteral("remote %1: connected (%2 clients)")
                             .arg(client->peer())
                             .arg(clients.size());
    emit clientCountChanged(clients.size());
    connect(client, &RemoteClient::ended, this, [this, client] { drop(client); });
    // A running timer can stay as it is: it is due no later than this client, whose idle time has
    // just begun. It is off when everybody was waiting for the meter, and then has to be set.
    connect(client, &RemoteClient::settled, this, [this] {
        if (!idleTimer.isActive())
            closeIdle();
    });
    if (!idleTimer.isActive())
        closeIdle();
}

RemoteClient *RemoteServer::idlest() const
{
    RemoteClient *found = nullptr;
    for (RemoteClient *client : clients) {
        if (!client->awaitingMeter() && (!found || client->activeAt() < found->activeAt()))
            found = client;
    }
    return found;
}

void RemoteServer::drop(RemoteClient *client)
{
    // The abort() below makes the connection report its end later, which can lead back here for
    // the same client; the second call finds it gone from the list and does nothing.
    if (!clients.removeOne(client))
        return;
    qInfo().noquote() << QStringLiteral("remote %1: disconnected (%2 clients)")
                             .arg(client->peer())
                             .arg(clients.size());
    client->abort();
    // Its session goes with it and releases the lock it held.
    client->deleteLater();
    emit clientCountChanged(clients.size());
}

void RemoteServer::closeIdle()
{
    idleTimer.stop();
    if (idleLimitMs <= 0)
        return;
    const qint64 now = RemoteClient::now();
    qint64 next = -1;
    // Goes over a copy, since drop() takes clients out of the list.
    for (RemoteClient *client : QVector<RemoteClient *>(clients)) {
        if (client->awaitingMeter())
            continue; // its clock starts again when the wait ends
        // With a limit of 60000 ms and last activity at 100000, due is 160000; at 145000 the timer
        // is set for 15000 ms, unless another client is due earlier.
        const qint64 due = client->activeAt() + idleLimitMs;
        if (due <= now) {
            qInfo().noquote() << QStringLiteral("remote %1: closed after %2 s idle")
                                     .arg(client->peer(), seconds(now - client->activeAt()));
            drop(client);
            continue;
        }
        next = next < 0 ? due : std::min(next, due);
    }
    // New input does not move the timer, so it may fire with nobody due and is then set again
    // here.
    if (next >= 0)
        idleTimer.start(int(next - now));
}
