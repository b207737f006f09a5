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
#include "../procstat.h"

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
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

const int clients = 16;
const qint64 pollDelayUs = 500000;

qint64 monotonicUs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// A blocking client on 127.0.0.1: one request, one reply line.
class Client
{
public:
    explicit Client(int port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(fd); }
    bool ask(const std::string &request, std::string &reply)
    {
        if (::send(fd, request.data(), request.size(), 0) != ssize_t(request.size()))
            return false;
        reply.clear();
        for (;;) {
            const size_t end = pending.find('\n');
            if (end != std::string::npos) {
                reply = pending.substr(0, end);
                pending.erase(0, end + 1);
                return true;
            }
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            pending.append(buffer, size_t(got));
        }
    }
    bool ok = false;

private:
    int fd = -1;
    std::string pending;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// The moments the instrument's GET? replies went out (its --states file).
std::vector<qint64> readingTimes(const QString &states)
{
    std::vector<qint64> times;
    QFile file(states);
    if (!file.open(QIODevice::ReadOnly))
        return times;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.contains("\trequest=GET?\t"))
            continue;
        times.push_back(line.mid(5, line.indexOf('\t') - 5).toLongLong());
    }
    return times;
}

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
        Client client(ntohs(address.sin_port));
        std::string reply;
        const qint64 until = monotonicUs() + 1000000;
        while (client.ok && monotonicUs() < until && client.ask("*IDN?\n", reply))
            ++count;
    }
    echo.join();
    ::close(listener);
    return double(count);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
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

    QProcess logger;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STATE_DIRECTORY"), scratch.path());
    logger.setProcessEnvironment(env);
    const QString log = QDir(scratch.path()).filePath(QStringLiteral("stderr.txt"));
    logger.setStandardErrorFile(log);
    logger.start(QStringLiteral(OMX_LOGGER_PATH),
                 {QStringLiteral("--device"), device, QStringLiteral("--record"),
                  QDir(scratch.path()).filePath(QStringLiteral("records")),
                  QStringLiteral("--every"), QStringLiteral("1"), QStringLiteral("--scpi"),
                  QStringLiteral("0")});
    int port = 0;
    bool open = false;
    for (int i = 0; i < 100 && !(port && open); ++i) {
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
                Client client(port);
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
        Client client(port);
        std::string reply;
        long count = 0;
        const double cpuFrom = cpuSecondsOf(logger.processId());
        const qint64 from = monotonicUs();
        const qint64 until = from + qint64(seconds) * 1000000;
        while (client.ok && monotonicUs() < until && client.ask("*IDN?\n", reply))
            ++count;
        const double elapsed = (monotonicUs() - from) / 1e6;
        const double cpu = cpuSecondsOf(logger.processId()) - cpuFrom;
        std::printf("*IDN? from one client: %ld in %.1f s = %.0f a second (goal: at least 20000; "
                    "a bare echo thread on this machine: %.0f); the logger's processor time: "
                    "%.1f us each\n",
                    count, elapsed, count / elapsed, echoFloorPerSecond(),
                    count ? cpu * 1e6 / count : 0.0);
    }

    // 3. READ? on an idle link: asked a while after the last poll's reply.
    {
        Client client(port);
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

    logger.terminate();
    logger.waitForFinished(5000);
    sim.terminate();
    sim.waitForFinished(5000);
    return 0;
}
