#pragma once

#include "rpcrecord.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTcpSocket;
struct RpcCall;

// One client's ONC RPC connection: the calls read from its records handed out one at a time, in
// order; the next only once the one before it was replied to, which may be much later (a read
// that waits for the instrument). Calls sent ahead wait; beyond a few the socket is no longer
// read. A record that is no call ends the connection.
class RpcChannel : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(RpcChannel *channel, const RpcCall &call)>;

    static constexpr int recordLimit = 1 << 20;
    static constexpr int waitingLimit = 8;

    // Takes the socket as its child.
    RpcChannel(QTcpSocket *socket, const Handler &handler, QObject *parent = nullptr);

    QString peer() const { return peerAddress; }
    // The reply to the call handed out last (a whole RPC message, without its record mark).
    void reply(const QByteArray &message);
    // Ends the connection; closed() follows.
    void abort();

signals:
    // The connection ended; the channel is deleted later.
    void closed();

private:
    // Records from the socket while there is room for them; false once it was closed.
    bool fill();
    void readMore();
    void handNext();

    QTcpSocket *socket;
    Handler handler;
    QString peerAddress;
    RpcRecordReader reader{recordLimit};
    QList<QByteArray> waiting;
    bool callOut = false;
    bool dispatching = false;
};
