// Cost of a series dropped onto the trend chart: the parse of the drop text against
// std::from_chars over the same bytes (and against QString::split with toDouble), one pattern
// search, the whole drop of a million points to its painted frame (against QCustomPlot's setData
// and replot of the same points, and of the display envelope the drop keeps), the same drop
// keeping every point, the next live reading with the drop kept (the live trend shown again)
// against the same reading without it, and a resize of the chart that holds the drop. An
// operation measured that painted nothing fails the run (exit status 2).
//
// Runs on the offscreen platform; windows are 800 x 450, pen width 2, antialiased. Frame costs
// end when the window has painted what the operation caused. Each figure is the median of its
// runs. The process is pinned to one core.
//
// Usage: bench_drop [runs] [cpu]

#include "benchsupport.h"
#include "graphicsbase.h"
#include "mypathitem.h"
#include "pathinfo.h"
#include "patternsearch.h"
#include "seriestext.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QVector>
#include <QtCharts/QLineSeries>
#include <qcustomplot.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace {

// Both charts are resized to this same area, so their frame costs cover the same number of pixels.
constexpr int Width = 800;
constexpr int Height = 450;
// Seconds 0 to 600 inclusive, which at second / 60.0 fill the time axis from 0 to exactly 10
// minutes.
constexpr int WindowPoints = 601;
constexpr int ParsePoints = 1000000;
constexpr int DropPoints = 1000000;
// The goals only decide the words printed at the end; a missed goal still exits with 0.
constexpr double DropGoalMs = 1000.0;
constexpr double ReadingGoalRatio = 2.0;

// Depends on nothing but the second, so both charts get identical readings. Values stay within -30
// ± 8.7.
double reading(int second)
{
    return -30.0 + 8.0 * std::sin(second * 0.05) + 0.7 * std::sin(second * 1.7);
}

// A measured beam across 0 to 10 minutes of the time axis: sinc² in dB with a little ripple,
// written as an instrument writes it, six decimals.
QString patternText(int count, QVector<QPointF> *points = nullptr)
{
    // The name has no comma after it; each point brings its own leading commas, giving
    // "Beam,x,y,x,y" with no trailing comma. A point takes at most 20 characters here, so
    // reserving 22 avoids regrowing the text.
    QString text = QStringLiteral("Beam");
    text.reserve(count * 22);
    for (int i = 0; i < count; ++i) {
        // The half step puts each x in the middle of its cell. With an even count no x falls on 5,
        // where the sinc below would be 0 / 0: for a million points the nearest is 4.999995.
        const double x = 10.0 * (i + 0.5) / count;
        const double u = (x - 5.0) * 1.7;
        const double s = std::sin(3.14159265358979 * u) / (3.14159265358979 * u);
        // At the nulls of the sinc the logarithm falls towards minus infinity; the floor of -70
        // keeps the printed numbers finite and short. With the offset and ripple, y stays between
        // -80.2 and -9.8.
        const double y = std::max(-70.0, 10.0 * std::log10(s * s)) - 10.0 + 0.2 * std::sin(i * 0.9);
        text += QLatin1Char(',') + QString::number(x, 'f', 6) + QLatin1Char(',')
            + QString::number(y, 'f', 6);
        // Read back from the rounded text, not taken from x and y, so the points handed to
        // QCustomPlot are those the drop text holds: a y of -12.3456789 becomes -12.345679 in
        // both.
        if (points)
            points->append(QPointF(QString::number(x, 'f', 6).toDouble(),
                                   QString::number(y, 'f', 6).toDouble()));
    }
    return text;
}

// Takes a copy because it sorts. The list must not be empty: the even branch would then read
// before its start. Nine values give the one at index 4, four give the mean of indexes 1 and 2.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Times the call alone and processes no events, so it suits pure computation; work that ends in a
// paint goes through frameMs.
double timeMs(const std::function<void()> &operation)
{
    QElapsedTimer timer;
    timer.start();
    operation();
    return timer.nsecsElapsed() / 1e6;
}

// Operations measured that painted nothing: their figures mean nothing, and the run fails.
int unpaintedOperations = 0;

// Runs the operation and lets the window paint the frame it caused.
double frameMs(PaintCounter &paints, const std::function<void()> &operation)
{
    QElapsedTimer timer;
    timer.start();
    const int before = paints.count;
    operation();
    for (int i = 0; i < 20 && paints.count == before; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (paints.count == before)
        ++unpaintedOperations;
    return ms;
}

// The reference the parser has to keep up with: the same split and reading done on bytes.
std::vector<QPointF> fromCharsPoints(const char *data, size_t size)
{
    std::vector<QPointF> points;
    // At about 20 bytes a point, size / 16 reserves roughly a quarter more than needed, so no
    // reallocation enters the timing.
    points.reserve(size / 16);
    const char *end = data + size;
    // Skips the name before the first comma; text without a comma has no points.
    const char *p = static_cast<const char *>(std::memchr(data, ',', size));
    if (!p)
        return points;
    ++p;
    for (;;) {
        // An x with no comma after it has no y and is dropped: "Beam,1,2,3" gives the single point
        // (1, 2).
        const char *xEnd = static_cast<const char *>(std::memchr(p, ',', end - p));
        if (!xEnd)
            break;
        const char *yStart = xEnd + 1;
        const char *yEnd = static_cast<const char *>(std::memchr(yStart, ',', end - yStart));
        if (!yEnd)
            yEnd = end;
        // std::from_chars leaves its target untouched when it can't read a number, so such a field
        // counts as 0.
        double x = 0;
        double y = 0;
        std::from_chars(p, xEnd, x);
        std::from_chars(yStart, yEnd, y);
        points.emplace_back(x, y);
        // Must come before the step past the comma: after the last field, yEnd + 1 would lie
        // beyond end and the next length would be negative.
        if (yEnd == end)
            break;
        p = yEnd + 1;
    }
    return points;
}

QVector<QPointF> splitToDoublePoints(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char(','));
    QVector<QPointF> points;
    // Starts at 1 to pass over the name; the bound on i + 1 drops a last x without a y, as
    // fromCharsPoints does.
    for (int i = 1; i + 1 < fields.size(); i += 2)
        points.append(QPointF(fields.at(i).toDouble(), fields.at(i + 1).toDouble()));
    return points;
}

// A drag as the window system delivers it, the drop itself included.
void dropText(GraphicsBase &view, const QString &text)
{
    // The events only point to this object. sendEvent returns after delivery, so a local that
    // outlives the three calls is enough.
    QMimeData data;
    data.setText(text);
    const QPoint at = view.viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &drop);
}

// The trend chart with a full 10-minute window of live readings, as before a drop.
void fillLive(GraphicsBase &view, int &second)
{
    // Leaves one named series, fed as number 1; main looks for the dropped one under number 2.
    view.resetChart({QStringLiteral("Power Meter")});
    // The counter belongs to the caller and ends at 601, so the next reading continues the time
    // axis at 601 / 60 = 10.017 minutes.
    for (second = 0; second < WindowPoints; ++second)
        view.updateChart(1, QPointF(second / 60.0, reading(second)));
}

// The median frame of a run of live readings.
double readingsMs(GraphicsBase &view, PaintCounter &paints, int &second)
{
    std::vector<double> readings;
    for (int i = 0; i < 15; ++i) {
        // Each reading gets its own frame and advances the caller's counter, so x keeps rising
        // across calls: in main, seconds 601 to 615 run before the drop and 616 to 630 after it.
        readings.push_back(frameMs(paints, [&] {
            view.updateChart(1, QPointF(second / 60.0, reading(second)));
            ++second;
        }));
    }
    return median(readings);
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes. It is a high-water mark that never falls, so it covers
    // both charts and all the texts.
    return usage.ru_maxrss / 1024.0;
}

// Builds the comparison chart with the same 601 readings and pen width. The plot has no parent, so
// the caller owns it.
QCustomPlot *makeCustomPlot(int &second)
{
    auto *plot = new QCustomPlot;
    plot->setAntialiasedElements(QCP::aeAll);
    plot->xAxis->setLabel("Last 10 minutes");
    plot->yAxis->setLabel("Power[dBm]");
    plot->xAxis->ticker()->setTickCount(11);
    plot->yAxis->ticker()->setTickCount(6);
    QCPGraph *live = plot->addGraph();
    live->setPen(QPen(QColor(32, 159, 223), 2));
    for (second = 0; second < WindowPoints; ++second)
        live->addData(second / 60.0, reading(second));
    plot->xAxis->setRange(0.0, 10.0);
    plot->yAxis->setRange(-80, 20);
    return plot;
}

void stepCustomPlot(QCustomPlot *plot, int &second)
{
    const double x = second / 60.0;
    QCPGraph *live = plot->graph(0);
    live->addData(x, reading(second++));
    // removeBefore drops keys strictly below its argument, so the first key itself would remove
    // nothing. The next double above it removes just the oldest point, taking 602 back to 601.
    if (live->data()->size() > WindowPoints)
        live->data()->removeBefore(std::nextafter(live->data()->constBegin()->key, 1e300));
    bool found = false;
    const QCPRange values = live->getValueRange(found);
    // The window follows the newest reading: at second 601 it runs from 0.017 to 10.017.
    plot->xAxis->setRange(std::max(0.0, x - 10.0), x);
    // Scaled from the live graph alone, whatever the pattern holds. Values from -38.6 to -21.4
    // give an axis from -49 to -11.
    plot->yAxis->setRange(std::floor(values.lower) - 10, std::ceil(values.upper) + 10);
    plot->replot();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    pinToOneCore(argc > 2 ? atoi(argv[2]) : -1);
    QApplication app(argc, argv);

    // --- parse -----------------------------------------------------------------------------
    const QString text = patternText(ParsePoints);
    const QByteArray bytes = text.toUtf8();
    const double megabytes = bytes.size() / 1e6;
    std::vector<double> parseTimes, fromCharsTimes, splitTimes, searchTimes;
    SeriesText parsed;
    std::vector<QPointF> reference;
    for (int r = 0; r < runs; ++r) {
        parseTimes.push_back(timeMs([&] { parsed = parseSeriesText(text); }));
        fromCharsTimes.push_back(
            timeMs([&] { reference = fromCharsPoints(bytes.constData(), size_t(bytes.size())); }));
        if (r < 3)
            splitTimes.push_back(timeMs([&] { splitToDoublePoints(text); }));
    }
    if (parsed.points.size() != int(reference.size())
        || !std::equal(reference.begin(), reference.end(), parsed.points.begin())) {
        std::printf("the parser and std::from_chars disagree!\n");
        return 1;
    }
    PatternMarkers markers;
    for (int r = 0; r < runs; ++r)
        searchTimes.push_back(timeMs([&] { markers = findPatternMarkers(parsed.points); }));

    const double parseMs = median(parseTimes);
    const double fromCharsMs = median(fromCharsTimes);
    const double splitMs = median(splitTimes);
    std::printf("\nDrop text of %d points, %.1f MB:\n", ParsePoints, megabytes);
    std::printf("  %-40s %8.1f ms %7.0f MB/s\n", "parseSeriesText", parseMs,
                megabytes / parseMs * 1e3);
    std::printf("  %-40s %8.1f ms %7.0f MB/s\n", "std::from_chars, same bytes", fromCharsMs,
                megabytes / fromCharsMs * 1e3);
    std::printf("  %-40s %8.1f ms %7.0f MB/s\n", "QString::split + toDouble", splitMs,
                megabytes / splitMs * 1e3);
    std::printf("  %-40s %8.1f ms  (peak at x = %.4f)\n", "findPatternMarkers, one run",
                median(searchTimes), markers.peak.x());

    // --- the whole drop ----------------------------------------------------------------------
    QVector<QPointF> dropPoints;
    const QString drop = patternText(DropPoints, &dropPoints);
    QVector<double> keys, values;
    for (const QPointF &p : qAsConst(dropPoints)) {
        keys.append(p.x());
        values.append(p.y());
    }

    GraphicsBase view(0, nullptr);
    view.resize(Width, Height);
    int second = 0;
    fillLive(view, second);
    view.show();
    PaintCounter viewPaints(&view);
    QCustomPlot *plot = makeCustomPlot(second);
    std::unique_ptr<QCustomPlot> plotOwner(plot);
    plot->resize(Width, Height);
    plot->show();
    PaintCounter plotPaints(plot);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    std::vector<double> dropTimes, customTimes, bareReadingTimes, readingTimes, resizeTimes,
        customReadingTimes, everyPointTimes, customEnvelopeTimes;
    int keptPoints = 0;
    int customSecond = WindowPoints;
    for (int r = 0; r < runs + 1; ++r) {
        fillLive(view, second);
        QCoreApplication::processEvents();
        // The same readings on the same chart, without a dropped series.
        const double bareMs = readingsMs(view, viewPaints, second);
        const double dropMs = frameMs(viewPaints, [&] { dropText(view, drop); });
        if (!view.pathInfo(2) || view.pathInfo(2)->series()->count() == 0) {
            std::printf("the drop did not add the series!\n");
            return 1;
        }
        const double resizeMs = frameMs(viewPaints, [&] {
            view.resize(Width - 120, Height - 60);
            view.resize(Width, Height);
        });
        const QVector<QPointF> envelope = view.pathInfo(2)->series()->pointsVector();
        // The same drop keeping every point: its series given all of them and drawn anew, the
        // curve painted off the window's thread, to the frame that shows the picture.
        const double everyPointMs = frameMs(viewPaints, [&] {
            view.pathInfo(2)->series()->replace(dropPoints);
            view.resize(Width - 1, Height - 1);
            view.resize(Width, Height);
            MyPathItem *item = view.pathInfo(2)->pathItem();
            while (item->isPaintedAside() && !item->hasPicture())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        });
        // The live trend shown again with the drop kept: its readings paint.
        view.showLiveTrend();
        QCoreApplication::processEvents();
        const double afterMs = readingsMs(view, viewPaints, second);

        while (plot->graphCount() > 1)
            plot->removeGraph(1);
        plot->replot();
        QCoreApplication::processEvents();
        const double customMs = frameMs(plotPaints, [&] {
            QCPGraph *pattern = plot->addGraph();
            pattern->setPen(QPen(QColor(153, 202, 83), 2));
            pattern->setData(keys, values, true);
            plot->replot();
        });
        while (plot->graphCount() > 1)
            plot->removeGraph(1);
        plot->replot();
        QCoreApplication::processEvents();
        QVector<double> envelopeKeys, envelopeValues;
        for (const QPointF &p : envelope) {
            envelopeKeys.append(p.x());
            envelopeValues.append(p.y());
        }
        const double customEnvelopeMs = frameMs(plotPaints, [&] {
            QCPGraph *pattern = plot->addGraph();
            pattern->setPen(QPen(QColor(153, 202, 83), 2));
            pattern->setData(envelopeKeys, envelopeValues, true);
            plot->replot();
        });
        while (plot->graphCount() > 1)
            plot->removeGraph(1);
        plot->replot();
        QCoreApplication::processEvents();
        plot->addGraph()->setData(keys, values, true); // the readings go on beside every point
        std::vector<double> customReadings;
        for (int i = 0; i < 15; ++i)
            customReadings.push_back(
                frameMs(plotPaints, [&] { stepCustomPlot(plot, customSecond); }));
        if (r == 0)
            continue; // warm-up
        dropTimes.push_back(dropMs);
        everyPointTimes.push_back(everyPointMs);
        customEnvelopeTimes.push_back(customEnvelopeMs);
        keptPoints = envelope.size();
        customTimes.push_back(customMs);
        bareReadingTimes.push_back(bareMs);
        readingTimes.push_back(afterMs);
        resizeTimes.push_back(resizeMs);
        customReadingTimes.push_back(median(customReadings));
    }
    const double dropMs = median(dropTimes);
    const double customMs = median(customTimes);
    const double bareReadingMs = median(bareReadingTimes);
    const double readingMs = median(readingTimes);
    const double customReadingMs = median(customReadingTimes);
    std::printf("\nDrop of %d points onto a chart with 601 live readings, to the painted frame:\n",
                DropPoints);
    std::printf("  %-40s %8.1f ms  (goal: at most %.0f ms)\n",
                "GraphicsBase drop (parse, load, layout)", dropMs, DropGoalMs);
    std::printf("  %-40s %8.1f ms\n", "QCustomPlot setData + replot, every point", customMs);
    std::printf(
        "\nWhat the chart keeps of the drop, side by side with the peer keeping the same:\n");
    std::printf("  %-34s %12s %14s\n", "", "GraphicsBase", "QCustomPlot");
    std::printf("  %-34s %9.1f ms %11.1f ms\n",
                qPrintable(QStringLiteral("display envelope, %1 points").arg(keptPoints)), dropMs,
                median(customEnvelopeTimes));
    std::printf("  %-34s %9.1f ms %11.1f ms\n",
                qPrintable(QStringLiteral("every point, %1 points").arg(DropPoints)),
                dropMs + median(everyPointTimes), customMs);
    std::printf("  (GraphicsBase every point: the drop, then its series given every point and "
                "painted: +%.1f ms)\n",
                median(everyPointTimes));
    std::printf("\nThe next live reading, to the painted frame (live trend shown):\n");
    std::printf("  %-40s %8.2f ms\n", "GraphicsBase::updateChart, no drop", bareReadingMs);
    std::printf("  %-40s %8.2f ms\n", "GraphicsBase::updateChart, drop kept", readingMs);
    std::printf("  %-40s %8.2f ms\n", "QCustomPlot addData + replot, after it", customReadingMs);
    std::printf("  ratio after / without the drop: %.2f (goal: at most %.0f)\n",
                readingMs / bareReadingMs, ReadingGoalRatio);
    std::printf("\nTwo resizes of the chart holding the drop, to the painted frame:\n");
    std::printf("  %-40s %8.1f ms\n", "GraphicsBase", median(resizeTimes));
    std::printf("\nPeak resident memory of the whole run: %.0f MB\n", peakMegabytes());

    std::printf("\ngoals: parse within 2 times of std::from_chars, a drop of %d points within "
                "%.0f ms,\n       the reading after it within %.0f times the reading without\n",
                DropPoints, DropGoalMs, ReadingGoalRatio);
    std::printf("ratio parse / from_chars: %.2f\n", parseMs / fromCharsMs);
    if (unpaintedOperations > 0) {
        std::printf("FAILED: %d measured operations painted nothing; their figures are void\n",
                    unpaintedOperations);
        return 2;
    }
    std::printf("drop: %s, reading: %s\n", dropMs <= DropGoalMs ? "met" : "MISSED",
                readingMs <= ReadingGoalRatio * bareReadingMs ? "met" : "MISSED");
    return 0;
}
