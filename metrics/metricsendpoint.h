#pragma once

#include "metermetrics.h"
#include "metricsaddress.h"

#include <QString>

#include <memory>

class MetricsBody;
class MetricsServer;
struct MetricsPage;
class QThread;

// The read-only HTTP endpoint: GET (and HEAD) /metrics answers with the latest published
// figures in the Prometheus text format. It serves from a thread of its own (MetricsServer), so
// that an exchange with the instrument, which blocks the owner's thread, never delays a scrape;
// publish() is called from the owner's thread and takes effect at the next scrape. Pages set
// with setPage() are served beside /metrics on the same terms, whether serving or not yet.
class MetricsEndpoint
{
public:
    MetricsEndpoint();
    ~MetricsEndpoint();
    MetricsEndpoint(const MetricsEndpoint &) = delete;
    MetricsEndpoint &operator=(const MetricsEndpoint &) = delete;

    // Starts serving on address (an endpoint already serving stops first). False, with the
    // reason in errorString(), when the address cannot be listened on.
    bool start(const MetricsAddress &address);
    // Cuts every connection and ends the thread; takes milliseconds, whatever the clients do.
    void stop();
    bool isServing() const { return server != nullptr; }
    // The port listened on (the one chosen for port 0); 0 while not serving.
    int port() const { return listeningPort; }
    // The host listened on, as given to start(); empty while not serving.
    QString host() const { return listeningHost; }
    QString errorString() const { return error; }

    void publish(const MeterMetrics &metrics);
    // Serves page on path (exactly, a query string allowed) from now on, beside /metrics.
    void setPage(const QByteArray &path, MetricsPage page);

private:
    std::shared_ptr<MetricsBody> body;
    MetricsServer *server = nullptr;
    QThread *thread = nullptr;
    int listeningPort = 0;
    QString listeningHost;
    QString error;
};
