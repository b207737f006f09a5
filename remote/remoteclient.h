#pragma once

#include <QObject>
#include <QString>

class RemoteConnection;
class RemoteLock;
class RemoteMeter;
class ScpiSession;

// One client served: the bytes between its connection and its session, within bounds both
// ways, and when it last did anything. A client that has sent all it will still gets the
// replies to all of it, and is closed after them.
class RemoteClient : public QObject
{
    Q_OBJECT

public:
    // Unsent bytes beyond which its session stops, and the server stops reading from it.
    static constexpr qint64 outputLimit = 64 * 1024;

    RemoteClient(qintptr descriptor, RemoteMeter *meter, RemoteLock *lock, quint64 id,
                 QObject *parent = nullptr);

    QString peer() const;
    ScpiSession *session() const { return scpi; }
    // A reply from the meter is still to come: not idle, however long it takes.
    bool awaitingMeter() const;
    // When it last sent anything or a wait for the meter on its behalf ended, on the steady
    // clock in milliseconds (now()).
    qint64 activeAt() const { return lastActive; }
    static qint64 now();

    // Ends the connection once what was replied is out.
    void close();
    void abort();

signals:
    // Its connection ended, by either side.
    void ended();
    // A wait for the meter ended: its idle time starts again.
    void settled();

private:
    void readMore();
    void finishIfDone();

    RemoteConnection *link;
    ScpiSession *scpi;
    qint64 lastActive;
};
