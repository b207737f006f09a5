#pragma once

#include "metermetrics.h"
#include "metricsaddress.h"

#include <QString>

#include <memory>

namespace prometheus {
class Exposer;
}

// The read-only HTTP endpoint: GET /metrics answers with the latest published figures in the
// Prometheus text format. It serves from threads of its own; publish() is called from the
// owner's thread and takes effect at the next scrape.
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
    void stop();
    bool isServing() const { return exposer != nullptr; }
    // The port listened on (the one chosen for port 0); 0 while not serving.
    int port() const;
    QString errorString() const { return error; }

    void publish(const MeterMetrics &metrics);

private:
    class Snapshot;
    std::shared_ptr<Snapshot> snapshot;
    std::unique_ptr<prometheus::Exposer> exposer;
    QString host;
    QString error;
};
