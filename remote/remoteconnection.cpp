/*
 * Reads and writes one socket without blocking, driven by two notifiers. Output goes straight to
 * the kernel, and what it does not take waits in pending for the write notifier to drain. The end
 * of input stops reading only; a fatal error, abort() or a finished close ends in shut(), which
 * closes the descriptor and announces it once.
 */
#include "remoteconnection.h"

#include <QHostAddress>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString peerOf(int descriptor)
{
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return QStringLiteral("unknown");
    QHostAddress host(reinterpret_cast<const sockaddr *>(&address));
    bool mapped = false;
    const quint32 v4 = host.toIPv4Address(&mapped);
    if (mapped)
        host = QHostAddress(v4);
    quint16 port = 0;
    if (address.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<const sockaddr_in6 *>(&address)->sin6_port);
    else if (address.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port);
    const QString text = host.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]").arg(host.toString())
        : host.toString();
    return QStringLiteral("%1:%2").arg(text).arg(port);
}

} // namespace

RemoteConnection::RemoteConnection(qintptr socket, QObject *parent)
    : QObject(parent)
    , descriptor(int(socket))
    , peerText(peerOf(int(socket)))
    , readable(new QSocketNotifier(socket, QSocketNotifier::Read, this))
    , writable(new QSocketNotifier(socket, QSocketNotifier::Write, this))
{
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    // Off until something is pending, since a socket with room counts as writable and the notifier
    // would fire without end.
    writable->setEnabled(false);
    connect(readable, &QSocketNotifier::activated, this, &RemoteConnection::readyRead);
    connect(writable, &QSocketNotifier::activated, this, &RemoteConnection::flush);
}

RemoteConnection::~RemoteConnection()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

QByteArray RemoteConnection::read(int max)
{
    if (descriptor < 0 || ended)
        return QByteArray();
    char buffer[8192];
    const ssize_t got = ::recv(descriptor, buffer, std::min<size_t>(sizeof buffer, size_t(max)), 0);
    if (got > 0)
        return QByteArray(buffer, int(got));
    // Zero bytes mean the client has ended its sending. The socket stays readable from then on, so
    // the notifier must stay off; setReading() respects this through ended.
    if (got == 0) {
        ended = true;
        readable->setEnabled(false);
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        shut();
    }
    return QByteArray();
}

void RemoteConnection::setReading(bool on)
{
    if (descriptor >= 0 && !ended)
        readable->setEnabled(on);
}

void RemoteConnection::write(const QByteArray &bytes)
{
    if (descriptor < 0)
        return;
    // New bytes queue behind the waiting ones, or replies would go out of order.
    if (!pending.isEmpty()) {
        pending += bytes;
        return;
    }
    // Straight to the kernel while nothing waits: a reply's latency is the client's round trip.
    const ssize_t sent
        = ::send(descriptor, bytes.constData(), size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        shut();
        return;
    }
    if (sent == bytes.size())
        return;
    // If 1000 of 1500 bytes went out, the last 500 are kept; after a passing error all are.
    pending = bytes.mid(sent < 0 ? 0 : int(sent));
    writable->setEnabled(true);
}

void RemoteConnection::flush()
{
    while (descriptor >= 0 && !pending.isEmpty()) {
        const ssize_t sent = ::send(descriptor, pending.constData(), size_t(pending.size()),
                                    MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return;
            shut();
            return;
        }
        pending.remove(0, int(sent));
    }
    if (descriptor < 0)
        return;
    writable->setEnabled(false);
    if (closing) {
        shut();
        return;
    }
    emit bytesWritten();
}

void RemoteConnection::closeWhenWritten()
{
    closing = true;
    if (pending.isEmpty())
        shut();
}

void RemoteConnection::abort()
{
    pending.clear();
    shut();
}

void RemoteConnection::shut()
{
    if (descriptor < 0)
        return;
    readable->setEnabled(false);
    writable->setEnabled(false);
    ::close(descriptor);
    // From here on read() and write() do nothing and a second shut() returns early, so neither it
    // nor the destructor closes the descriptor again.
    descriptor = -1;
    pending.clear();
    // Queued because shut() can run deep inside read() or write(), and a receiver may delete this
    // object.
    QMetaObject::invokeMethod(
        this, [this] { emit closed(); }, Qt::QueuedConnection);
}
