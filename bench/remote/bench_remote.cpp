// omx731-logger serving SCPI on loopback while it polls the simulated instrument (both
// processes of their own). Prints:
//  1. FETCh? round trips with 16 clients querying as fast as they can: p50 and p99, and the
//     poll cadence meanwhile, from the times the instrument sent its readings (the poll comes
//     500 ms after each reply: goal, none later than 10 % of that because of the clients);
//  2. *IDN? requests a second from one client, each waiting for its reply (goal: 20 000),
//     beside what a bare echo thread gets on the same machine, and the logger's processor time
//     for each (user and system, from /proc: far steadier than the rate on a shared machine);
//  3. READ? on an idle link: the round trip, and the part after the instrument's reply left
//     (goal: the instrument's exchange plus at most 2 ms).
//
// OMX_BENCH_SECONDS sets the length of each of the first two runs (default 20 s).
//
//   bench_remote --late-ms MS
//
// instead has the instrument wait MS before every reply and prints what lateinstrument.h
// measures: *IDN? and FETCh? round trips at a script's pace (goal: p99 at most 20 ms, as the
// logger must serve while an exchange is under way) and the poll cadence meanwhile.
#include "../lateinstrument.h"
#include "../procstat.h"
#include "../scpiclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int clients = 16;
const qint64 pollDelayUs = 500000;

// The floor of a blocking round trip on this machine: a bare thread that answers each request
// with the identity line at once, asked the same way for a second.
double echoFloorPerSecond()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 1) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return 0;
    std::thread echo([listener] {
        const int connection = ::accept(listener, nullptr, nullptr);
        int one = 1;
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        static const char line[] = "OMX,OMX731 RF Power Meter,SIM-000731,FW 1.0 (simulated)\n";
        char buffer[256];
        while (::recv(connection, buffer, sizeof buffer, 0) > 0)
            ::send(connection, line, sizeof line - 1, 0);
        ::close(connection);
    });
    long count = 0;
    {
        ScpiClient client(ntohs(address.sin_port));
        std::string reply;
        const qint64 until = monotonicUs() + 1000000;
        while (client.ok && monotonicUs() < until && client.ask("*IDN?\n", reply))
            ++count;
    }
    echo.join();
    ::close(listener);
    return double(count);
}

// One instruction on the simulator's standard input, in force once it is acknowledged.
bool control(QProcess &sim, const QString &instruction)
{
    sim.write(instruction.toUtf8() + '\n');
    const QByteArray ack = "ack " + instruction.toUtf8() + '\n';
    for (int i = 0; i < 50; ++i) {
        while (sim.canReadLine()) {
            if (sim.readLine() == ack)
                return true;
        }
        sim.waitForReadyRead(100);
    }
    return false;
}

// The figures with a prompt instrument: sections 1 to 3 above.
void printPromptFigures(int port, const QString &states, int seconds, qint64 loggerPid)
{
    // 1. FETCh? from 16 clients at once, while the logger polls.
    std::printf("bench_remote: %d clients asking FETCh? for %d s while polling\n", clients,
                seconds);
    std::vector<std::vector<double>> perClient(clients);
    std::atomic<bool> failed{false};
    const qint64 startUs = monotonicUs();
    const qint64 endUs = startUs + qint64(seconds) * 1000000;
    {
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                ScpiClient client(port);
                std::string reply;
                while (client.ok && monotonicUs() < endUs) {
                    const qint64 before = monotonicUs();
                    if (!client.ask("FETC?\n", reply)) {
                        failed = true;
                        return;
                    }
                    perClient[c].push_back((monotonicUs() - before) / 1000.0);
                }
            });
        }
        for (std::thread &t : threads)
            t.join();
    }
    std::vector<double> all;
    for (const auto &latencies : perClient)
        all.insert(all.end(), latencies.begin(), latencies.end());
    std::printf("  %zu round trips (%.0f a second)%s: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
                all.size(), all.size() / double(seconds), failed ? ", some clients FAILED" : "",
                percentile(all, 0.5), percentile(all, 0.99), percentile(all, 1.0));

    std::vector<double> gaps;
    const std::vector<qint64> times = readingTimes(states);
    for (size_t i = 1; i < times.size(); ++i) {
        if (times[i - 1] >= startUs && times[i] <= endUs)
            gaps.push_back((times[i] - times[i - 1]) / 1000.0);
    }
    const long late = std::count_if(gaps.begin(), gaps.end(),
                                    [](double ms) { return ms > 1.1 * pollDelayUs / 1000.0; });
    std::printf("  poll cadence meanwhile: %zu readings, reply to reply p50 %.1f ms, max %.1f ms; "
                "%ld later than 550 ms (goal: none)\n",
                gaps.size() + 1, percentile(gaps, 0.5), percentile(gaps, 1.0), late);

    // 2. *IDN? from one client, each request waiting for its reply.
    {
        ScpiClient client(port);
        std::string reply;
        long count = 0;
        const double cpuFrom = cpuSecondsOf(loggerPid);
        const qint64 from = monotonicUs();
        const qint64 until = from + qint64(seconds) * 1000000;
        while (client.ok && monotonicUs() < until && client.ask("*IDN?\n", reply))
            ++count;
        const double elapsed = (monotonicUs() - from) / 1e6;
        const double cpu = cpuSecondsOf(loggerPid) - cpuFrom;
        std::printf("*IDN? from one client: %ld in %.1f s = %.0f a second (goal: at least 20000; "
                    "a bare echo thread on this machine: %.0f); the logger's processor time: "
                    "%.1f us each\n",
                    count, elapsed, count / elapsed, echoFloorPerSecond(),
                    count ? cpu * 1e6 / count : 0.0);
    }

    // 3. READ? on an idle link: asked a while after the last poll's reply.
    {
        ScpiClient client(port);
        std::string reply;
        std::vector<double> roundTrips;
        std::vector<double> afterReply;
        std::vector<double> beforeReply;
        for (int i = 0; i < 40 && client.ok; ++i) {
            QThread::msleep(120 + 37 * (i % 7));
            const qint64 before = monotonicUs();
            if (!client.ask("READ?\n", reply))
                break;
            const qint64 after = monotonicUs();
            roundTrips.push_back((after - before) / 1000.0);
            // The instrument's reply that answered it: the first sent after the request.
            for (const qint64 sent : readingTimes(states)) {
                if (sent > before) {
                    beforeReply.push_back((sent - before) / 1000.0);
                    afterReply.push_back((after - sent) / 1000.0);
                    break;
                }
            }
        }
        std::printf("READ? on an idle link, %zu requests: round trip p50 %.3f ms, p99 %.3f ms; "
                    "request to the instrument's reply p50 %.3f ms; after the reply left p50 "
                    "%.3f ms, max %.3f ms (goal: at most 2 ms)\n",
                    roundTrips.size(), percentile(roundTrips, 0.5), percentile(roundTrips, 0.99),
                    percentile(beforeReply, 0.5), percentile(afterReply, 0.5),
                    percentile(afterReply, 1.0));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // -1: the prompt instrument's figures.
    int lateMs = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--late-ms") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) >= 0)
            lateMs = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--late-ms MS]\n", argv[0]);
            return 2;
        }
    }
    const int seconds = qEnvironmentVariableIntValue("OMX_BENCH_SECONDS") > 0
        ? qEnvironmentVariableIntValue("OMX_BENCH_SECONDS")
        : 20;
    QTemporaryDir scratch;
    const QString states = QDir(scratch.path()).filePath(QStringLiteral("states.txt"));

    QProcess sim;
    sim.start(QStringLiteral(OMX_SIM_PATH), {QStringLiteral("--states"), states});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "bench_remote: the simulated instrument does not start\n");
        return 1;
    }
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    if (lateMs > 0 && !control(sim, QStringLiteral("delay %1").arg(lateMs))) {
        std::fprintf(stderr, "bench_remote: the simulated instrument takes no delay\n");
        return 1;
    }

    QProcess logger;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STATE_DIRECTORY"), scratch.path());
    logger.setProcessEnvironment(env);
    const QString log = QDir(scratch.path()).filePath(QStringLiteral("stderr.txt"));
    logger.setStandardErrorFile(log);
    // With a late instrument, rows at the default interval: each row's read-back is exchanges
    // of its own, and the cadence measured is the poll's.
    const QString every = lateMs >= 0 ? QStringLiteral("60") : QStringLiteral("1");
    logger.start(QStringLiteral(OMX_LOGGER_PATH),
                 {QStringLiteral("--device"), device, QStringLiteral("--record"),
                  QDir(scratch.path()).filePath(QStringLiteral("records")),
                  QStringLiteral("--every"), every, QStringLiteral("--scpi"), QStringLiteral("0")});
    int port = 0;
    bool open = false;
    // The open asks its questions one by one, each answered late.
    const int tries = 100 + qMax(lateMs, 0) / 4;
    for (int i = 0; i < tries && !(port && open); ++i) {
        QThread::msleep(100);
        QFile err(log);
        if (err.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromLocal8Bit(err.readAll());
            static const QRegularExpression served(QStringLiteral("SCPI on [0-9.]+:(\\d+)"));
            port = served.match(text).captured(1).toInt();
            open = text.contains(QLatin1String("instrument open on"));
        }
    }
    if (!port || !open) {
        std::fprintf(stderr, "bench_remote: the logger serves no SCPI or opens no instrument\n");
        return 1;
    }
    QThread::msleep(1500);

    int status = 0;
    if (lateMs >= 0) {
        std::printf("bench_remote: the logger's SCPI server, %s\n",
                    qPrintable(instrumentPace(lateMs)));
        status = printLateRoundTrips(port, states) ? 0 : 1;
    } else {
        printPromptFigures(port, states, seconds, logger.processId());
    }

    logger.terminate();
    logger.waitForFinished(5000);
    sim.terminate();
    sim.waitForFinished(5000);
    return status;
}
