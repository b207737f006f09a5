#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

class QTcpServer;
class QTcpSocket;
class QTimer;

// The figures a scrape is answered with, replaced by the owner's thread and read by the server's.
class MetricsBody
{
public:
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
};

// A small event-driven HTTP server for GET /metrics, meant to live in a thread of its own: one
// event loop holds every connection, so clients that connect and send nothing, or send slowly,
// cost a socket each and hold up no one. Each connection gets one answer and is closed; one that
// has not sent its head within headTimeoutMs, or not taken its answer within the same time
// again, is cut; beyond clientLimit connections the oldest one not yet answered is cut.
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
