// Cost of one live reading on the trend chart, with the frame it causes, against Qt Charts
// drawing its own line series and against QCustomPlot doing the same rolling update.
//
// Runs on the offscreen platform with every contender shown as an 800 x 450 window, pen width 2
// and antialiasing on. An operation ends when the window has painted the frame it caused. The
// contenders take turns round by round; each figure is the median over rounds of the median
// operation time within a round. The process is pinned to one core.
//
// Usage: bench_chart [rounds] [operations per round] [cpu]

#include "benchsupport.h"
#include "graphicsbase.h"
#include "pathinfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QVector>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

// Builds comparable charts behind one small interface, times an operation on each up to its
// painted frame and prints the medians with their ratios. Each make function fills a plot struct,
// leaves its counter at the next reading and returns the window, which a Contender then owns. The
// Contender's lambda advances the same struct by reference, so the struct has to outlive it.
// runRounds() shows the windows, attaches the paint counters, warms up and collects the round
// medians, so it has to run before a figure is printed. The resize group takes over the windows of
// the 100000-point group and therefore comes after it.
QT_CHARTS_USE_NAMESPACE

namespace {

constexpr int Width = 800;
constexpr int Height = 450;
constexpr int WindowPoints = 601; // what a 10-minute window holds at one reading per second
constexpr double PeriodMinutes = 10.0;
constexpr int PatternPoints = 100000;

// Depends on nothing but the second, so every contender draws the same curve and runs can be
// compared. The values stay within -38.7 and -21.3.
double reading(int second)
{
    // A slow swing with a little deterministic ripple, in dBm.
    return -30.0 + 8.0 * std::sin(second * 0.05) + 0.7 * std::sin(second * 1.7);
}

// The x axis is in minutes, so second 90 lands at x = 1.5.
QPointF readingPoint(int second)
{
    return QPointF(second / 60.0, reading(second));
}

// A dense data set across twice the time window, as a dropped pattern would be.
QVector<QPointF> patternPoints()
{
    QVector<QPointF> points;
    points.reserve(PatternPoints);
    for (int i = 0; i < PatternPoints; ++i) {
        // Dividing by PatternPoints - 1 puts the last point exactly on 20.0, with the first on
        // 0.0. The x values only rise, which makeCustomPlot() relies on when it hands them over as
        // already sorted.
        const double x = 2.0 * PeriodMinutes * i / (PatternPoints - 1);
        const double u = (x - PeriodMinutes) * 3.0;
        // Keeps a sample at the exact centre from becoming 0 / 0. With an even 100000 points none
        // falls there: x = 10 lies between samples 49999 and 50000.
        const double sinc = u == 0.0 ? 1.0 : std::sin(u) / u;
        points.append(QPointF(x, -45.0 + 20.0 * std::abs(sinc) + 0.5 * std::sin(i * 0.9)));
    }
    return points;
}

// One contender: a window and the operation measured on it.
struct Contender
{
    const char *name;
    std::unique_ptr<QWidget> window;
    // Left empty when the contender is built; runRounds() creates it once the window is shown.
    // Declared after window, it is destroyed before it.
    std::unique_ptr<PaintCounter> paints;
    std::function<void()> operation;
    std::vector<double> roundMedians;
    // Operations after which no paint was seen, warm-up included. printFigure() flags the
    // contender when this is not 0.
    int unpainted = 0;
};

// Lets the window paint what the operation caused, then handles what that paint left queued.
void finishFrame(Contender &c, int paintsBefore)
{
    // The number of passes is bounded, so an operation that causes no paint ends up counted
    // instead of hanging the run.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        if (c.paints->count > paintsBefore) {
            // This second pass is still inside the caller's timing, so work a contender defers
            // past its paint is charged to it and not to the next operation.
            QCoreApplication::processEvents();
            return;
        }
    }
    ++c.unpainted;
}

// Takes a copy because sorting reorders it. An even count averages the middle two: 4, 1, 3, 2
// gives 2.5. The list must not be empty; main() ensures that by raising rounds and operations to
// at least 1.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Each contender gets one more round median per round. All windows stay shown until the last round
// is over, so each is measured under the same conditions.
void runRounds(std::vector<Contender *> contenders, int rounds, int operations)
{
    for (Contender *c : contenders) {
        c->window->resize(Width, Height);
        c->window->show();
        c->paints = std::make_unique<PaintCounter>(c->window.get());
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // These three go through the same path as measured operations but are not timed, which
        // keeps first-use costs out of the figures. They do advance the contender's data.
        for (int i = 0; i < 3; ++i) { // warm-up
            const int before = c->paints->count;
            c->operation();
            finishFrame(*c, before);
        }
    }
    for (int r = 0; r < rounds; ++r) {
        for (size_t turn = 0; turn < contenders.size(); ++turn) {
            // The starting contender moves on by one each round, so none always runs first or
            // right after the same pause. With four contenders, round 1 runs 1, 2, 3, 0.
            Contender &c = *contenders[(turn + r) % contenders.size()];
            std::vector<double> times;
            times.reserve(operations);
            for (int i = 0; i < operations; ++i) {
                QElapsedTimer timer;
                timer.start();
                // Read before the operation, so a paint that happens inside it already counts as
                // its frame.
                const int before = c.paints->count;
                c.operation();
                finishFrame(c, before);
                times.push_back(timer.nsecsElapsed() / 1e6);
            }
            c.roundMedians.push_back(median(times));
        }
    }
    for (Contender *c : contenders)
        c->window->hide();
}

// A median of medians: a single slow frame or a single disturbed round hardly moves it.
double figure(const Contender &c)
{
    return median(c.roundMedians);
}

void printFigure(const Contender &c)
{
    std::printf("  %-46s %8.3f ms%s\n", c.name, figure(c),
                c.unpainted ? "  (some operations painted nothing!)" : "");
}

// --- the trend chart -------------------------------------------------------------------------

struct TrendChart
{
    // Not owned: the unique_ptr returned by makeTrendChart() holds the same object, and this
    // pointer stays valid when that ownership moves to another Contender.
    GraphicsBase *view = nullptr;
    int second = 0;
};

std::unique_ptr<QWidget> makeTrendChart(TrendChart &t, bool withPattern)
{
    auto *view = new GraphicsBase(0, nullptr);
    view->resize(Width, Height);
    view->resetChart(withPattern ? QStringList{"Power Meter", "Pattern"}
                                 : QStringList{"Power Meter"});
    for (t.second = 0; t.second < WindowPoints; ++t.second)
        view->updateChart(1, readingPoint(t.second));
    if (withPattern) {
        // Series are addressed from 1 in the order of the names given to resetChart(): 1 is the
        // live trend, 2 the pattern.
        view->pathInfo(2)->series()->replace(patternPoints());
        view->setXRange(0.0, PeriodMinutes);
    }
    t.view = view;
    return std::unique_ptr<QWidget>(view);
}

// --- Qt Charts drawing its own series --------------------------------------------------------

struct QtChartsPlot
{
    // The series and axes belong to the chart once added, and the chart to its view, so these
    // pointers are valid only as long as the window.
    QLineSeries *series = nullptr;
    QValueAxis *axisX = nullptr;
    QValueAxis *axisY = nullptr;
    // The rolling window itself, kept here so that each step can edit it and hand it to the series
    // whole.
    QVector<QPointF> points;
    int second = 0;
};

std::unique_ptr<QWidget> makeQtChartsPlot(QtChartsPlot &p)
{
    auto *chart = new QChart;
    chart->legend()->setVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    p.axisX = new QValueAxis;
    p.axisY = new QValueAxis;
    p.axisX->setTickCount(11);
    p.axisY->setTickCount(6);
    p.axisX->setLabelFormat("%.1f");
    p.axisY->setLabelFormat("%.1f");
    p.axisX->setTitleText("Last 10 minutes");
    p.axisY->setTitleText("Power[dBm]");
    chart->addAxis(p.axisX, Qt::AlignBottom);
    chart->addAxis(p.axisY, Qt::AlignLeft);
    p.series = new QLineSeries;
    chart->addSeries(p.series);
    // Attaching works only once both the series and the axes belong to the chart, hence the order
    // of the calls above.
    p.series->attachAxis(p.axisX);
    p.series->attachAxis(p.axisY);
    QPen pen = p.series->pen();
    pen.setWidth(2);
    p.series->setPen(pen);
    for (p.second = 0; p.second < WindowPoints; ++p.second)
        p.points.append(readingPoint(p.second));
    p.series->replace(p.points);
    p.axisX->setRange(0.0, PeriodMinutes);
    auto *view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    return std::unique_ptr<QWidget>(view);
}

// One rolling update: the oldest point leaves as the new one enters, so the count stays at 601,
// and both axes follow.
void stepQtChartsPlot(QtChartsPlot &p)
{
    const QPointF point = readingPoint(p.second++);
    p.points.removeFirst();
    p.points.append(point);
    double low = point.y(), high = point.y();
    // Scans the whole window because the point just removed may have been the extreme. The new
    // point is already in the list, so starting from it adds nothing foreign.
    for (const QPointF &q : qAsConst(p.points)) {
        low = std::min(low, q.y());
        high = std::max(high, q.y());
    }
    // One replace() notifies the chart once for the whole window, where removing and appending on
    // the series would notify it for each change.
    p.series->replace(p.points);
    p.axisX->setRange(std::max(0.0, point.x() - PeriodMinutes), point.x());
    // Rounds outwards to whole dBm and adds 10 on each side: -38.2 to -21.4 becomes -49 to -11.
    p.axisY->setRange(std::floor(low) - 10, std::ceil(high) + 10);
}

// --- QCustomPlot -----------------------------------------------------------------------------

struct CustomPlot
{
    QCustomPlot *plot = nullptr;
    int second = 0;
};

// The peer antialiases what the trend does. The trend sets QPainter::Antialiasing on its view,
// which every item of the scene is painted with: the curve, and also the grid, the axis lines
// and the ticks (text is antialiased by default on both). So the like-for-like peer antialiases
// every element; the peer antialiasing only its curve is measured beside it.
std::unique_ptr<QWidget> makeCustomPlot(CustomPlot &c, bool withPattern,
                                        QCP::AntialiasedElements antialiased = QCP::aeAll)
{
    auto *plot = new QCustomPlot;
    // Forces every element off first; the next call then moves the chosen ones to the forced-on
    // set. Elements in neither set would follow their own settings and blur the comparison.
    plot->setNotAntialiasedElements(QCP::aeAll);
    plot->setAntialiasedElements(antialiased);
    plot->xAxis->setLabel("Last 10 minutes");
    plot->yAxis->setLabel("Power[dBm]");
    plot->xAxis->ticker()->setTickCount(11);
    plot->yAxis->ticker()->setTickCount(6);
    plot->xAxis->setNumberFormat("f");
    plot->xAxis->setNumberPrecision(1);
    plot->yAxis->setNumberFormat("f");
    plot->yAxis->setNumberPrecision(1);
    QCPGraph *live = plot->addGraph();
    live->setPen(QPen(QColor(32, 159, 223), 2));
    for (c.second = 0; c.second < WindowPoints; ++c.second) {
        const QPointF p = readingPoint(c.second);
        live->addData(p.x(), p.y());
    }
    if (withPattern) {
        QCPGraph *pattern = plot->addGraph();
        pattern->setPen(QPen(QColor(153, 202, 83), 2));
        QVector<double> keys, values;
        for (const QPointF &p : patternPoints()) {
            keys.append(p.x());
            values.append(p.y());
        }
        // The true says the keys are already sorted, which patternPoints() guarantees, so no sort
        // is done.
        pattern->setData(keys, values, true);
    }
    plot->xAxis->setRange(0.0, PeriodMinutes);
    plot->yAxis->setRange(-80, 20);
    c.plot = plot;
    return std::unique_ptr<QWidget>(plot);
}

// The same rolling update as stepQtChartsPlot(), done on the graph's own data container.
void stepCustomPlot(CustomPlot &c)
{
    const QPointF point = readingPoint(c.second++);
    // Graph 0 is the live trend because makeCustomPlot() adds it first; a pattern, if present, is
    // graph 1 and does not affect the value range below.
    QCPGraph *live = c.plot->graph(0);
    live->addData(point.x(), point.y());
    // removeBefore() drops keys strictly below its argument, so the next double above the first
    // key removes just that first point. With keys 0, 1/60, 2/60 and so on, only 0 goes.
    if (live->data()->size() > WindowPoints)
        live->data()->removeBefore(std::nextafter(live->data()->constBegin()->key, 1e300));
    bool found = false;
    const QCPRange values = live->getValueRange(found);
    c.plot->xAxis->setRange(std::max(0.0, point.x() - PeriodMinutes), point.x());
    c.plot->yAxis->setRange(std::floor(values.lower) - 10, std::ceil(values.upper) + 10);
    // QCustomPlot does not redraw on changed data or ranges by itself; without this call the
    // operation would cause no frame.
    c.plot->replot();
}

// Alternates between two sizes so that every operation is a real resize.
void resizeStep(QWidget *window, bool &small)
{
    // Flips before resizing, so a flag that starts false asks for 760 x 430 first, then 800 x 450.
    // That fits the full size runRounds() sets beforehand; starting from true, the first step
    // would change nothing.
    small = !small;
    window->resize(small ? Width - 40 : Width, small ? Height - 20 : Height);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, as the platform plugin is chosen there. A
    // value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Text that is no number reads as 0 and is raised to 1. The defaults give 15 * 30 = 450 timed
    // operations per contender.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const int operations = argc > 2 ? std::max(1, atoi(argv[2])) : 30;
    pinToOneCore(argc > 3 ? atoi(argv[3]) : -1);
    QApplication app(argc, argv);
    std::printf("%d rounds of %d operations, %d x %d, pen width 2, antialiased\n", rounds,
                operations, Width, Height);

    {
        // The plot structs are declared before the contenders whose lambdas refer to them, so they
        // are destroyed after them.
        TrendChart t;
        QtChartsPlot q;
        CustomPlot c;
        Contender trend{"GraphicsBase::updateChart, 601 points",
                        makeTrendChart(t, false),
                        {},
                        [&t] {
                            t.view->updateChart(1, readingPoint(t.second));
                            ++t.second;
                        },
                        {}};
        Contender charts{"Qt Charts visible QLineSeries, 601 points",
                         makeQtChartsPlot(q),
                         {},
                         [&q] { stepQtChartsPlot(q); },
                         {}};
        Contender custom{"QCustomPlot addData + replot, 601 points",
                         makeCustomPlot(c, false),
                         {},
                         [&c] { stepCustomPlot(c); },
                         {}};
        // A separate struct, because each contender keeps its own plot and reading counter.
        CustomPlot cc;
        Contender curveOnly{"QCustomPlot, antialiasing the curve only",
                            makeCustomPlot(cc, false, QCP::aePlottables),
                            {},
                            [&cc] { stepCustomPlot(cc); },
                            {}};
        runRounds({&trend, &charts, &custom, &curveOnly}, rounds, operations);
        std::printf("\nAntialiasing: GraphicsBase view render hint Antialiasing %s (every scene "
                    "item: curve, grid, axes);\n  QCustomPlot like for like: antialiased "
                    "elements 0x%04x (aeAll), beside it 0x%04x (aePlottables, the curve only)\n",
                    t.view->renderHints().testFlag(QPainter::Antialiasing) ? "on" : "off",
                    unsigned(c.plot->antialiasedElements()),
                    unsigned(cc.plot->antialiasedElements()));
        std::printf("\nOne reading on a full 10-minute window:\n");
        printFigure(trend);
        printFigure(charts);
        printFigure(custom);
        printFigure(curveOnly);
        // The goal is only printed for the reader; the exit status does not depend on it.
        std::printf("  ratio GraphicsBase / QCustomPlot:  %.2f (goal: at most 0.70)\n",
                    figure(trend) / figure(custom));
        std::printf("  ratio GraphicsBase / QCustomPlot curve only: %.2f\n",
                    figure(trend) / figure(curveOnly));
        std::printf("  ratio Qt Charts / QCustomPlot:     %.2f\n", figure(charts) / figure(custom));
    }
    {
        // A new scope with fresh charts: the windows of the first group are already destroyed and
        // do not add to these timings.
        TrendChart t;
        CustomPlot c;
        Contender trend{"GraphicsBase::updateChart, 601 + 100000 points",
                        makeTrendChart(t, true),
                        {},
                        [&t] {
                            t.view->updateChart(1, readingPoint(t.second));
                            ++t.second;
                        },
                        {}};
        Contender custom{"QCustomPlot addData + replot, 601 + 100000",
                         makeCustomPlot(c, true),
                         {},
                         [&c] { stepCustomPlot(c); },
                         {}};
        runRounds({&trend, &custom}, rounds, operations);
        std::printf("\nOne reading with a 100000-point series on the chart:\n");
        printFigure(trend);
        printFigure(custom);
        std::printf("  ratio GraphicsBase / QCustomPlot:  %.2f\n", figure(trend) / figure(custom));

        bool trendSmall = false;
        bool customSmall = false;
        Contender trendResize{"GraphicsBase resize, 601 + 100000 points",
                              std::move(trend.window),
                              {},
                              [&] { resizeStep(t.view, trendSmall); },
                              {}};
        Contender customResize{"QCustomPlot resize, 601 + 100000 points",
                               std::move(custom.window),
                               {},
                               [&] { resizeStep(c.plot, customSmall); },
                               {}};
        runRounds({&trendResize, &customResize}, rounds, operations);
        std::printf("\nOne resize with a 100000-point series on the chart:\n");
        printFigure(trendResize);
        printFigure(customResize);
        std::printf("  ratio GraphicsBase / QCustomPlot:  %.2f\n",
                    figure(trendResize) / figure(customResize));
    }
    return 0;
}
