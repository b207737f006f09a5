// omx731-logger against the simulated instrument (both processes of their own), polling at two
// readings a second, one record row a second, its metrics fetched once a second as a Prometheus
// scrape does. Prints the logger's CPU time over the wall time, in per cent of one core (goal:
// at most 0.3 %), and its resident memory after a warm-up and at the end of the run.
//
// OMX_BENCH_SECONDS sets the length of the run (default 120 s; the first 10 s are warm-up).
#include "../procstat.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

// Seconds at the start of the run that are left out of the CPU figure. The memory reading taken
// when they end is the base for the growth printed at the end.
const int warmUpSeconds = 10;

// Reads the resident set in kB from the process's /proc status text. The result is -1 when that
// file cannot be opened, and 0 when it has no VmRSS line, since an empty capture converts to 0.
long residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    return rss.match(QString::fromLatin1(status.readAll())).captured(1).toLong();
}

// One scrape: GET /metrics, the whole answer read; its size in bytes.
int scrape(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(2000))
        return -1;
    // Connection: close asks the server to hang up after its answer. The read loop below ends on
    // that disconnect; on a connection kept open it would sit out its 2 s timeout and upset the
    // one-second rhythm.
    socket.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(2000))
        answer += socket.readAll();
    return answer.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // An unset, non-numeric or non-positive variable gives 120 s. The lower bound of 20 s leaves
    // at least ten measured seconds after the warm-up: a setting of 5 runs for 20.
    const int seconds = qMax(warmUpSeconds + 10,
                             qEnvironmentVariableIntValue("OMX_BENCH_SECONDS") > 0
                                 ? qEnvironmentVariableIntValue("OMX_BENCH_SECONDS")
                                 : 120);
    // Declared before both processes, so it is destroyed after them and the directory outlives its
    // users on every return path.
    QTemporaryDir scratch;

    QProcess sim;
    sim.start(QStringLiteral(OMX_SIM_PATH), QStringList());
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "bench_logger: the simulated instrument does not start\n");
        return 1;
    }
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();

    QProcess logger;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STATE_DIRECTORY"), scratch.path());
    logger.setProcessEnvironment(env);
    logger.setStandardErrorFile(QDir(scratch.path()).filePath(QStringLiteral("stderr.txt")));
    logger.start(QStringLiteral(OMX_LOGGER_PATH),
                 {QStringLiteral("--device"), device, QStringLiteral("--record"),
                  QDir(scratch.path()).filePath(QStringLiteral("records")),
                  QStringLiteral("--every"), QStringLiteral("1"), QStringLiteral("--metrics"),
                  QStringLiteral("0")});
    if (!logger.waitForStarted(5000)) {
        std::fprintf(stderr, "bench_logger: the logger does not start\n");
        return 1;
    }
    int port = 0;
    // Up to 100 tries, 100 ms apart, so about 10 s. Each try reads the file from its start;
    // without a match the capture is empty, port stays 0 and the loop goes on.
    for (int i = 0; i < 100 && port == 0; ++i) {
        QThread::msleep(100);
        QFile err(QDir(scratch.path()).filePath(QStringLiteral("stderr.txt")));
        if (err.open(QIODevice::ReadOnly)) {
            // The logger is started with metrics port 0, so the real port is learnt from its
            // message. The slash after the digits keeps a half-written number from matching.
            static const QRegularExpression served(
                QStringLiteral("metrics on http://[0-9.]+:(\\d+)/"));
            port = served.match(QString::fromLocal8Bit(err.readAll())).captured(1).toInt();
        }
    }
    if (port == 0) {
        std::fprintf(stderr, "bench_logger: the logger serves no metrics\n");
        return 1;
    }
    const qint64 pid = logger.processId();

    std::printf("bench_logger: %d s (%d s warm-up), polling, a row and a scrape each second\n",
                seconds, warmUpSeconds);
    QElapsedTimer wall;
    wall.start();
    double cpuStart = 0;
    qint64 wallStartMs = 0;
    long warmKb = 0;
    long peakKb = 0;
    int scrapeBytes = 0;
    // Deadlines count from the start of the run, not from the previous pass, so a slow scrape does
    // not push the later ones back.
    for (int second = 1; second <= seconds; ++second) {
        scrapeBytes = scrape(port);
        while (wall.elapsed() < second * 1000LL)
            QThread::msleep(10);
        const long kb = residentKb(pid);
        peakKb = qMax(peakKb, kb);
        // CPU and wall time get their base at the same moment. A 120 s run is thus measured over
        // about 110 s, where 0.33 s of CPU time makes 0.3 %.
        if (second == warmUpSeconds) {
            cpuStart = cpuSecondsOf(pid);
            wallStartMs = wall.elapsed();
            warmKb = kb;
        }
        if (second % 30 == 0)
            std::printf("  %4d s: resident %ld kB\n", second, kb);
    }
    const double cpu = cpuSecondsOf(pid) - cpuStart;
    const double wallSeconds = (wall.elapsed() - wallStartMs) / 1000.0;
    const long endKb = residentKb(pid);

    std::printf("logger CPU: %.3f s in %.1f s = %.3f %% of one core (goal: at most 0.3 %%)\n", cpu,
                wallSeconds, 100.0 * cpu / wallSeconds);
    std::printf("logger resident memory: %ld kB after the warm-up, %ld kB at the end, peak %ld kB "
                "(growth %ld kB)\n",
                warmKb, endKb, peakKb, endKb - warmKb);
    std::printf("last scrape: %d bytes\n", scrapeBytes);

    // The logger stops first, while the simulated device it polls still exists.
    logger.terminate();
    logger.waitForFinished(5000);
    sim.terminate();
    sim.waitForFinished(5000);
    return 0;
}
