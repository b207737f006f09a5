#pragma once

#include <QByteArray>
#include <QTcpSocket>
#include <QTest>

// Sends line to a remote-control server and gives its reply line, or an empty one when none
// came within waitMs; the event loop runs meanwhile, so a server in this thread answers.
inline QByteArray askLine(QTcpSocket &socket, const QByteArray &line, int waitMs)
{
    socket.write(line);
    if (!QTest::qWaitFor([&] { return socket.canReadLine(); }, waitMs))
        return QByteArray();
    return socket.readLine();
}
