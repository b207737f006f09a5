#pragma once

#include "scpiclient.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

// What SCPI clients see of a program whose instrument answers late. First the poll's cadence
// with no client (GET? to GET? at the instrument, from its --states file), then *IDN? and FETC?
// from one client each at once, every request pauseMs after the last reply (a lab script's
// pace, not a flood, so that every request stands for a moment of the program's life), and the
// cadence meanwhile. Neither query needs the instrument: a server that keeps serving while an
// exchange is under way answers them at once.
struct LateRun
{
    int requests = 400; // of each query
    int pauseMs = 20;
    int quietSeconds = 8;
    int deadlineSeconds = 120; // a blocked server still ends the run
};

// The instrument's pace, for the heading.
inline QString instrumentPace(int lateMs)
{
    return lateMs > 0 ? QStringLiteral("every reply of the instrument %1 ms late").arg(lateMs)
                      : QStringLiteral("a prompt instrument");
}

// Blocks the calling thread and needs no event loop; a program serving from this process runs
// it on a thread of its own. False when a client failed.
inline bool printLateRoundTrips(int port, const QString &states, const LateRun &run = {})
{
    const qint64 quietFrom = monotonicUs();
    std::this_thread::sleep_for(std::chrono::seconds(run.quietSeconds));
    const std::vector<double> quiet = readingGaps(states, quietFrom, monotonicUs());
    const double quietMs = percentile(quiet, 0.5);
    std::printf("  poll cadence without clients: %zu intervals GET? to GET?, p50 %.1f ms, "
                "max %.1f ms\n",
                quiet.size(), quietMs, percentile(quiet, 1.0));

    const char *const queries[] = {"*IDN?", "FETC?"};
    std::vector<double> roundTrips[2];
    std::atomic<bool> failed{false};
    const qint64 from = monotonicUs();
    const qint64 until = from + qint64(run.deadlineSeconds) * 1000000;
    {
        std::vector<std::thread> clients;
        for (int q = 0; q < 2; ++q) {
            clients.emplace_back([&, q] {
                ScpiClient client(port);
                const std::string request = std::string(queries[q]) + '\n';
                std::string reply;
                while (client.ok && int(roundTrips[q].size()) < run.requests
                       && monotonicUs() < until) {
                    const qint64 before = monotonicUs();
                    if (!client.ask(request, reply) || reply.empty()) {
                        failed = true;
                        return;
                    }
                    roundTrips[q].push_back((monotonicUs() - before) / 1000.0);
                    std::this_thread::sleep_for(std::chrono::milliseconds(run.pauseMs));
                }
                if (!client.ok)
                    failed = true;
            });
        }
        for (std::thread &client : clients)
            client.join();
    }
    const qint64 to = monotonicUs();
    for (int q = 0; q < 2; ++q) {
        const std::vector<double> &ms = roundTrips[q];
        std::printf("  %s: %zu round trips in %.1f s: p50 %.3f ms, p99 %.3f ms, max %.3f ms "
                    "(goal: p99 at most 20 ms)\n",
                    queries[q], ms.size(), (to - from) / 1e6, percentile(ms, 0.5),
                    percentile(ms, 0.99), percentile(ms, 1.0));
    }
    if (failed)
        std::printf("  some requests FAILED (no reply, or the connection ended)\n");

    const std::vector<double> busy = readingGaps(states, from, to);
    const long slower = std::count_if(busy.begin(), busy.end(),
                                      [quietMs](double ms) { return ms > 1.1 * quietMs; });
    std::printf("  poll cadence meanwhile: %zu intervals, p50 %.1f ms, max %.1f ms; %ld more "
                "than 10 %% over the p50 without clients\n",
                busy.size(), percentile(busy, 0.5), percentile(busy, 1.0), slower);
    return !failed;
}
