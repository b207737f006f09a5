/*
 * Grants the lock to one nonzero client id at a time, with 0 meaning free, and announces each
 * change of holder; a repeated request by the holder succeeds silently.
 */
#include "remotelock.h"

#include <QDebug>

bool RemoteLock::request(quint64 client, const QString &clientPeer)
{
    if (holder == client)
        return true;
    if (holder != 0)
        return false;
    holder = client;
    peer = clientPeer;
    qInfo().noquote() << QStringLiteral("remote %1: holds the lock").arg(peer);
    emit changed(peer);
    return true;
}

void RemoteLock::release(quint64 client)
{
    if (holder != client || holder == 0)
        return;
    releaseAll();
}

void RemoteLock::releaseAll()
{
    if (holder == 0)
        return;
    qInfo().noquote() << QStringLiteral("remote %1: lock released").arg(peer);
    // Cleared before the signal, so directly connected slots already see a free lock.
    holder = 0;
    peer.clear();
    emit changed(QString());
}
