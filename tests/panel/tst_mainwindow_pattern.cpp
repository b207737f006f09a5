// A pattern dropped onto a panel that has been open and polling: shown whole on its own axes,
// while the live trend goes on unseen, and the live trend back whole afterwards.
#include "tst_mainwindow.h"

#include "../chart/chartdrop.h"
#include "graphicsbase.h"
#include "pathinfo.h"
#include "simulatedinstrument.h"

#include <QApplication>
#include <QChart>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QValueAxis>
#include <QtTest>

#include <cmath>

namespace {

QtCharts::QValueAxis *axisOf(const GraphicsBase *chart, Qt::Orientation orientation)
{
    return qobject_cast<QtCharts::QValueAxis *>(chart->chartItem()->axes(orientation).value(0));
}

// Ticks on whole multiples of a round step, as an engineer labels an axis.
bool roundTicks(const QtCharts::QValueAxis *axis)
{
    const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    const double ends[] = {axis->min() / step, axis->max() / step};
    bool whole = true;
    for (double end : ends)
        whole = whole && std::abs(end - std::round(end)) < 1e-9;
    const double m = std::round(mantissa * 100) / 100;
    return whole && (m == 1 || m == 2 || m == 2.5 || m == 5);
}

// Columns of the plot that hold the colour (its core, not the antialiased rim).
int inkedColumns(const QImage &image, const QRect &plot, const QColor &colour)
{
    int columns = 0;
    for (int x = plot.left(); x <= plot.right(); ++x) {
        for (int y = plot.top(); y <= plot.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < 60) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

void dropFile(GraphicsBase *chart, const QString &path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    dragOntoChart(*chart, data);
}

} // namespace

void TestMainWindow::droppedPatternIsSeenWholeBesideAGoingTrend()
{
    QVERIFY(createWindow());
    timer("clockTimer")->stop();
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(plotReadings(6));
    auto *chart = window->findChild<GraphicsBase *>();
    QtCharts::QValueAxis *x = axisOf(chart, Qt::Horizontal);
    QtCharts::QValueAxis *y = axisOf(chart, Qt::Vertical);
    const QRectF liveRanges(QPointF(x->min(), y->min()), QPointF(x->max(), y->max()));
    QVERIFY(roundTicks(y));

    // A ±90° cut with nulls every 10°, floor -40, as a measurement program writes it.
    QTemporaryDir folder;
    const QString path = folder.filePath("h-plane.csv");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Angle (deg),Gain (dBi)\n");
        for (int i = -900; i <= 900; ++i) {
            const double u = (i + 0.5) / 100.0;
            const double s = std::sin(M_PI * u) / (M_PI * u);
            file.write(QByteArray::number(i / 10.0) + ','
                       + QByteArray::number(std::max(-40.0, 10 * std::log10(s * s)), 'f', 2)
                       + '\n');
        }
    }
    dropFile(chart, path);
    QVERIFY(chart->showsDroppedSeries());
    QCOMPARE(x->min(), -100.0);
    QCOMPARE(x->max(), 100.0);
    QCOMPARE(y->min(), -40.0);
    QCOMPARE(y->max(), 0.0);
    QVERIFY(roundTicks(x) && roundTicks(y));
    QCOMPARE(x->titleText(), QStringLiteral("Angle (deg)"));
    QCOMPARE(y->titleText(), QStringLiteral("Gain (dBi)"));

    const auto frame = [&] {
        QCoreApplication::processEvents();
        return chart->grab().toImage();
    };
    const QRect plot = chart->chartItem()->plotArea().toRect().adjusted(2, 2, -2, -2);
    const QColor live = chart->pathInfo(1)->color();
    const QColor dropped = chart->pathInfo(2)->color();
    // The cut across the whole plot, not a line at x = 0; nothing of the live trend.
    QImage picture = frame();
    // The cut spans 90% of the X axis.
    QVERIFY2(inkedColumns(picture, plot, dropped) > plot.width() * 8 / 10,
             qPrintable(QString::number(inkedColumns(picture, plot, dropped))));
    QCOMPARE(inkedColumns(picture, plot, live), 0);
    // The peak's guide line on the cut's axis.
    const QLineF peak = chart->pathInfo(2)->guideLine(1)->line();
    QVERIFY(std::abs(chart->chartItem()->mapToValue(peak.p1()).x()) < 0.2);

    // The poll, the trend and the record go on; the picture stays as it is.
    const int before = trendPoints().size();
    QVERIFY(plotReadings(4));
    QCOMPARE(trendPoints().size(), before + 4);
    QVERIFY(timer("readTimer")->isActive() || waitForReading());
    QCOMPARE(QRectF(QPointF(x->min(), y->min()), QPointF(x->max(), y->max())),
             QRectF(-100, -40, 200, 40));
    QCOMPARE(chart->pathInfo(2)->guideLine(1)->line(), peak);

    // Back with the chart's own button: the trend with its axes and every reading.
    auto *back = chart->findChild<QToolButton *>("btnChartShownSeries");
    QVERIFY(back && back->isVisible());
    QCOMPARE(back->text(), QStringLiteral("Back to Live Trend"));
    QTest::mouseClick(back, Qt::LeftButton);
    QVERIFY(!chart->showsDroppedSeries());
    QCOMPARE(x->min(), liveRanges.left());
    QCOMPARE(x->max(), liveRanges.right());
    QCOMPARE(x->titleText(), QStringLiteral("Last 10 minutes"));
    QCOMPARE(y->titleText(), QStringLiteral("Power[dBm]"));
    QVERIFY(roundTicks(y));
    QCOMPARE(trendPoints().size(), before + 4);
    for (const QPointF &p : trendPoints())
        QVERIFY(y->min() <= p.y() && p.y() <= y->max());
    picture = frame();
    QVERIFY(inkedColumns(picture, plot, live) > 0);
    QCOMPARE(inkedColumns(picture, plot, dropped), 0);

    // Closed, the trend keeps its round ticks; the dropped series can be shown again.
    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
    QVERIFY(roundTicks(y));
    QCOMPARE(back->text(), QStringLiteral("Show Dropped Series"));
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(x->min(), -100.0);
    QVERIFY(inkedColumns(frame(), plot, dropped) > plot.width() * 8 / 10);
}
