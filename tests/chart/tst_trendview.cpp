// What the operator does with the live trend: a pause drawn as a break, the power axis fixed,
// zoomed with the wheel and panned with a drag, the read-out of the nearest point and clock time
// on the time axis.
#include "graphicsbase.h"
#include "mypathitem.h"
#include "pathinfo.h"

#include <QApplication>
#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <cmath>
#include <memory>

QT_CHARTS_USE_NAMESPACE

namespace {

QPointF readingAt(int second, double dBm)
{
    return QPointF(second / 60.0, dBm);
}

// The view position of a value pair, as the chart maps it.
QPoint positionOf(const GraphicsBase &view, const QPointF &value)
{
    return view.chartItem()->mapToPosition(value).toPoint();
}

void sendWheel(QWidget *viewport, const QPoint &at, int angle)
{
    QWheelEvent wheel(QPointF(at), viewport->mapToGlobal(at), QPoint(), QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

void sendMove(QWidget *viewport, const QPoint &at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

// The object names of the context menu's entries at pos; then choose triggers the one named.
QStringList contextMenuAt(GraphicsBase &view, const QPoint &pos, const QString &choose = {})
{
    QStringList names;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            names << action->objectName();
            if (!choose.isEmpty() && action->objectName() == choose)
                chosen = action;
        }
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view.viewport(), &event);
    return names;
}

} // namespace

class TestTrendView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pauseIsDrawnAsABreak();
    void fixedRangeHoldsUntilAutoScale();
    void wheelZoomsThePowerAxisAboutThePointer_data();
    void wheelZoomsThePowerAxisAboutThePointer();
    void dragPansThePowerAxis();
    void readoutNamesTheNearestPoint_data();
    void readoutNamesTheNearestPoint();
    void clockTimeLabelsTheTimeAxis();

private:
    std::unique_ptr<GraphicsBase> view;
};

void TestTrendView::init()
{
    view = std::make_unique<GraphicsBase>(0, nullptr);
    view->resize(800, 450);
    view->resetChart({"Power Meter"});
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
}

void TestTrendView::cleanup()
{
    view.reset();
}

// Readings at -30 dBm, then a pause of a minute, then readings at -40 dBm: on the real window,
// no pixel of the curve's colour lies in the columns of the pause, while both stretches are
// drawn. Before the pause a line would cross it diagonally.
void TestTrendView::pauseIsDrawnAsABreak()
{
    for (int second = 0; second <= 60; ++second)
        view->updateChart(1, readingAt(second, -30.0));
    for (int second = 61; second < 120; ++second)
        view->breakSeries(1);
    for (int second = 120; second <= 180; ++second)
        view->updateChart(1, readingAt(second, -40.0));
    QCoreApplication::processEvents();

    const QColor colour = view->pathInfo(1)->color();
    const QImage frame = view->grab().toImage();
    const auto inkedColumn = [&](int x) {
        for (int y = 0; y < frame.height(); ++y) {
            const QColor c = frame.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < 60)
                return true;
        }
        return false;
    };
    const int endOfFirst = positionOf(*view, readingAt(60, -30.0)).x();
    const int startOfSecond = positionOf(*view, readingAt(120, -40.0)).x();
    QVERIFY(startOfSecond - endOfFirst > 40);
    QVERIFY2(inkedColumn(endOfFirst - 10), "the stretch before the pause is drawn");
    QVERIFY2(inkedColumn(startOfSecond + 10), "the stretch after the pause is drawn");
    for (int x = endOfFirst + 4; x <= startOfSecond - 4; ++x)
        QVERIFY2(!inkedColumn(x),
                 qPrintable(QStringLiteral("a line across the pause at x %1").arg(x)));

    // Once the readings before the pause slid out of the window, the curve is one stretch again.
    view->setXPeriod(1);
    for (int second = 181; second <= 300; ++second)
        view->updateChart(1, readingAt(second, -40.0));
    for (const QPointF &p : view->pathInfo(1)->pathItem()->points())
        QVERIFY(!std::isnan(p.x()));
}

// A fixed range replaces the autoscale, keeps through readings far outside it, and "Auto scale"
// from the context menu brings the autoscale's range back.
void TestTrendView::fixedRangeHoldsUntilAutoScale()
{
    view->updateChart(1, readingAt(0, -30.0));
    QVERIFY(view->isAutoScale());
    const QPair<double, double> autoRange(view->powerAxis()->min(), view->powerAxis()->max());

    view->setRangeQuestion([](QWidget *, ValueSpan shown) -> std::optional<ValueSpan> {
        if (shown.low > shown.high)
            return std::nullopt;
        return ValueSpan{-30.5, -29.5}; // a dB, to read its tenths
    });
    const QPoint inside(400, 200);
    const QStringList offered = contextMenuAt(*view, inside, "actionFixedYRange");
    QVERIFY2(offered.contains("actionAutoScale") && offered.contains("actionClockTime"),
             qPrintable(offered.join(' ')));
    QVERIFY(!view->isAutoScale());
    QCOMPARE(view->powerAxis()->min(), -30.5);
    QCOMPARE(view->powerAxis()->max(), -29.5);
    QCOMPARE(view->powerAxis()->labelFormat(), QStringLiteral("%.1f"));
    QCOMPARE(view->powerAxis()->tickType(), QValueAxis::TicksDynamic);

    view->updateChart(1, readingAt(1, -60.0));
    QCOMPARE(view->powerAxis()->min(), -30.5);
    QCOMPARE(view->powerAxis()->max(), -29.5);

    contextMenuAt(*view, inside, "actionAutoScale");
    QVERIFY(view->isAutoScale());
    QVERIFY(view->powerAxis()->min() <= -70.0);
    QVERIFY(view->powerAxis()->max() >= autoRange.second - 1e-9);
    QCOMPARE(view->powerAxis()->tickType(), QValueAxis::TicksFixed);

    // The dialog the menu opens by default takes from and to.
    view->setRangeQuestion({});
    view->setFixedYRange(-20.0, -25.0);
    QCOMPARE(view->powerAxis()->min(), -25.0);
    QCOMPARE(view->powerAxis()->max(), -20.0);
}

void TestTrendView::wheelZoomsThePowerAxisAboutThePointer_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<double>("level"); // where the pointer is
    QTest::newRow("in about a level in the plot") << 120 << -35.0;
    QTest::newRow("out about a level in the plot") << -240 << -20.0;
    QTest::newRow("in over the axis' labels") << 360 << -38.0;
}

void TestTrendView::wheelZoomsThePowerAxisAboutThePointer()
{
    QFETCH(int, angle);
    QFETCH(double, level);
    view->updateChart(1, readingAt(0, -30.0));
    const double span = view->powerAxis()->max() - view->powerAxis()->min();
    QPoint at = positionOf(*view, QPointF(5.0, level));
    if (QString(QTest::currentDataTag()).contains("labels"))
        at.setX(int(view->chartItem()->plotArea().left()) - 15);
    const double before = view->chartItem()->mapToValue(QPointF(at)).y();

    sendWheel(view->viewport(), at, angle);

    QVERIFY(!view->isAutoScale());
    const double zoomed = view->powerAxis()->max() - view->powerAxis()->min();
    QVERIFY2(std::abs(zoomed - span * std::pow(0.8, angle / 120.0)) < 1e-6,
             qPrintable(QString::number(zoomed)));
    // The level under the pointer stays under it.
    const double after = view->chartItem()->mapToValue(QPointF(at)).y();
    QVERIFY2(std::abs(after - before) < 1e-6,
             qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    // Readings do not undo it.
    view->updateChart(1, readingAt(1, -31.0));
    QVERIFY(std::abs(view->powerAxis()->max() - view->powerAxis()->min() - zoomed) < 1e-9);
}

void TestTrendView::dragPansThePowerAxis()
{
    view->updateChart(1, readingAt(0, -30.0));
    const double min = view->powerAxis()->min();
    const double max = view->powerAxis()->max();
    const QRectF area = view->chartItem()->plotArea();
    const double perPixel = (max - min) / area.height();
    const QPoint from(400, 200);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    sendMove(view->viewport(), from + QPoint(0, 20), Qt::LeftButton);
    sendMove(view->viewport(), from + QPoint(5, 50), Qt::LeftButton);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from + QPoint(5, 50));

    // Dragged down by 50 pixels: the levels move down with the pointer, the span stays.
    QVERIFY(std::abs(view->powerAxis()->min() - (min + 50 * perPixel)) < 1e-6);
    QVERIFY(std::abs(view->powerAxis()->max() - (max + 50 * perPixel)) < 1e-6);
    QVERIFY(!view->isAutoScale());
    // A move without a button afterwards pans no more.
    sendMove(view->viewport(), from + QPoint(5, 90));
    QVERIFY(std::abs(view->powerAxis()->min() - (min + 50 * perPixel)) < 1e-6);
}

void TestTrendView::readoutNamesTheNearestPoint_data()
{
    QTest::addColumn<bool>("clock");
    QTest::addColumn<QString>("text");
    QTest::newRow("minutes") << false << "2.00 min  -33.00 dBm";
    QTest::newRow("clock time") << true << "12:02:00  -33.00 dBm";
}

void TestTrendView::readoutNamesTheNearestPoint()
{
    QFETCH(bool, clock);
    QFETCH(QString, text);
    view->setTimeOrigin(QDateTime(QDate(2024, 3, 5), QTime(12, 0, 0)));
    view->setClockTime(clock);
    for (int second = 0; second <= 240; second += 30)
        view->updateChart(1, readingAt(second, second == 120 ? -33.0 : -30.0));
    QGraphicsSimpleTextItem *readout = view->cursorReadout();
    QVERIFY(!readout->isVisible());

    // A little off the point of minute 2, nearer to it than to its neighbours.
    const QPoint near = positionOf(*view, QPointF(2.1, -32.0));
    sendMove(view->viewport(), near);
    QVERIFY(readout->isVisible());
    QCOMPARE(readout->text(), text);
    const QRectF box = readout->mapRectToScene(readout->boundingRect());
    QVERIFY(view->chartItem()->plotArea().contains(box));

    // Off the plot it goes.
    sendMove(view->viewport(), QPoint(2, 2));
    QVERIFY(!readout->isVisible());
}

// With clock time the time axis reads hh:mm at round minutes from the trend's start, follows the
// window as it slides, and gives way to minutes again.
void TestTrendView::clockTimeLabelsTheTimeAxis()
{
    view->setTimeOrigin(QDateTime(QDate(2024, 3, 5), QTime(14, 58, 30)));
    view->updateChart(1, readingAt(0, -30.0));
    view->setClockTime(true);
    QVERIFY(view->showsClockTime());
    auto *clock = qobject_cast<QCategoryAxis *>(view->timeAxis());
    QVERIFY(clock);
    for (QAbstractAxis *axis : view->chartItem()->axes(Qt::Horizontal))
        QCOMPARE(axis->isVisible(), axis == clock);
    QCOMPARE(clock->categoriesLabels(), QStringList({"15:00", "15:02", "15:04", "15:06", "15:08"}));
    QCOMPARE(clock->endValue("15:02"), 3.5);
    QCOMPARE(clock->min(), 0.0);
    QCOMPARE(clock->max(), 10.0);
    // The curve is drawn where it was.
    const QPointF drawn = view->pathInfo(1)->pathItem()->points().first();
    QCOMPARE(drawn, view->chartItem()->mapToPosition(QPointF(0.0, -30.0)));

    for (int second = 1; second <= 900; second += 60)
        view->updateChart(1, readingAt(second, -30.0));
    QCOMPARE(clock->categoriesLabels().first(), QStringLiteral("15:04"));

    view->setClockTime(false);
    QVERIFY(!qobject_cast<QCategoryAxis *>(view->timeAxis()));
    QCOMPARE(view->timeAxis()->labelFormat(), QStringLiteral("%.1f"));
    QCOMPARE(view->timeAxis()->max(), 841 / 60.0);
}

QTEST_MAIN(TestTrendView)
#include "tst_trendview.moc"
