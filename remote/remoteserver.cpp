#include "remoteserver.h"

#include "remotelock.h"
#include "scpisession.h"

#include <QDebug>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/socket.h>
#endif

namespace {

QString peerOf(const QTcpSocket *socket)
{
    QHostAddress address = socket->peerAddress();
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
    return QStringLiteral("%1:%2").arg(address.toString()).arg(socket->peerPort());
}

// Read in pieces no longer than a line, so a session's input stays near its bound.
const qint64 readPiece = ScpiSession::lineLimit;

// What of bytes could not go to the kernel at once. With nothing of the client's still waiting
// in Qt's buffer, a reply goes straight to the socket: through that buffer every reply would
// switch the socket's write notifier on and off, and under the GLib event loop (the panel's, and
// Qt's default) each switch wakes the loop, three system calls more than the reply's own write.
QByteArray sendAtOnce(QTcpSocket *socket, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    if (socket->bytesToWrite() > 0)
        return bytes;
    const ssize_t sent = ::send(int(socket->socketDescriptor()), bytes.constData(),
                                size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0)
        return bytes.mid(int(sent));
    // A full socket buffer waits in Qt's; any other failure Qt meets and reports its own way.
    return bytes;
#else
    Q_UNUSED(socket)
    return bytes;
#endif
}

} // namespace

RemoteServer::RemoteServer(RemoteMeter *meter, QObject *parent)
    : QObject(parent)
    , meter(meter)
    , remoteLock(new RemoteLock(this))
    , server(new QTcpServer(this))
{
    // Connections beyond the limit are still taken, to be told why they are closed.
    server->setMaxPendingConnections(maxClients + 8);
    connect(server, &QTcpServer::newConnection, this, &RemoteServer::accept);
}

RemoteServer::~RemoteServer()
{
    close();
    // The sessions go first: each releases the lock it holds on its way.
    qDeleteAll(findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly));
}

bool RemoteServer::listen(const QHostAddress &address, quint16 port)
{
    return server->listen(address, port);
}

void RemoteServer::close()
{
    server->close();
    // Served no more: the clients go too, each releasing what it held.
    for (QTcpSocket *socket : findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly))
        socket->abort();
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

void RemoteServer::accept()
{
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        if (clients >= maxClients)
            refuse(socket);
        else
            serve(socket);
    }
}

void RemoteServer::refuse(QTcpSocket *socket)
{
    qInfo().noquote() << QStringLiteral("remote %1: refused, %2 clients are connected")
                             .arg(peerOf(socket))
                             .arg(clients);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(QStringLiteral("-200,\"Execution error;too many clients: %1 are connected\"\n")
                      .arg(clients)
                      .toLatin1());
    socket->disconnectFromHost();
}

void RemoteServer::serve(QTcpSocket *socket)
{
    const QString peer = peerOf(socket);
    ++clients;
    qInfo().noquote() << QStringLiteral("remote %1: connected (%2 clients)").arg(peer).arg(clients);
    emit clientCountChanged(clients);

    socket->setParent(this);
    socket->setReadBufferSize(2 * readPiece);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto *session = new ScpiSession(meter, remoteLock, ++lastId, peer, socket);

    const auto readMore = [socket, session] {
        while (session->wantsInput() && socket->bytesAvailable() > 0)
            // No more than is there: a read of readPiece would take a block of that size for
            // every request, and what is there in one block is handed over without a copy.
            session->receive(socket->read(std::min(readPiece, socket->bytesAvailable())));
    };
    connect(socket, &QTcpSocket::readyRead, session, readMore);
    connect(session, &ScpiSession::readyForInput, socket, readMore, Qt::QueuedConnection);
    connect(session, &ScpiSession::output, socket, [socket, session](const QByteArray &bytes) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        const QByteArray rest = sendAtOnce(socket, bytes);
        if (rest.isEmpty())
            return;
        socket->write(rest);
        // Out now rather than on the next turn of the event loop: a reply's latency is the
        // client's whole round trip.
        socket->flush();
        if (socket->bytesToWrite() > outputLimit)
            session->setOutputBlocked(true);
    });
    connect(socket, &QTcpSocket::bytesWritten, session, [socket, session] {
        if (socket->bytesToWrite() <= outputLimit / 2)
            session->setOutputBlocked(false);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, peer] {
        --clients;
        qInfo().noquote()
            << QStringLiteral("remote %1: disconnected (%2 clients)").arg(peer).arg(clients);
        emit clientCountChanged(clients);
        // The session goes with its socket and releases the lock it held.
        socket->deleteLater();
    });
}
