#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;
class RemoteLock;
class RemoteMeter;
class ScpiSession;

// SCPI over a raw TCP socket, as LXI instruments serve it on port 5025: each connection a
// ScpiSession of its own. At most maxClients at once; one more is told so in one line and
// closed. A client that does not read its replies holds only its own commands: beyond
// outputLimit unsent bytes its session stops, and the server stops reading from it.
class RemoteServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxClients = 16;
    static constexpr qint64 outputLimit = 64 * 1024;

    explicit RemoteServer(RemoteMeter *meter, QObject *parent = nullptr);
    ~RemoteServer() override;

    // False, with the reason in errorString(), when the address cannot be listened on. Port 0
    // lets the system choose (servingPort() tells which).
    bool listen(const QHostAddress &address, quint16 port);
    // Stops listening and ends every client's connection.
    void close();
    bool isListening() const;
    quint16 servingPort() const;
    QString errorString() const;

    int clientCount() const { return clients; }
    RemoteLock *lock() const { return remoteLock; }

signals:
    void clientCountChanged(int count);

private:
    void accept();
    void refuse(QTcpSocket *socket);
    void serve(QTcpSocket *socket);

    RemoteMeter *meter;
    RemoteLock *remoteLock;
    QTcpServer *server;
    int clients = 0;
    quint64 lastId = 0;
};
