#pragma once

#include "peerallowlist.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

class PortmapperRegistration;
class QTcpServer;
class QTcpSocket;
class RemoteLock;
class RemoteMeter;
class RpcChannel;
class Vxi11Link;
struct RpcCall;

// SCPI over VXI-11, beside the raw socket and over the same command set: the core channel
// (DEVICE_CORE, entered with the portmapper) and the abort channel, each a TCP port, served
// from the thread that owns the sessions without ever waiting there. Each create_link makes a
// link with a ScpiSession of its own; destroy_link or the end of its connection ends it. A call
// that waits (a read before its reply, a lock held by another) is replied to when it ends or
// its time-out passes, while every other connection goes on being served. device_lock and
// device_unlock are the SCPI lock, shared with the raw socket's clients. With an allow list, a
// peer outside it is closed at connect on either channel, before anything of it is read.
class Vxi11Server : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxLinks = 16;
    // What a link takes in one device_write.
    static constexpr quint32 maxReceiveSize = 64 * 1024;

    // lock is the raw server's, so that one lock holds over both.
    Vxi11Server(RemoteMeter *meter, RemoteLock *lock, QObject *parent = nullptr);
    ~Vxi11Server() override;

    // The core channel on corePort (0: the system chooses), the abort channel on a port the
    // system chooses; then entered with the portmapper (registered() tells how that went).
    bool listen(const QHostAddress &address, quint16 corePort = 0);
    // Out of the portmapper, every link ended, nothing listened on.
    void close();
    bool isListening() const;
    QHostAddress serverAddress() const;
    quint16 corePort() const;
    quint16 abortPort() const;
    QString errorString() const;
    int linkCount() const { return int(links.size()); }
    // Who may connect from now on; the empty list (the default) lets anyone. Connections made
    // already stay.
    void setAllowList(const PeerAllowList &list) { allowList = list; }

signals:
    void linkCountChanged(int count);
    // Whether the portmapper took the entry; without it clients must be given the port.
    void registered(bool ok);

private:
    void acceptCore();
    // False, with the socket closed and deleted, for a peer not on the allow list.
    bool admit(QTcpSocket *socket) const;
    void acceptAbort();
    void serveCore(RpcChannel *channel, const RpcCall &call);
    void serveAbort(RpcChannel *channel, const RpcCall &call);
    void channelClosed(RpcChannel *channel);
    Vxi11Link *link(qint32 lid) const;
    void endLink(Vxi11Link *link);

    // The procedures of the core channel.
    void createLink(RpcChannel *channel, const RpcCall &call);
    void write(RpcChannel *channel, const RpcCall &call);
    void read(RpcChannel *channel, const RpcCall &call);
    void readStatusByte(RpcChannel *channel, const RpcCall &call);
    void clear(RpcChannel *channel, const RpcCall &call);
    void lockLink(RpcChannel *channel, const RpcCall &call);
    void unlockLink(RpcChannel *channel, const RpcCall &call);
    void destroyLink(RpcChannel *channel, const RpcCall &call);
    void generic(RpcChannel *channel, const RpcCall &call, qint32 error);
    void plain(RpcChannel *channel, const RpcCall &call, qint32 error);

    RemoteMeter *meter;
    RemoteLock *remoteLock;
    QTcpServer *core;
    QTcpServer *abortServer;
    PortmapperRegistration *portmapper;
    QHash<qint32, Vxi11Link *> links;
    QHash<Vxi11Link *, RpcChannel *> channelOf;
    qint32 lastLid = 0;
    PeerAllowList allowList;
};
