#pragma once

#include "metermetrics.h"
#include "metricsaddress.h"

#include <QString>

#include <memory>

class MetricsBody;
class MetricsServer;
class QThread;

// The read-only HTTP endpoint: GET (and HEAD) /metrics answers with the latest published
// figures in the Prometheus text format. It serves from a thread of its own (MetricsServer), so
// that an exchange with the instrument, which blocks the owner's thread, never delays a scrape;
// publish() is called from the owner's thread and takes effect at the next scrape.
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
    QString errorString() const { return error; }

    void publish(const MeterMetrics &metrics);

private:
    std::shared_ptr<MetricsBody> body;
    MetricsServer *server = nullptr;
    QThread *thread = nullptr;
    int listeningPort = 0;
    QString error;
};
