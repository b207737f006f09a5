/*
 * Feeds socket bytes through the record reader into a short queue, and passes the queued calls to
 * the handler one by one. callOut marks a call not yet replied to, and dispatching marks that the
 * loop in handNext is running. A reply clears callOut, after which either that loop or a new
 * readMore takes the next call.
 */
#include "rpcchannel.h"

#include "rpcmessage.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

// Taken once at construction, because Qt forgets the peer's address when the socket disconnects.
QString peerOf(const QTcpSocket *socket)
{
    QHostAddress address = socket->peerAddress();
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
    return QStringLiteral("%1:%2").arg(address.toString()).arg(socket->peerPort());
}

const qint64 readPiece = 64 * 1024;

} // namespace

RpcChannel::RpcChannel(QTcpSocket *socket, const Handler &handler, QObject *parent)
    : QObject(parent)
    , socket(socket)
    , handler(handler)
    , peerAddress(peerOf(socket))
{
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &RpcChannel::readMore);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        emit closed();
        deleteLater();
    });
}

void RpcChannel::reply(const QByteArray &message)
{
    if (!callOut)
        return;
    callOut = false;
    if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->write(rpcRecord(message));
        socket->flush();
    }
    // A reply given from inside the handler: the loop of handNext goes on from there.
    if (!dispatching)
        readMore();
}

void RpcChannel::abort()
{
    socket->abort();
}

bool RpcChannel::fill()
{
    // The limit is checked between pieces, so one piece holding many small records can take the
    // queue past it.
    while (waiting.size() < waitingLimit && socket->bytesAvailable() > 0) {
        if (!reader.feed(socket->read(readPiece))) {
            socket->abort();
            return false;
        }
        waiting += reader.takeRecords();
    }
    return true;
}

void RpcChannel::readMore()
{
    if (fill())
        handNext();
}

void RpcChannel::handNext()
{
    if (dispatching)
        return;
    dispatching = true;
    while (!callOut && !waiting.isEmpty()) {
        const std::optional<RpcCall> call = RpcCall::parse(waiting.takeFirst());
        if (!call) {
            socket->abort();
            break;
        }
        callOut = true;
        handler(this, *call);
        // Bytes left in the socket's buffer bring no new readyRead, so the loop fetches them
        // itself.
        if (!fill())
            break;
    }
    dispatching = false;
}
