#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QTimer;

// A page served beside /metrics (GET and HEAD), rendered in the server's thread at each request
// for the address the client reached (localHost, an IPv6 one in brackets), so that a page naming
// the instrument's addresses names one the client can use. render runs in the server's thread.
struct MetricsPage
{
    QByteArray contentType;
    std::function<QByteArray(const QString &localHost)> render;
};

// The figures a scrape is answered with, replaced by the owner's thread and read by the server's;
// and the pages served beside them, set by the owner at any time.
class MetricsBody
{
public:
    void setPage(const QByteArray &path, MetricsPage page)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        pages.insert(path, std::move(page));
    }
    std::optional<MetricsPage> page(const QByteArray &path) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto it = pages.constFind(path);
        if (it == pages.constEnd())
            return std::nullopt;
        return it.value();
    }
    void replace(const QByteArray &text)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        body = text;
    }
    QByteArray current() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return body;
    }

private:
    mutable std::mutex mutex;
    QByteArray body;
    QHash<QByteArray, MetricsPage> pages;
};

// A small event-driven HTTP server for GET /metrics and the pages beside it, meant to live in a
// thread of its own: one event loop holds every connection, so clients that connect and send
// nothing, or send slowly, cost a socket each and hold up no one. Each connection gets one answer
// and is closed; one that has not sent its head within headTimeoutMs, or not taken its answer
// within the same time again, is cut; beyond clientLimit connections the oldest one not yet
// answered is cut.
class MetricsServer : public QObject
{
    Q_OBJECT

public:
    explicit MetricsServer(std::shared_ptr<const MetricsBody> body, QObject *parent = nullptr);
    ~MetricsServer() override;

    // In the server's thread. False, with the reason in errorString(), when it cannot listen.
    bool listen(const QString &host, int port);
    // In the server's thread: stops listening and cuts every connection.
    void shutdown();
    int port() const { return listeningPort; }
    QString errorString() const { return error; }

    static constexpr int headTimeoutMs = 5000;
    static constexpr int clientLimit = 512;

private slots:
    void acceptClients();
    void readClient();
    void clientGone();
    void cutLateClients();

private:
    struct Client
    {
        QByteArray received;
        qint64 deadlineMs = 0;
        bool answered = false;
    };

    // The answer to a request the metrics rules found no page for: one of the pages set beside
    // them, or the metrics rules' own.
    QByteArray pageResponse(QTcpSocket *socket, const QByteArray &head);
    void cut(QTcpSocket *socket);
    void cutOldestUnanswered();

    std::shared_ptr<const MetricsBody> body;
    QTcpServer *server = nullptr;
    QTimer *sweep = nullptr;
    QElapsedTimer clock;
    QHash<QTcpSocket *, Client> clients;
    int listeningPort = 0;
    QString error;
};
