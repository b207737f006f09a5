// The panel's start beside a minimal Qt Charts window: the time from starting the process to the
// window's first frame, and to the port list filled, each run a fresh process of this program.
// The runs alternate, panel then peer, so that a drift of the machine's speed hits both alike.
//
//   bench_panel_start [RUNS]       (default 10; median, minimum and maximum of each figure)
#include "../figures.h"

#include "applicationframe.h"
#include "mainwindow.h"
#include "screenfit.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLineSeries>
#include <QLoggingCategory>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

// Marks the end of the first paint pass of `window`: the first paint event of any of its
// widgets, then the rest of that pass, which ends before the next round of the event loop.
class FirstFrame : public QObject
{
public:
    explicit FirstFrame(QWidget *window, std::function<void()> done)
        : window(window)
        , done(std::move(done))
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == window) {
            seen = true;
            QTimer::singleShot(0, this, done);
        }
        return false;
    }

private:
    QWidget *window;
    std::function<void()> done;
    bool seen = false;
};

void report(const char *what)
{
    std::printf("%s %lld\n", what, static_cast<long long>(monotonicUs()));
    std::fflush(stdout);
}

// One start: prints "frame <us>" at the first frame and "ports <us>" once the port list is
// filled (the peer has none), on CLOCK_MONOTONIC, then ends.
int runChild(int argc, char *argv[], bool panel)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    std::unique_ptr<QWidget> window;
    QComboBox *ports = nullptr;
    if (panel) {
        ApplicationFrame::apply(app);
        auto *main = new MainWindow;
        window.reset(main);
        ScreenFit::fitWindow(main, main->screen()->availableGeometry());
        ports = main->findChild<QComboBox *>(QStringLiteral("comboBoxCom"));
    } else {
        auto *series = new QtCharts::QLineSeries;
        series->append(0, 0);
        series->append(1, 1);
        auto *chart = new QtCharts::QChart;
        chart->addSeries(series);
        chart->createDefaultAxes();
        window.reset(new QtCharts::QChartView(chart));
        window->resize(1120, 800);
    }
    QTimer poll;
    FirstFrame frame(window.get(), [&] {
        report("frame");
        if (!ports) {
            app.quit();
            return;
        }
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            if (ports->count() > 0) {
                report("ports");
                app.quit();
            }
        });
        poll.start(1);
    });
    window->show();
    return app.exec();
}

struct Start
{
    double frameMs = 0;
    double portsMs = 0;
};

bool measure(const QString &which, Start &start)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 begun = monotonicUs();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), which});
    if (!child.waitForFinished(30000) || child.exitCode() != 0)
        return false;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 2)
            continue;
        const double ms = double(fields.at(1).toLongLong() - begun) / 1000.0;
        if (fields.at(0) == "frame")
            start.frameMs = ms;
        else if (fields.at(0) == "ports")
            start.portsMs = ms;
    }
    return start.frameMs > 0;
}

void printFigure(const char *name, const std::vector<double> &values)
{
    std::printf("%-34s median %7.1f ms   min %7.1f   max %7.1f\n", name, percentile(values, 0.5),
                percentile(values, 0.0), percentile(values, 1.0));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, qstrcmp(argv[2], "panel") == 0);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 10;
    std::vector<double> panelFrame, panelPorts, peerFrame, ratio;
    Start warm;
    measure(QStringLiteral("panel"), warm);
    measure(QStringLiteral("peer"), warm);
    for (int i = 0; i < runs; ++i) {
        Start panel, peer;
        if (!measure(QStringLiteral("panel"), panel) || !measure(QStringLiteral("peer"), peer)) {
            std::fprintf(stderr, "a start did not reach its first frame\n");
            return 1;
        }
        panelFrame.push_back(panel.frameMs);
        panelPorts.push_back(panel.portsMs);
        peerFrame.push_back(peer.frameMs);
        ratio.push_back(panel.frameMs / peer.frameMs);
    }
    std::printf("start to first frame, %d runs each (platform %s)\n", runs,
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default"))));
    printFigure("panel, first frame", panelFrame);
    printFigure("panel, port list filled", panelPorts);
    printFigure("minimal Qt Charts window, frame", peerFrame);
    std::printf("%-34s median %7.2f      min %7.2f   max %7.2f   (goal: at most 1.30)\n",
                "panel / peer, pair by pair", percentile(ratio, 0.5), percentile(ratio, 0.0),
                percentile(ratio, 1.0));
    return 0;
}
