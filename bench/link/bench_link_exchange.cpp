// One measurement exchange of the link (send "GET?", take the reply line when the port brings
// it, parse it, emit updatePower) against the simulated instrument on a pseudo-terminal,
// repeated many times. The thread's processor time includes the event loop's share.
//
// Prints the wall-clock time of one exchange and the CPU time the link spends in it (median and
// 95th percentile) beside the time the request and reply bytes would need on a real line at
// 115200 baud. A pseudo-terminal has no baud rate, so the wall-clock figure is the link plus the
// simulator and the kernel, without the line itself.
//
// Usage: bench_link_exchange [repeats]   (default 2000)

#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int baudRate = 115200;
constexpr int bitsPerByte = 10; // start bit, 8 data bits, stop bit

// The link logs every exchange at debug level; the panel sends that to its log file. Kept out
// of the figures here, which are about the link itself.
void dropDebugMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = std::size_t(fraction * double(values.size() - 1) + 0.5);
    return values[index];
}

// Length of the simulator's measurement reply, newline included, asked once over a plain port.
int replyLength(const QString &devicePath)
{
    QSerialPort port(devicePath);
    if (!port.open(QIODevice::ReadWrite))
        return -1;
    port.write("GET?\n");
    port.waitForBytesWritten(1000);
    QByteArray reply;
    while (!reply.contains('\n') && port.waitForReadyRead(1000))
        reply += port.readAll();
    return reply.contains('\n') ? reply.indexOf('\n') + 1 : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? qMax(10, QString::fromLocal8Bit(argv[1]).toInt()) : 2000;
    QTextStream out(stdout);

    SimulatedInstrument sim;
    if (!sim.start()) {
        std::fprintf(stderr, "bench_link_exchange: the simulated instrument does not start\n");
        return 1;
    }
    const int requestBytes = int(sizeof("GET?\n") - 1);
    const int replyBytes = replyLength(sim.devicePath());
    if (replyBytes < 0) {
        std::fprintf(stderr, "bench_link_exchange: the simulated instrument does not answer\n");
        return 1;
    }

    qInstallMessageHandler(dropDebugMessages);
    SerialLogic link;
    if (!link.openPort(sim.devicePath(), baudRate))
        return 1;
    int readings = 0;
    QObject::connect(&link, &SerialLogic::updatePower, [&](double dialValue, const QString &) {
        if (dialValue != 100.0)
            ++readings;
    });

    // One exchange: the request goes out, the event loop runs until its reply has been taken.
    QEventLoop loop;
    const auto exchange = [&] {
        link.readMesureData([&](const LinkResult &) { loop.quit(); });
        loop.exec();
    };
    for (int i = 0; i < 50; ++i) // warm-up: first allocations, page faults, scheduler
        exchange();
    readings = 0;

    std::vector<double> wallMs;
    std::vector<double> cpuMs;
    wallMs.reserve(std::size_t(repeats));
    cpuMs.reserve(std::size_t(repeats));
    QElapsedTimer wall;
    for (int i = 0; i < repeats; ++i) {
        const double cpuBefore = threadCpuMs();
        wall.start();
        exchange();
        wallMs.push_back(double(wall.nsecsElapsed()) / 1e6);
        cpuMs.push_back(threadCpuMs() - cpuBefore);
    }
    if (readings != repeats) {
        std::fprintf(stderr, "bench_link_exchange: only %d of %d exchanges gave a reading\n",
                     readings, repeats);
        return 1;
    }

    const int wireBytes = requestBytes + replyBytes;
    const double wireMs = double(wireBytes * bitsPerByte) * 1000.0 / baudRate;
    out << "bench_link_exchange: " << repeats << " measurement exchanges against omx731-sim on "
        << sim.devicePath() << "\n";
    out << QStringLiteral("  on the wire at %1 baud: request %2 + reply %3 = %4 bytes, %5 ms\n")
               .arg(baudRate)
               .arg(requestBytes)
               .arg(replyBytes)
               .arg(wireBytes)
               .arg(wireMs, 0, 'f', 3);
    out << QStringLiteral("  exchange, wall clock:   median %1 ms, p95 %2 ms\n")
               .arg(percentile(wallMs, 0.5), 0, 'f', 3)
               .arg(percentile(wallMs, 0.95), 0, 'f', 3);
    out << QStringLiteral("  exchange, link CPU:     median %1 ms, p95 %2 ms\n")
               .arg(percentile(cpuMs, 0.5), 0, 'f', 3)
               .arg(percentile(cpuMs, 0.95), 0, 'f', 3);
    return 0;
}
