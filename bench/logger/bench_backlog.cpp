// A record folder away for a day at the logger's shortest interval, one row a second: the memory
// the waiting rows take (goal: at most 16 MB for the day's 86 400 rows), the time one row takes
// while the folder is away, and the time the whole backlog takes to be written once it is back.
// The recorder's clock is the benchmark's own, so the day passes in seconds.
#include "datarecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>

namespace {

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    return rss.match(QString::fromLatin1(status.readAll())).captured(1).toLong();
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("stick/DataRecord"));
    QDateTime now(QDate(2026, 3, 1), QTime(0, 0));
    DataRecorder recorder(nullptr, [&now] { return now; });
    recorder.setRowInterval(1);
    recorder.setTimeFormat(QLatin1String(DataRecorder::secondTime));

    RecordSample sample;
    sample.frequency = 2400.001;
    sample.frequencyUnit = QStringLiteral("MHz");
    sample.offset = -12.25;
    sample.readingCurrent = true;
    sample.power = QStringLiteral("-19.95");
    sample.convertedPower = QStringLiteral("-19.95 dBm");

    const long before = residentKb();
    const std::size_t heapBefore = mallinfo2().uordblks;
    QElapsedTimer timer;
    timer.start();
    const int rows = recorder.pendingLimit();
    for (int i = 0; i < rows; ++i) {
        recorder.record(folder, sample);
        now = now.addSecs(1);
    }
    const double perRowUs = double(timer.nsecsElapsed()) / 1000.0 / rows;
    const long after = residentKb();
    const std::size_t heapAfter = mallinfo2().uordblks;

    QDir().mkpath(folder);
    timer.restart();
    const bool written = recorder.writePending(folder);
    const qint64 writeMs = timer.elapsed();
    const qint64 bytes = QFileInfo(DataRecorder::fileName(folder, QDate(2026, 3, 1))).size();

    std::printf("rows waiting: %d (%s)\n", rows, written ? "all written" : "NOT WRITTEN");
    std::printf("memory of the waiting rows: %.1f MB (goal: at most 16 MB), %.0f bytes a row\n",
                double(after - before) / 1024.0, double(after - before) * 1024.0 / rows);
    std::printf("heap in use for them: %.1f MB, %.0f bytes a row\n",
                double(heapAfter - heapBefore) / 1048576.0, double(heapAfter - heapBefore) / rows);
    std::printf("a row while the folder is away: %.1f us\n", perRowUs);
    std::printf("the day written once the folder is back: %lld ms, %.1f MB\n", writeMs,
                double(bytes) / 1048576.0);
    return written ? 0 : 1;
}
