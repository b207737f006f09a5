// The VXI-11 server beside the raw socket, as both programs build them, on the simulated
// instrument, served from this process's event loop while the clients run on threads of their
// own (straight to the core port: no portmapper needed). Prints:
//  1. *IDN? requests a second from one client, each waiting for its reply, over VXI-11
//     (device_write, then device_read) and over the raw socket;
//  2. FETCh? round trips with 16 VXI-11 links asking as fast as they can: p50 and p99.
//
// OMX_BENCH_SECONDS sets the length of each run (default 10 s).
#include "../figures.h"
#include "../scpiclient.h"
#include "servedmeter.h"
#include "simulatedinstrument.h"
#include "vxi11client.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

namespace {

const int clients = 16;

// Runs work on a thread of its own while this thread's event loop serves it.
template<typename Work> auto served(Work work) -> decltype(work())
{
    auto result = std::async(std::launch::async, work);
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return result.get();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = qEnvironmentVariableIsSet("OMX_BENCH_SECONDS")
        ? qEnvironmentVariableIntValue("OMX_BENCH_SECONDS")
        : 10;
    SimulatedInstrument instrument;
    ServedMeter meter;
    if (!instrument.start() || !meter.start(instrument.devicePath())) {
        std::fprintf(stderr, "bench_vxi11: the instrument or the servers did not start\n");
        return 1;
    }
    const quint16 corePort = meter.vxi11.corePort();
    const quint16 rawPort = meter.raw.servingPort();

    // 1. *IDN? a second, one client.
    const double vxi11Rate = served([&] {
        Vxi11Client client(corePort);
        long count = 0;
        const qint64 from = monotonicUs();
        const qint64 until = from + qint64(seconds) * 1000000;
        while (client.ok() && monotonicUs() < until && !client.ask("*IDN?").isEmpty())
            ++count;
        return count / ((monotonicUs() - from) / 1e6);
    });
    const double rawRate = served([&] {
        ScpiClient client(rawPort);
        std::string reply;
        long count = 0;
        const qint64 from = monotonicUs();
        const qint64 until = from + qint64(seconds) * 1000000;
        while (client.ok && monotonicUs() < until && client.ask("*IDN?\n", reply))
            ++count;
        return count / ((monotonicUs() - from) / 1e6);
    });
    std::printf("*IDN? from one client, each waiting for its reply: VXI-11 %.0f a second, raw "
                "socket %.0f a second\n",
                vxi11Rate, rawRate);

    // 2. FETCh? from 16 VXI-11 links at once, while polling.
    std::vector<std::vector<double>> perClient(clients);
    std::atomic<bool> failed{false};
    served([&] {
        const qint64 endUs = monotonicUs() + qint64(seconds) * 1000000;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                Vxi11Client client(corePort);
                while (client.ok() && monotonicUs() < endUs) {
                    const qint64 before = monotonicUs();
                    if (client.ask("FETC?").isEmpty()) {
                        failed = true;
                        return;
                    }
                    perClient[c].push_back((monotonicUs() - before) / 1000.0);
                }
            });
        }
        for (std::thread &t : threads)
            t.join();
        return 0;
    });
    std::vector<double> all;
    for (const auto &latencies : perClient)
        all.insert(all.end(), latencies.begin(), latencies.end());
    std::printf("FETCh? from %d VXI-11 links for %d s: %zu round trips (%.0f a second)%s: p50 "
                "%.3f ms, p99 %.3f ms, max %.3f ms\n",
                clients, seconds, all.size(), all.size() / double(seconds),
                failed ? ", some clients FAILED" : "", percentile(all, 0.5), percentile(all, 0.99),
                percentile(all, 1.0));
    return failed ? 1 : 0;
}
