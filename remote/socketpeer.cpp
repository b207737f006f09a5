/*
 * Names the far end of a connected socket, from a Qt address and port or from a bare descriptor,
 * in one form that logs and address checks can share; both ways go through the constructor, which
 * turns a mapped IPv6 address into IPv4.
 */
#include "socketpeer.h"

#include <netinet/in.h>
#include <sys/socket.h>

SocketPeer::SocketPeer(const QHostAddress &address, quint16 port)
    : address(address)
    , port(port)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    // this-> is needed, since the parameter hides the member of the same name.
    if (mapped)
        this->address = QHostAddress(v4);
}

SocketPeer SocketPeer::of(qintptr descriptor)
{
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return SocketPeer();
    quint16 port = 0;
    if (address.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<const sockaddr_in6 *>(&address)->sin6_port);
    else if (address.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port);
    return SocketPeer(QHostAddress(reinterpret_cast<const sockaddr *>(&address)), port);
}

QString SocketPeer::text() const
{
    if (address.isNull())
        return QStringLiteral("unknown");
    // The brackets keep the colons of an IPv6 address apart from the one before the port.
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]").arg(address.toString())
        : address.toString();
    return QStringLiteral("%1:%2").arg(host).arg(port);
}
