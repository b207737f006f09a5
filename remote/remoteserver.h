#pragma once

#include "peerallowlist.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

class RemoteClient;
class RemoteLock;
class RemoteMeter;
class ScpiListener;

// SCPI over a raw TCP socket, as LXI instruments serve it on port 5025: each connection a
// RemoteClient with a ScpiSession of its own. At most maxClients at once: when all places are
// taken, the client idle longest is closed to make room for one more, and only when none is
// idle (each waits for a reply from the meter) is the newcomer told so in one line and closed.
// A client that has sent nothing for the idle limit, and waits for nothing, is closed. With an
// allow list, a peer outside it is closed at connect, before anything of it is read.
class RemoteServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxClients = 16;
    static constexpr int defaultIdleLimitMs = 60 * 1000;

    explicit RemoteServer(RemoteMeter *meter, QObject *parent = nullptr);
    ~RemoteServer() override;

    // False, with the reason in errorString(), when the address (IPv4 or IPv6) cannot be
    // listened on. Port 0 lets the system choose (servingPort() tells which).
    bool listen(const QHostAddress &address, quint16 port);
    // Stops listening and ends every client's connection.
    void close();
    bool isListening() const;
    quint16 servingPort() const;
    QString errorString() const;

    // How long a client may send nothing before it is closed; 0 for no limit.
    void setIdleLimit(int milliseconds);
    int idleLimit() const { return idleLimitMs; }
    // Who may connect from now on; the empty list (the default) lets anyone. Clients already
    // connected stay.
    void setAllowList(const PeerAllowList &list) { allowList = list; }
    const PeerAllowList &allowed() const { return allowList; }

    int clientCount() const { return int(clients.size()); }
    RemoteLock *lock() const { return remoteLock; }

signals:
    void clientCountChanged(int count);

private:
    void accept(qintptr descriptor);
    void refuse(qintptr descriptor);
    void serve(qintptr descriptor);
    RemoteClient *idlest() const;
    void drop(RemoteClient *client);
    void closeIdle();

    RemoteMeter *meter;
    RemoteLock *remoteLock;
    ScpiListener *server;
    QVector<RemoteClient *> clients;
    quint64 lastId = 0;
    int idleLimitMs = defaultIdleLimitMs;
    PeerAllowList allowList;
    QTimer idleTimer;
};
