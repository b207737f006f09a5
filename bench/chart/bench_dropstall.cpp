// What a large dropped file costs the window: a file of repeated sweeps whose x goes back and
// forth (ten million lines, 60 MB, by default) dropped onto the trend chart, with the window's
// progress shown as the panel shows it. Measured from the drop until the curve is painted:
// the longest gap of a 1 ms timer on the window's thread (nothing else runs there: polling,
// painting and input all wait as long), the time to the painted curve, and the resident memory
// before and at its peak.
//
// Runs on the offscreen platform; the chart is 800 x 450.
//
// Usage: bench_dropstall [lines] [sweeps] [x steps] [cpu]

#include "benchsupport.h"
#include "dropprogress.h"
#include "graphicsbase.h"
#include "mypathitem.h"
#include "pathinfo.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtCharts/QLineSeries>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int Width = 800;
constexpr int Height = 450;

// VmRSS or VmHWM of this process in MB, from /proc/self/status.
double statusMegabytes(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

// Sweeps of a beam across x 0 to steps - 1, forth and back in turn, each with its own small
// offset and noise; integers, so that ten million lines of 100 steps stay below the 64 MB a drop
// reads.
bool writeSweeps(const QString &path, qint64 lines, int sweeps, int steps)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const qint64 perSweep = std::max<qint64>(2, lines / sweeps);
    QByteArray chunk;
    chunk.reserve(1 << 20);
    unsigned noise = 12345;
    for (qint64 i = 0; i < lines; ++i) {
        const qint64 sweep = i / perSweep;
        const qint64 at = i % perSweep;
        const double u = double(at) / double(perSweep - 1);
        const int x = int(std::lround((steps - 1) * (sweep % 2 ? 1.0 - u : u)));
        const double angle = (x - (steps - 1) / 2.0) / (steps / 8.0);
        const double s = angle == 0 ? 1.0 : std::sin(angle) / angle;
        noise = noise * 1103515245u + 12345u;
        const int y = std::clamp(
            int(std::lround(90 + 10 * std::log10(s * s + 1e-4) + (noise >> 16) % 5 + sweep % 3)),
            10, 99);
        chunk += QByteArray::number(x);
        chunk += ',';
        chunk += QByteArray::number(y);
        chunk += '\n';
        if (chunk.size() > (1 << 20) - 16) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return file.error() == QFileDevice::NoError;
}

void dropFile(GraphicsBase &view, const QString &path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = view.viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &drop);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const qint64 lines = argc > 1 ? std::max<qint64>(2, atoll(argv[1])) : 10000000;
    const int sweeps = argc > 2 ? std::max(1, atoi(argv[2])) : 1000;
    const int steps = argc > 3 ? std::max(2, atoi(argv[3])) : 100;
    pinToOneCore(argc > 4 ? atoi(argv[4]) : -1);
    QApplication app(argc, argv);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sweeps.csv"));
    if (!writeSweeps(path, lines, sweeps, steps)) {
        std::printf("cannot write %s\n", qPrintable(path));
        return 1;
    }

    GraphicsBase view(0, nullptr);
    view.resize(Width, Height);
    view.resetChart({QStringLiteral("Power Meter")});
    for (int second = 0; second < 601; ++second)
        view.updateChart(1, QPointF(second / 60.0, -30.0 + 3 * std::sin(second * 0.05)));
    DropProgress progress(&view, &view);
    view.show();
    PaintCounter paints(&view);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const double rssBefore = statusMegabytes("VmRSS:");

    // The window's thread as a 1 ms timer sees it.
    QElapsedTimer clock;
    qint64 lastTickNs = -1;
    qint64 longestGapNs = 0;
    int gapsOverFrame = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTickNs >= 0) {
            longestGapNs = std::max(longestGapNs, now - lastTickNs);
            gapsOverFrame += now - lastTickNs > 33000000;
        }
        lastTickNs = now;
    });
    // The curve is there at the first frame painted after the drop has ended, or after its
    // picture is done where it is painted off the window's thread.
    int paintsWhenDrawn = -1;
    QObject::connect(&view, &GraphicsBase::dropFinished, [&] {
        const PathInfo *shown = view.pathInfo(2);
        if (!shown || !shown->pathItem()->isPaintedAside()) {
            paintsWhenDrawn = paints.count;
            return;
        }
        QObject::connect(shown->pathItem(), &MyPathItem::pictureReady,
                         [&] { paintsWhenDrawn = paints.count; });
    });

    clock.start();
    ticker.start(1);
    // The drop arrives from the event loop, as a window system delivers it; the time spent
    // in it is a gap between two ticks like any other.
    QTimer::singleShot(5, [&] { dropFile(view, path); });
    while (clock.elapsed() < 900000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (paintsWhenDrawn >= 0 && paints.count > paintsWhenDrawn)
            break;
    }
    const double shownMs = clock.nsecsElapsed() / 1e6;
    ticker.stop();
    const PathInfo *dropped = view.pathInfo(2);
    std::printf("\nDrop of a back-and-forth file, %lld lines in %d sweeps over %d x steps, %.1f MB,"
                " onto a %d x %d chart:\n",
                lines, sweeps, steps, QFileInfo(path).size() / 1e6, Width, Height);
    std::printf("  %-44s %10.1f ms\n", "drop to the painted curve", shownMs);
    std::printf("  %-44s %10.1f ms\n", "longest stall of the window's thread", longestGapNs / 1e6);
    std::printf("  %-44s %10d\n", "stalls longer than two frames (33 ms)", gapsOverFrame);
    std::printf("  %-44s %10d\n", "points the series keeps",
                dropped ? dropped->series()->count() : 0);
    std::printf("  %-44s %10.0f MB\n", "resident memory before the drop", rssBefore);
    std::printf("  %-44s %10.0f MB\n", "resident memory after it", statusMegabytes("VmRSS:"));
    std::printf("  %-44s %10.0f MB\n", "peak resident memory", statusMegabytes("VmHWM:"));
    return dropped ? 0 : 1;
}
