/*
 * Answers HTTP requests from one event loop, with a table of connected sockets and their state. A
 * socket enters the table in acceptClients(), gathers its request head in readClient(), gets one
 * answer and leaves through clientGone() or cut(). Paths that the metrics rules do not know are
 * looked up among the pages in the shared body. A timer cuts clients that pass their deadline,
 * counted on a clock started in listen().
 */
#include "metricsserver.h"

#include "metricsrequest.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// The method and path of a complete, well-formed request head (MetricsRequest judged it).
std::pair<QByteArray, QByteArray> methodAndPath(const QByteArray &head)
{
    const QList<QByteArray> words = head.left(head.indexOf('\n')).trimmed().split(' ');
    QByteArray path = words.value(1);
    if (!path.startsWith('/')) {
        const int slash = path.indexOf('/', path.indexOf("//") + 2);
        path = slash < 0 ? QByteArray("/") : path.mid(slash);
    }
    const int query = path.indexOf('?');
    return {words.value(0), query < 0 ? path : path.left(query)};
}

// The address a client reached, as a host of a URL.
QString urlHost(const QHostAddress &address)
{
    bool mapped = false;
    const QHostAddress v4(address.toIPv4Address(&mapped));
    if (mapped)
        return v4.toString();
    QHostAddress plain = address;
    plain.setScopeId(QString());
    return QStringLiteral("[%1]").arg(plain.toString());
}

} // namespace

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
        // With server null again and sweep never created, a later shutdown() skips both.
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
    // keys() is a copy, which the loop needs because cut() removes entries from clients.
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
        // The deadline counts from the accept, and bytes arriving do not extend it, so sending
        // slowly gains no time.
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
    // This reference points into the hash and ends with its entry. Closing the socket below may
    // run clientGone() at once, so client must not be used after that.
    Client &client = it.value();
    if (client.answered) {
        socket->readAll(); // a body, or more: nobody reads it
        return;
    }
    // Reads up to one byte beyond headLimit, enough for judge() to see that a head is too large:
    // with 8000 bytes held, at most 193 more are taken.
    client.received += socket->read(MetricsRequest::headLimit + 1 - client.received.size());
    const MetricsRequest::Outcome outcome = MetricsRequest::judge(client.received);
    if (outcome == MetricsRequest::Outcome::Incomplete)
        return;
    const QByteArray head = client.received;
    client.answered = true;
    client.received.clear();
    // A fresh period for the client to take its answer; cutLateClients() applies it just like the
    // first.
    client.deadlineMs = clock.elapsed() + headTimeoutMs;
    socket->write(outcome == MetricsRequest::Outcome::NotFound
                      ? pageResponse(socket, head)
                      : MetricsRequest::response(outcome, body->current()));
    // Bytes still waiting are sent before the socket closes; disconnected then leads to
    // clientGone().
    socket->disconnectFromHost();
}

QByteArray MetricsServer::pageResponse(QTcpSocket *socket, const QByteArray &head)
{
    const auto [method, path] = methodAndPath(head);
    // The page is a copy, so render() runs without the body's lock and does not hold up the
    // owner's thread. The path is checked before the method: an unknown path gives 404 whatever
    // the method, a known one with POST gives 405.
    const std::optional<MetricsPage> page = body->page(path);
    if (!page)
        return MetricsRequest::response(MetricsRequest::Outcome::NotFound, {});
    if (method != "GET" && method != "HEAD")
        return MetricsRequest::response(MetricsRequest::Outcome::MethodNotAllowed, {});
    // Rendered for HEAD too, because Content-Length must tell the size GET would send.
    const QByteArray content = page->render(urlHost(socket->localAddress()));
    QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: " + page->contentType
        + "\r\nContent-Length: " + QByteArray::number(content.size())
        + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    return method == "HEAD" ? answer : answer + content;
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
    // Comes before abort(), which emits disconnected and would otherwise call clientGone() for a
    // socket already removed.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void MetricsServer::cutOldestUnanswered()
{
    QTcpSocket *oldest = nullptr;
    qint64 oldestDeadline = 0;
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
        if (it.value().answered)
            continue;
        // Unanswered clients all got the same time from their accept, so the smallest deadline
        // belongs to the one waiting longest.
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
    // Gathered first and cut afterwards, because cut() changes the hash being walked.
    QList<QTcpSocket *> late;
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
        if (it.value().deadlineMs <= now)
            late << it.key();
    }
    for (QTcpSocket *socket : qAsConst(late))
        cut(socket);
}
