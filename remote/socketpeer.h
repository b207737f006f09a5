#pragma once

#include <QHostAddress>
#include <QString>

// The other end of a connected socket, IPv4 in IPv6 taken as IPv4.
struct SocketPeer
{
    QHostAddress address;
    quint16 port = 0;

    SocketPeer() = default;
    SocketPeer(const QHostAddress &address, quint16 port);
    // A null address when the descriptor has no peer.
    static SocketPeer of(qintptr descriptor);

    // "ADDRESS:PORT", "[ADDRESS]:PORT" for IPv6: as the log names clients.
    QString text() const;
};
