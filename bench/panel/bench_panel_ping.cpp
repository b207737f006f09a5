// The window's event loop as a window manager's ping sees it while the window polls the
// simulated instrument (a process of its own): another thread posts a call to the window's
// thread every 20 ms, waits until it has run and takes the time between. A desktop greys out a
// window that is slow to answer, so no exchange with the instrument may hold the event loop.
// Run with a prompt instrument and with every reply late; for each, the time the open took (and
// the longest ping meanwhile), then p50, p99 and max of the pings over the seconds after it
// (goal: max at most 100 ms).
//
//   bench_panel_ping [seconds] [--late-ms MS]   (defaults: 10 s, 800 ms)
#include "../figures.h"
#include "applicationframe.h"
#include "mainwindow.h"
#include "panelwindow.h"
#include "simulatedinstrument.h"

#include <QApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const int pingEveryMs = 20;
const double goalMaxMs = 100;
// A window that never answers still ends the run.
const qint64 pingGiveUpUs = 60000000;

struct Ping
{
    qint64 postedUs;
    double ms;
};

// One call at a time, as a window manager waits for each pong before it pings again.
class Pinger
{
public:
    explicit Pinger(QObject *target)
        : target(target)
        , thread([this] { run(); })
    { }
    ~Pinger()
    {
        aborted = true;
        thread.join();
    }
    // No call is posted after untilUs; done() once the last one has run.
    void stopAt(qint64 untilUs) { lastPostUs = untilUs; }
    bool done() const { return finished; }
    // Complete once done().
    std::vector<Ping> pings;

private:
    struct Answer
    {
        std::mutex mutex;
        std::condition_variable ran;
        qint64 ranUs = 0;
    };

    void run()
    {
        while (!aborted && monotonicUs() < lastPostUs) {
            // Shared with the call, which may still be queued when this thread gives up.
            auto answer = std::make_shared<Answer>();
            const qint64 posted = monotonicUs();
            QMetaObject::invokeMethod(
                target,
                [answer] {
                    const std::lock_guard<std::mutex> lock(answer->mutex);
                    answer->ranUs = monotonicUs();
                    answer->ran.notify_one();
                },
                Qt::QueuedConnection);
            {
                std::unique_lock<std::mutex> lock(answer->mutex);
                while (!answer->ranUs && !aborted && monotonicUs() - posted < pingGiveUpUs)
                    answer->ran.wait_for(lock, std::chrono::milliseconds(50));
                const qint64 until = answer->ranUs ? answer->ranUs : monotonicUs();
                pings.push_back({posted, (until - posted) / 1000.0});
            }
            std::this_thread::sleep_until(
                std::chrono::steady_clock::now()
                + std::chrono::microseconds(posted + pingEveryMs * 1000 - monotonicUs()));
        }
        finished = true;
    }

    QObject *target;
    std::atomic<qint64> lastPostUs{std::numeric_limits<qint64>::max()};
    std::atomic<bool> aborted{false};
    std::atomic<bool> finished{false};
    std::thread thread;
};

// One window on one instrument; false when it did not open.
bool pingRun(int lateMs, int seconds)
{
    const QString what = lateMs > 0 ? QStringLiteral("every reply %1 ms late").arg(lateMs)
                                    : QStringLiteral("prompt instrument");
    SimulatedInstrument meter;
    if (!meter.start() || (lateMs > 0 && !meter.control(QStringLiteral("delay %1").arg(lateMs)))) {
        std::fprintf(stderr, "bench_panel_ping: the simulated instrument does not start\n");
        return false;
    }
    BoxAnswerer boxes;
    MainWindow window;
    window.show();
    runUntil([] { return false; }, 500); // shown and laid out before the first ping

    Pinger pinger(&window);
    const qint64 clickUs = monotonicUs();
    QString why;
    // The open asks its questions one by one, each answered late.
    const bool opened
        = openFromWidgets(window, meter.devicePath(), 30000 + 20 * lateMs, boxes, why);
    const qint64 openedUs = monotonicUs();
    pinger.stopAt(opened ? openedUs + qint64(seconds) * 1000000 : openedUs);
    runUntil([&] { return pinger.done(); }, seconds * 1000 + 90000);
    if (!pinger.done()) {
        std::printf("  %s: the pings did not end\n", qPrintable(what));
        return false;
    }

    double openMaxMs = 0;
    std::vector<double> polling;
    for (const Ping &ping : pinger.pings) {
        if (ping.postedUs < openedUs)
            openMaxMs = std::max(openMaxMs, ping.ms);
        else
            polling.push_back(ping.ms);
    }
    if (!opened) {
        std::printf("  %s: the window did not open: %s (longest ping meanwhile %.1f ms)\n",
                    qPrintable(what), qPrintable(why), openMaxMs);
        return false;
    }
    const double maxMs = percentile(polling, 1.0);
    std::printf("  %s: open in %.2f s (longest ping meanwhile %.1f ms); %zu pings over %d s: "
                "p50 %.3f ms, p99 %.3f ms, max %.3f ms (goal: max at most %.0f ms%s)\n",
                qPrintable(what), (openedUs - clickUs) / 1e6, openMaxMs, polling.size(), seconds,
                percentile(polling, 0.5), percentile(polling, 0.99), maxMs, goalMaxMs,
                maxMs <= goalMaxMs ? ", met" : ", MISSED");
    if (!boxes.texts.isEmpty())
        std::printf("    boxes shown: %s\n", qPrintable(boxes.texts.join(QStringLiteral("; "))));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    int seconds = 10;
    int lateMs = 800;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--late-ms") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0)
            lateMs = std::atoi(argv[++i]);
        else if (std::atoi(argv[i]) > 0)
            seconds = std::atoi(argv[i]);
        else {
            std::fprintf(stderr, "usage: %s [seconds] [--late-ms MS]\n", argv[0]);
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    ApplicationFrame::apply(app); // the program's look: style sheet, palette, font
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    std::printf("bench_panel_ping: a call posted to the window's thread every %d ms, the time "
                "until it runs, while the window polls\n",
                pingEveryMs);
    bool ok = true;
    for (const int late : {0, lateMs})
        ok = pingRun(late, seconds) && ok;
    return ok ? 0 : 1;
}
