/*
 * Answers metrics scrapes over TCP from one event loop. Each accepted socket enters the clients
 * table with a deadline; its bytes gather there until MetricsRequest::judge() reaches an outcome,
 * then the response is written and the connection closed. A timer cuts clients whose deadline has
 * passed. Whichever path removes a socket from the table also schedules its deletion, so that
 * happens once. listen() must come first, as it starts the clock behind the deadlines.
 */
#include "metricsserver.h"

#include "metricsrequest.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

MetricsServer::MetricsServer(std::shared_ptr<const MetricsBody> body, QObject *parent)
    : QObject(parent)
    , body(std::move(body))
{ }

MetricsServer::~MetricsServer() = default;

bool MetricsServer::listen(const QString &host, int port)
{
    clock.start();
    server = new QTcpServer(this);
    server->setMaxPendingConnections(clientLimit);
    connect(server, &QTcpServer::newConnection, this, &MetricsServer::acceptClients);
    if (!server->listen(QHostAddress(host), quint16(port))) {
        error = QStringLiteral("cannot listen on %1:%2: %3")
                    .arg(host)
                    .arg(port)
                    .arg(server->errorString());
        delete server;
        server = nullptr;
        return false;
    }
    listeningPort = server->serverPort();
    sweep = new QTimer(this);
    sweep->setInterval(250);
    connect(sweep, &QTimer::timeout, this, &MetricsServer::cutLateClients);
    sweep->start();
    return true;
}

void MetricsServer::shutdown()
{
    if (server)
        server->close();
    if (sweep)
        sweep->stop();
    // A copy of the keys, because cut() removes from clients during the loop.
    const QList<QTcpSocket *> sockets = clients.keys();
    for (QTcpSocket *socket : sockets)
        cut(socket);
}

void MetricsServer::acceptClients()
{
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        if (clients.size() >= clientLimit)
            cutOldestUnanswered();
        // Never more than a head's worth is held for a client.
        socket->setReadBufferSize(MetricsRequest::headLimit + 1);
        Client client;
        client.deadlineMs = clock.elapsed() + headTimeoutMs;
        clients.insert(socket, client);
        connect(socket, &QTcpSocket::readyRead, this, &MetricsServer::readClient);
        connect(socket, &QTcpSocket::disconnected, this, &MetricsServer::clientGone);
    }
}

void MetricsServer::readClient()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    const auto it = clients.find(socket);
    if (it == clients.end())
        return;
    Client &client = it.value();
    if (client.answered) {
        socket->readAll(); // a body, or more: nobody reads it
        return;
    }
    // Room for one byte past the limit lets judge() tell an oversized head from an unfinished one:
    // with 8000 bytes held, at most 193 more are read.
    client.received += socket->read(MetricsRequest::headLimit + 1 - client.received.size());
    const MetricsRequest::Outcome outcome = MetricsRequest::judge(client.received);
    if (outcome == MetricsRequest::Outcome::Incomplete)
        return;
    client.answered = true;
    client.received.clear();
    // A fresh 5000 ms, now for taking the answer; disconnectFromHost() closes only after the
    // written bytes are sent.
    client.deadlineMs = clock.elapsed() + headTimeoutMs;
    socket->write(MetricsRequest::response(outcome, body->current()));
    socket->disconnectFromHost();
}

void MetricsServer::clientGone()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (clients.remove(socket) > 0)
        socket->deleteLater();
}

void MetricsServer::cut(QTcpSocket *socket)
{
    if (clients.remove(socket) == 0)
        return;
    // abort() can emit disconnected at once; detached first, it does not re-enter this object.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// An unanswered client's deadline is its accept time plus a constant, so the smallest marks the
// longest-waiting one. If all are answered, nothing is cut.
void MetricsServer::cutOldestUnanswered()
{
    QTcpSocket *oldest = nullptr;
    qint64 oldestDeadline = 0;
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
        if (it.value().answered)
            continue;
        if (!oldest || it.value().deadlineMs < oldestDeadline) {
            oldest = it.key();
            oldestDeadline = it.value().deadlineMs;
        }
    }
    if (oldest)
        cut(oldest);
}

void MetricsServer::cutLateClients()
{
    const qint64 now = clock.elapsed();
    // Gathered first, since cut() would invalidate the iterator.
    QList<QTcpSocket *> late;
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
        if (it.value().deadlineMs <= now)
            late << it.key();
    }
    for (QTcpSocket *socket : qAsConst(late))
        cut(socket);
}
