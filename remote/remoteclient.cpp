/*
 * Moves bytes between one connection and its SCPI session and keeps both directions bounded. Input
 * is read only while the session wants it, and the session is held back while too many reply bytes
 * are unsent. After a read, a meter wait or a drained write it checks whether the client is
 * finished and can be closed.
 */
#include "remoteclient.h"

#include "remoteconnection.h"
#include "scpisession.h"

#include <chrono>

namespace {

// Read in pieces no longer than a line, so a session's input stays near its bound.
const int readPiece = ScpiSession::lineLimit;

} // namespace

RemoteClient::RemoteClient(qintptr descriptor, RemoteMeter *meter, RemoteLock *lock, quint64 id,
                           QObject *parent)
    : QObject(parent)
    , link(new RemoteConnection(descriptor, this))
    , scpi(new ScpiSession(meter, lock, id, link->peer(), this))
    , lastActive(now())
{
    connect(link, &RemoteConnection::readyRead, this, &RemoteClient::readMore);
    // Queued, so that reading starts again only after the session has left the code that emitted
    // the signal.
    connect(scpi, &ScpiSession::readyForInput, this, &RemoteClient::readMore, Qt::QueuedConnection);
    connect(scpi, &ScpiSession::output, this, [this](const QByteArray &bytes) {
        link->write(bytes);
        if (link->bytesToWrite() > outputLimit)
            scpi->setOutputBlocked(true);
    });
    connect(link, &RemoteConnection::bytesWritten, this, [this] {
        // Two thresholds keep the session from switching at every write: it stops above 65536
        // unsent bytes and goes on at 32768 or fewer.
        if (link->bytesToWrite() <= outputLimit / 2)
            scpi->setOutputBlocked(false);
        finishIfDone();
    });
    connect(scpi, &ScpiSession::settled, this, [this] {
        lastActive = now();
        emit settled();
        finishIfDone();
    });
    connect(link, &RemoteConnection::closed, this, &RemoteClient::ended);
}

QString RemoteClient::peer() const
{
    return link->peer();
}

bool RemoteClient::awaitingMeter() const
{
    return scpi->awaitingMeter();
}

qint64 RemoteClient::now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void RemoteClient::close()
{
    link->closeWhenWritten();
}

void RemoteClient::abort()
{
    link->abort();
}

void RemoteClient::readMore()
{
    bool got = false;
    while (scpi->wantsInput()) {
        const QByteArray bytes = link->read(readPiece);
        if (bytes.isEmpty())
            break;
        got = true;
        scpi->receive(bytes);
    }
    if (got)
        lastActive = now();
    // While the session takes nothing, unread bytes would set off the read notifier again and
    // again, so it stays off until readyForInput leads back here.
    link->setReading(scpi->wantsInput());
    finishIfDone();
}

void RemoteClient::finishIfDone()
{
    // Closed once everything it sent is answered and out.
    if (link->inputEnded() && !scpi->hasWork() && link->isOpen())
        link->closeWhenWritten();
}
