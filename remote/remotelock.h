#pragma once

#include <QObject>
#include <QString>

// The one lock over the instrument's settings and procedures: held by one client at a time
// (named by its id and peer address), released by it, by its disconnect, or by the operator's
// "Local" control.
class RemoteLock : public QObject
{
    Q_OBJECT

public:
    explicit RemoteLock(QObject *parent = nullptr)
        : QObject(parent)
    { }

    // True when it was free or already held by this client.
    bool request(quint64 client, const QString &peer);
    void release(quint64 client);
    void releaseAll();
    bool isHeld() const { return holder != 0; }
    bool heldBy(quint64 client) const { return holder == client; }
    bool heldByOther(quint64 client) const { return holder != 0 && holder != client; }
    QString holderPeer() const { return peer; }

signals:
    // peer is empty once the lock is free again.
    void changed(const QString &peer);

private:
    quint64 holder = 0;
    QString peer;
};
