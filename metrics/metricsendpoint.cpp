#include "metricsendpoint.h"

#include <prometheus/collectable.h>
#include <prometheus/exposer.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// civetweb's options: the listening address, two workers, and bounds on what one client may
// cost. Without keep-alive a worker is free again as soon as its one response is out; the
// request timeout also ends a client that sends its head slowly or never. A head beyond 8 KiB
// is refused with 400 (Debian's civetweb keeps to about 8 KiB whatever max_request_size says;
// the option states the bound meant should the library honour it).
std::vector<std::string> serverOptions(const MetricsAddress &address)
{
    return {"listening_ports",    address.text().toStdString(),
            "num_threads",        "2",
            "max_request_size",   "8192",
            "request_timeout_ms", "5000",
            "linger_timeout_ms",  "0",
            "enable_keep_alive",  "no"};
}

// One connection to the listener, closed at once.
void knock(const QString &host, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    const QByteArray text
        = (host == QLatin1String("0.0.0.0") ? QStringLiteral("127.0.0.1") : host).toLatin1();
    if (::inet_pton(AF_INET, text.constData(), &address.sin_addr) == 1)
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    ::close(fd);
}

} // namespace

class MetricsEndpoint::Snapshot : public prometheus::Collectable
{
public:
    std::vector<prometheus::MetricFamily> Collect() const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return families;
    }

    void replace(std::vector<prometheus::MetricFamily> next)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        families.swap(next);
    }

private:
    mutable std::mutex mutex;
    std::vector<prometheus::MetricFamily> families;
};

MetricsEndpoint::MetricsEndpoint()
    : snapshot(std::make_shared<Snapshot>())
{ }

MetricsEndpoint::~MetricsEndpoint()
{
    stop();
}

bool MetricsEndpoint::start(const MetricsAddress &address)
{
    stop();
    error.clear();
    // prometheus-cpp reports a port it cannot listen on by throwing; nothing else here does.
    try {
        exposer = std::make_unique<prometheus::Exposer>(serverOptions(address));
        host = address.host;
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
        if (error.isEmpty())
            error = QStringLiteral("cannot listen on %1").arg(address.text());
        return false;
    }
    exposer->RegisterCollectable(snapshot);
    return true;
}

void MetricsEndpoint::stop()
{
    if (!exposer)
        return;
    // The exposer's destructor waits for the requests in progress and for civetweb's listener,
    // which looks at its stop flag only between polls of a second or more. A connection ends
    // such a poll at once, so a program that stops is not held up for that long.
    const int listening = port();
    std::atomic<bool> done{false};
    std::thread stopper([this, &done] {
        exposer.reset();
        done = true;
    });
    while (!done) {
        knock(host, listening);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stopper.join();
}

int MetricsEndpoint::port() const
{
    if (!exposer)
        return 0;
    const std::vector<int> ports = exposer->GetListeningPorts();
    return ports.empty() ? 0 : ports.front();
}

void MetricsEndpoint::publish(const MeterMetrics &metrics)
{
    snapshot->replace(metrics.families());
}
