/*
 * Checks a GraphicsBase chart from the outside: its axes, the series made by resetChart, the
 * sliding time window, the Y autoscale, the drawn curve, the limit lines and the mouse handling.
 * Each test starts from a new, shown view; most feed readings through updateChart and then compare
 * three things that have to agree: the points in the QLineSeries, the ranges of the two value axes
 * and the positions in the path item. The helpers work out the expected positions from the axes
 * and the chart's own mapping, so a stale curve shows up as a mismatch. Some tests also look at
 * the pixels of a grabbed frame.
 */
#include "graphicsbase.h"
#include "mypathitem.h"
#include "pathinfo.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QOpenGLWidget>
#include <QScrollBar>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <cmath>
#include <memory>

// In Qt 5 the chart classes live in the QtCharts namespace; this opens it for the unqualified
// names below and has to follow the Qt Charts includes that define the macro.
QT_CHARTS_USE_NAMESPACE

namespace {

// The first axis in that direction. value(0) on an empty list gives null and qobject_cast passes
// null on, so a chart without a value axis there yields null rather than an assertion.
QValueAxis *axisOf(const GraphicsBase &view, Qt::Orientation orientation)
{
    return qobject_cast<QValueAxis *>(view.chartItem()->axes(orientation).value(0));
}

// A live reading as the main window feeds it: X in minutes since the trend started.
QPointF readingAt(int second, double dBm)
{
    // Dividing by 60.0 keeps the fraction: second 90 becomes 1.5 minutes.
    return QPointF(second / 60.0, dBm);
}

// Where the curve of a series must be drawn: the points inside the chart's ranges, clamped to the
// Y range, mapped the way the chart maps values.
QVector<QPointF> expectedPositions(const GraphicsBase &view, int id)
{
    QChart *chart = view.chartItem();
    const QValueAxis *x = axisOf(view, Qt::Horizontal);
    const QValueAxis *y = axisOf(view, Qt::Vertical);
    QVector<QPointF> positions;
    for (const QPointF &p : view.pathInfo(id)->series()->pointsVector()) {
        // Points beyond the X range are left out altogether, while points beyond the Y range stay
        // and are moved to its edge: with Y from -35 to -25, a reading of 50 is expected at -25.
        // Both ends of the X range count as inside.
        if (p.x() < x->min() || p.x() > x->max())
            continue;
        positions.append(chart->mapToPosition(QPointF(p.x(), qBound(y->min(), p.y(), y->max()))));
    }
    return positions;
}

// What a row of curveFollowsRangesAndSize does to the chart after the readings.
enum CurveChange { NoChange, NarrowX, NarrowY, Resize };

// Compares in order, point by point, with a tolerance of 1e-6 for rounding in the mapping. Two
// empty lists are equal, so a test that needs a curve to be there has to check that separately.
bool samePositions(const QVector<QPointF> &a, const QVector<QPointF> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (std::abs(a[i].x() - b[i].x()) > 1e-6 || std::abs(a[i].y() - b[i].y()) > 1e-6)
            return false;
    }
    return true;
}

// An item that takes presses and counts every mouse event the scene gives it.
class ProbeItem : public QGraphicsRectItem
{
public:
    explicit ProbeItem(const QRectF &rect)
        : QGraphicsRectItem(rect)
    {
        // QGraphicsItem ignores a press unless the item is movable or selectable. The flag makes
        // the probe accept it and become the mouse grabber, so that any later move or release
        // passed to the scene would reach it and be counted.
        setFlag(ItemIsMovable);
    }
    int presses = 0;
    int moves = 0;
    int releases = 0;
    int doubleClicks = 0;
    int wheels = 0;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        ++presses;
        QGraphicsRectItem::mousePressEvent(event);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override
    {
        ++moves;
        // The base handler is what moves a movable item, so a forwarded drag would show in pos()
        // as well as in the counter.
        QGraphicsRectItem::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        ++releases;
        QGraphicsRectItem::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override
    {
        ++doubleClicks;
        // The base handler calls mousePressEvent, so a double click that reached the probe would
        // raise presses too.
        QGraphicsRectItem::mouseDoubleClickEvent(event);
    }
    void wheelEvent(QGraphicsSceneWheelEvent *event) override
    {
        ++wheels;
        event->accept();
    }
};

} // namespace

// Qt Test runs the private slots in the order declared; a slot ending in _data fills the table for
// the test of the same name, which then runs once for each row.
class TestGraphicsBase : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and again before each data row, so no row sees the ranges or series
    // another one left behind.
    void init();
    void cleanup();

    void freshChartShowsStyledEmptyAxes();
    void titlesFollowPeriodOnRetranslate();
    void resetChartCreatesSeriesByName();
    void timeWindowSlidesAndSeriesStaysBounded();
    void shorterPeriodBoundsSeriesSooner();
    void yAutoscaleBracketsTheNewReading_data();
    void yAutoscaleBracketsTheNewReading();
    void tickLabelsAreRound();
    void limitLinesFollowTheYRange();
    void curveFollowsRangesAndSize_data();
    void curveFollowsRangesAndSize();
    void curveIsPainted();
    void curveFollowsTheAxesWhenTheLabelsChangeWidth_data();
    void curveFollowsTheAxesWhenTheLabelsChangeWidth();
    void unplacedGuideLinesPaintNothing();
    void clearChartDataRestartsTheWindow_data();
    void clearChartDataRestartsTheWindow();
    void readingForUnknownSeriesChangesNothing();
    void setXPeriodKeepsRangeUntilSetXRange();
    void setScaleLevelCentresTheYRange();
    void pressSelectsOneSeriesAtATime();
    void onlyPressesReachTheScene_data();
    void onlyPressesReachTheScene();
    void wheelNeitherScrollsNorReachesTheScene();
    void resizeSetsSceneRectAndChartSize();
    void pointStoreAddsNoOverlayToTheView();

private:
    // Owned here and replaced in init. Pointers to axes, series and items taken from it are good
    // only within one test, as cleanup destroys the view.
    std::unique_ptr<GraphicsBase> view;
};

void TestGraphicsBase::init()
{
    view = std::make_unique<GraphicsBase>(0, nullptr);
    view->resize(800, 450);
    view->show();
    // Waits until the window system has really shown the view, so that sizes and layout are
    // settled before a test measures positions or grabs pixels.
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
}

void TestGraphicsBase::cleanup()
{
    view.reset();
}

void TestGraphicsBase::freshChartShowsStyledEmptyAxes()
{
    QValueAxis *x = axisOf(*view, Qt::Horizontal);
    QValueAxis *y = axisOf(*view, Qt::Vertical);
    QVERIFY(x && y);
    QCOMPARE(x->min(), 0.0);
    QCOMPARE(x->max(), 10.0);
    // The tick count includes both ends: 11 ticks cut 0 to 10 into ten steps of one minute, and 6
    // ticks cut -80 to 20 into five steps of 20.
    QCOMPARE(x->tickCount(), 11);
    QCOMPARE(y->min(), -80.0);
    QCOMPARE(y->max(), 20.0);
    QCOMPARE(y->tickCount(), 6);
    QCOMPARE(x->titleText(), QStringLiteral("Last 10 minutes"));
    QCOMPARE(y->titleText(), QStringLiteral("Power[dBm]"));
    QCOMPARE(view->chartItem()->axes(Qt::Horizontal).first()->alignment(), Qt::AlignBottom);
    QCOMPARE(view->chartItem()->axes(Qt::Vertical).first()->alignment(), Qt::AlignLeft);

    for (QValueAxis *axis : {x, y}) {
        QCOMPARE(axis->labelFormat(), QStringLiteral("%.1f"));
        QCOMPARE(axis->linePen().color(), QColor(Qt::black));
        QCOMPARE(axis->linePen().width(), 1);
        QCOMPARE(axis->gridLinePen().color(), QColor(150, 150, 150, 255));
        // A pen of width 0 is cosmetic in Qt: it is drawn one pixel wide whatever the
        // transformation.
        QCOMPARE(axis->gridLinePen().width(), 0);
        QCOMPARE(axis->titleFont().family(), QStringLiteral("Microsoft YaHei"));
        // weight() returns an int in Qt 5, and QCOMPARE wants both sides of the same type, hence
        // the cast.
        QCOMPARE(axis->titleFont().weight(), int(QFont::Bold));
        QCOMPARE(axis->titleFont().pointSize(), 9);
    }
    QLegend *legend = view->chartItem()->legend();
    QVERIFY2(!legend->isVisible(), "the legend must stay hidden");
    QCOMPARE(legend->font().family(), QStringLiteral("Microsoft YaHei"));
    QCOMPARE(legend->alignment(), Qt::AlignLeft);
    QVERIFY(view->chartItem()->series().isEmpty());
    QCOMPARE(view->chartItem()->pos(), QPointF(0, 0));
}

// A new period does not touch the title by itself: the emptied X title stays empty after
// setXPeriod. Only retranslate writes both titles again, taking the period in force at that moment
// and overwriting a title set by hand.
void TestGraphicsBase::titlesFollowPeriodOnRetranslate()
{
    view->setAxisXTitle(QString());
    QVERIFY(axisOf(*view, Qt::Horizontal)->titleText().isEmpty());

    view->setXPeriod(30);
    QVERIFY(axisOf(*view, Qt::Horizontal)->titleText().isEmpty());
    view->setAxisYTitle(QStringLiteral("other"));
    view->retranslate();
    QCOMPARE(axisOf(*view, Qt::Horizontal)->titleText(), QStringLiteral("Last 30 minutes"));
    QCOMPARE(axisOf(*view, Qt::Vertical)->titleText(), QStringLiteral("Power[dBm]"));
}

// Ids count from 1 in the order of the names, so id 1 is names.at(0). The second reset has to
// replace the first one's series instead of adding to them, or the chart would hold four.
void TestGraphicsBase::resetChartCreatesSeriesByName()
{
    view->resetChart({"Power Meter"});
    view->resetChart({"A", "B", "C"});

    QChart *chart = view->chartItem();
    QCOMPARE(chart->series().size(), 3);
    const QList<QLegendMarker *> markers = chart->legend()->markers();
    QCOMPARE(markers.size(), 3);
    const QStringList names{"A", "B", "C"};
    for (int id = 1; id <= 3; ++id) {
        PathInfo *record = view->pathInfo(id);
        QVERIFY2(record, qPrintable(QStringLiteral("no series with id %1").arg(id)));
        QCOMPARE(record->name(), names.at(id - 1));
        QCOMPARE(markers.at(id - 1)->label(), names.at(id - 1));
        QCOMPARE(record->series()->attachedAxes().size(), 2);
        // The series keeps the points and the legend entry but stays hidden; the curve on screen
        // is the path item, which therefore has to be in the view's scene and share the series'
        // colour.
        QVERIFY(!record->series()->isVisible());
        QCOMPARE(record->pathItem()->scene(), view->scene());
        QCOMPARE(record->guideLine(8)->scene(), view->scene());
        QCOMPARE(record->width(), 2);
        QVERIFY(record->color().isValid());
        QCOMPARE(record->pathItem()->pen().color(), record->series()->color());
    }
    QVERIFY(!view->pathInfo(4));
    QVERIFY2(chart->series().size() == 3, "the first reset's series must be gone");
}

// One reading per second: the axis holds 0 to 10 up to the reading at 600 s, then shows the last
// ten minutes ending at each reading; the series never holds more than 601 points.
void TestGraphicsBase::timeWindowSlidesAndSeriesStaysBounded()
{
    view->resetChart({"Power Meter"});
    QValueAxis *x = axisOf(*view, Qt::Horizontal);
    QLineSeries *series = view->pathInfo(1)->series();
    for (int second = 0; second <= 700; ++second) {
        const QPointF reading = readingAt(second, -30.0 + (second % 7));
        view->updateChart(1, reading);
        // The window includes both of its ends: ten minutes at one reading a second are 600 steps
        // and so 601 points.
        QVERIFY2(series->count() <= 601,
                 qPrintable(QStringLiteral("%1 points at %2 s").arg(series->count()).arg(second)));
        // Second 600 is exactly 10.0 minutes and still fits the first window; second 601 is the
        // first to push it, to about 0.017 to 10.017.
        if (second <= 600) {
            QVERIFY2(
                x->min() == 0.0 && x->max() == 10.0,
                qPrintable(
                    QStringLiteral("X %1..%2 at %3 s").arg(x->min()).arg(x->max()).arg(second)));
        } else {
            QCOMPARE(x->max(), reading.x());
            // Compared with a tolerance, since subtracting ten minutes may round differently
            // inside the chart.
            QVERIFY(qFuzzyCompare(x->min(), reading.x() - 10.0));
        }
        QCOMPARE(series->at(series->count() - 1), reading);
    }
    QCOMPARE(series->count(), 601);
    // At second 700 the window starts at 700 - 600 = 100, and that reading sits exactly on the
    // edge and is kept. Its level is -30 + 100 % 7 = -28.
    QCOMPARE(series->at(0), readingAt(100, -30.0 + (100 % 7)));
    QVERIFY(samePositions(view->pathInfo(1)->pathItem()->points(), expectedPositions(*view, 1)));
}

// Five minutes are 300 steps, so seconds 100 to 400 remain, 301 points. The period and the range
// are set separately because setXPeriod leaves the axis as it is.
void TestGraphicsBase::shorterPeriodBoundsSeriesSooner()
{
    view->resetChart({"Power Meter"});
    view->setXPeriod(5);
    view->setXRange(0.0, 5.0);
    for (int second = 0; second <= 400; ++second)
        view->updateChart(1, readingAt(second, -20.0));
    QCOMPARE(view->pathInfo(1)->series()->count(), 301);
    QCOMPARE(axisOf(*view, Qt::Horizontal)->max(), 400 / 60.0);
    QVERIFY(qFuzzyCompare(axisOf(*view, Qt::Horizontal)->min(), 400 / 60.0 - 5.0));
}

void TestGraphicsBase::yAutoscaleBracketsTheNewReading_data()
{
    QTest::addColumn<QList<double>>("readings");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("ticks");

    // The data's range with 10 to spare on each side, widened outward to the tightest round
    // ticks in 4 to 7 steps.
    QTest::newRow("first reading after a clear") << QList<double>{-50.4} << -65.0 << -40.0 << 6;
    // For -50.4 the spare 10 gives -60.4 to -40.4. Widened outward to multiples of 5 that is -65
    // to -40: five steps, six ticks. A repeated level must not move it.
    QTest::newRow("second reading at the same level")
        << QList<double>{-50.4, -50.4} << -65.0 << -40.0 << 6;
    QTest::newRow("whole numbers") << QList<double>{-30.0, -25.0} << -40.0 << -15.0 << 6;
    // The lowest and highest readings count, not the last: -20.2 and -19.6 give -30.2 to -9.6,
    // widened to -35 to -5, which is six steps of 5.
    QTest::newRow("steady readings keep a tight axis")
        << QList<double>{-20.2, -19.6, -19.9, -20.0} << -35.0 << -5.0 << 7;
    QTest::newRow("four steps") << QList<double>{-30.0, -30.0} << -40.0 << -20.0 << 5;
    // The lower end becomes -40.4, just past the tick at -40, so the axis has to reach down to -45
    // and gains a step over the row before.
    QTest::newRow("a fifth step for the alignment")
        << QList<double>{-30.0, -30.4} << -45.0 << -20.0 << 6;
    // From -60 to 40.2 the step is 20. The upper end passes 40 by a little and goes on to 60,
    // giving six steps; the row below does the same downward, from -100.5 to -120.
    QTest::newRow("jump far above the range") << QList<double>{-50.0, 30.2} << -60.0 << 60.0 << 7;
    QTest::newRow("jump far below the range") << QList<double>{-20.0, -90.5} << -120.0 << 0.0 << 7;
}

void TestGraphicsBase::yAutoscaleBracketsTheNewReading()
{
    QFETCH(QList<double>, readings);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, ticks);

    view->resetChart({"Power Meter"});
    int second = 0;
    for (double dBm : readings)
        view->updateChart(1, readingAt(second++, dBm));

    QValueAxis *y = axisOf(*view, Qt::Vertical);
    QVERIFY2(y->min() == min && y->max() == max,
             qPrintable(QStringLiteral("Y %1..%2, expected %3..%4")
                            .arg(y->min())
                            .arg(y->max())
                            .arg(min)
                            .arg(max)));
    QCOMPARE(y->tickCount(), ticks);

    // The newest reading is drawn at its own value, not clipped to an edge of the old range.
    const QVector<QPointF> drawn = view->pathInfo(1)->pathItem()->points();
    QVERIFY(!drawn.isEmpty());
    // The counter was raised after each reading, so the newest one lies at second - 1.
    const QPointF newest = view->chartItem()->mapToPosition(readingAt(second - 1, readings.last()));
    QVERIFY2(std::abs(drawn.last().y() - newest.y()) < 1e-6,
             qPrintable(QStringLiteral("newest reading drawn at y %1, belongs at %2")
                            .arg(drawn.last().y())
                            .arg(newest.y())));
}

void TestGraphicsBase::curveFollowsRangesAndSize_data()
{
    // The column holds an int because a column's type has to be known to Qt's meta-type system,
    // and CurveChange is not registered there.
    QTest::addColumn<int>("change");
    QTest::newRow("readings only") << int(NoChange);
    QTest::newRow("X range 2 to 5") << int(NarrowX);
    QTest::newRow("Y range clamps") << int(NarrowY);
    QTest::newRow("view resized") << int(Resize);
}

void TestGraphicsBase::curveFollowsRangesAndSize()
{
    QFETCH(int, change);

    view->resetChart({"Power Meter"});
    // A swing wide enough to change the width of the Y labels on the way.
    for (int second = 0; second < 400; ++second)
        view->updateChart(1, readingAt(second, -30.0 + 80.0 * std::sin(second * 0.02)));

    switch (change) {
    case NarrowX:
        view->setXRange(2.0, 5.0);
        break;
    case NarrowY:
        // Two steps of 5 around -30 make -35 to -25, while the readings swing between about -110
        // and 50, so the curve has to run along both edges.
        view->setScaleLevel(2, 5.0, -30.0);
        break;
    case Resize:
        view->resize(600, 300);
        // Runs the event loop until the new size has arrived; the expected positions are worked
        // out only after that.
        QTRY_COMPARE(view->size(), QSize(600, 300));
        break;
    default:
        break;
    }
    const QVector<QPointF> expected = expectedPositions(*view, 1);
    const QVector<QPointF> drawn = view->pathInfo(1)->pathItem()->points();
    QVERIFY2(samePositions(drawn, expected),
             qPrintable(QStringLiteral("%1 positions drawn, %2 expected, or some misplaced")
                            .arg(drawn.size())
                            .arg(expected.size())));
    // Makes sure the narrowing really left points out: at one reading a second, minutes 2 to 5
    // hold seconds 120 to 300, which is 181 of the 400 points.
    if (change == NarrowX)
        QVERIFY(expected.size() < view->pathInfo(1)->series()->count());
}

void TestGraphicsBase::curveIsPainted()
{
    view->resetChart({"Power Meter"});
    for (int second = 0; second < 300; ++second)
        view->updateChart(1, readingAt(second, -30.0 + 10.0 * std::sin(second * 0.05)));
    const QColor colour = view->pathInfo(1)->color();
    const QImage frame = view->grab().toImage();
    int inked = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 8 && std::abs(c.green() - colour.green()) < 8
                && std::abs(c.blue() - colour.blue()) < 8)
                ++inked;
        }
    }
    // The readings cover seconds 0 to 299 of a ten-minute axis, so the curve spans only about half
    // of the plot's width; the threshold allows for that and for edge pixels blended with the
    // background.
    QVERIFY2(inked > 600,
             qPrintable(QStringLiteral("only %1 pixels in the series colour").arg(inked)));
}

void TestGraphicsBase::curveFollowsTheAxesWhenTheLabelsChangeWidth_data()
{
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    QTest::newRow("labels widen: -5 to -150") << -5.0 << -150.0;
    QTest::newRow("labels narrow: -150 to -5") << -150.0 << -5.0;
}

// A reading that changes the width of the Y labels moves the plot area once Qt Charts has laid
// the axes out; the curve, and its first point on the Y axis, must move with it.
void TestGraphicsBase::curveFollowsTheAxesWhenTheLabelsChangeWidth()
{
    QFETCH(double, before);
    QFETCH(double, after);

    view->resetChart({"Power Meter"});
    view->setXPeriod(1);
    view->setXRange(0.0, 1.0);
    for (int second = 0; second < 10; ++second)
        view->updateChart(1, readingAt(second, before));
    // Qt Charts lays the axes out from the event loop, so the plot area's left edge is up to date
    // only once pending events have run. The same goes for the second call below.
    QCoreApplication::processEvents();
    const double leftBefore = view->chartItem()->plotArea().left();

    // Enough readings at the new level that the old ones have left the one-minute window.
    for (int second = 10; second < 80; ++second)
        view->updateChart(1, readingAt(second, after));
    QCoreApplication::processEvents();

    QChart *chart = view->chartItem();
    const double left = chart->plotArea().left();
    // Guards the test itself: if both levels had labels of the same width, nothing would move and
    // the checks below would pass without testing anything.
    QVERIFY2(std::abs(left - leftBefore) > 5,
             qPrintable(QStringLiteral("the plot area did not move (%1 to %2): no fixture")
                            .arg(leftBefore)
                            .arg(left)));
    const QVector<QPointF> drawn = view->pathInfo(1)->pathItem()->points();
    QVERIFY(!drawn.isEmpty());
    const QPointF first = view->pathInfo(1)->series()->at(0);
    // The last reading is at second 79, so the one-minute window starts at 19, and the reading of
    // that second lies right on the Y axis.
    QCOMPARE(first.x(), axisOf(*view, Qt::Horizontal)->min());
    QVERIFY2(std::abs(drawn.first().x() - left) < 0.5,
             qPrintable(QStringLiteral("first point drawn at x %1, the Y axis is at %2")
                            .arg(drawn.first().x())
                            .arg(left)));
    QVERIFY(samePositions(drawn, expectedPositions(*view, 1)));

    // What is painted agrees: the curve's colour reaches the axis, and not beyond it.
    const QImage frame = view->grab().toImage();
    const QColor colour = view->pathInfo(1)->color();
    // Tells whether a pixel column holds the curve's colour anywhere. The tolerance is wider than
    // in curveIsPainted, so pixels partly blended with the background count too.
    const auto inked = [&](int x) {
        for (int y = 0; y < frame.height(); ++y) {
            const QColor c = frame.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 30 && std::abs(c.green() - colour.green()) < 30
                && std::abs(c.blue() - colour.blue()) < 30)
                return true;
        }
        return false;
    };
    // The plot area's edge may fall between pixels. The columns tested lie two to the right and
    // four to the left of the rounded edge, which leaves room for the rounding and the width of
    // the stroke.
    const int axisColumn = int(std::lround(left));
    QVERIFY2(inked(axisColumn + 2), "the curve does not start at the Y axis");
    QVERIFY2(!inked(axisColumn - 4), "the curve starts left of the Y axis");
}

// The guide lines wait at (0,0)-(0,0) until they are placed; the chart's top left corner must
// stay as blank as the rest of its margin.
void TestGraphicsBase::unplacedGuideLinesPaintNothing()
{
    view->resetChart({"Power Meter", "Loss"});
    const QImage frame = view->grab().toImage();
    // A pixel in the chart's margin, away from the corner, serves as the reference, so the test
    // does not depend on the theme's background colour.
    const QColor background = frame.pixelColor(10, 10);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            QVERIFY2(frame.pixelColor(x, y) == background,
                     qPrintable(QStringLiteral("ink at (%1,%2)").arg(x).arg(y)));
    }
}

void TestGraphicsBase::clearChartDataRestartsTheWindow_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("nextMin");
    // With the points gone only -12.5 counts: -22.5 to -2.5 widens to -25 to 0.
    QTest::newRow("live series") << 1 << -25.0;
    // Here the old readings, -40 to -36, still count beside -12.5: -50 to -2.5 widens to -50 to 0
    // in steps of 10.
    QTest::newRow("no such series, old points stay") << 9 << -50.0;
}

void TestGraphicsBase::clearChartDataRestartsTheWindow()
{
    QFETCH(int, index);
    QFETCH(double, nextMin);

    view->resetChart({"Power Meter"});
    view->setXPeriod(5);
    for (int second = 0; second < 500; ++second)
        view->updateChart(1, readingAt(second, -40.0 + (second % 5)));
    QValueAxis *y = axisOf(*view, Qt::Vertical);
    const double yMin = y->min();
    const double yMax = y->max();
    const QPainterPath drawn = view->pathInfo(1)->pathItem()->path();

    // Clearing sets the X range back to the start of the period even when no series has that
    // index; the Y range waits for the next reading.
    view->clearChartData(index);
    QCOMPARE(axisOf(*view, Qt::Horizontal)->min(), 0.0);
    QCOMPARE(axisOf(*view, Qt::Horizontal)->max(), 5.0);
    QCOMPARE(y->min(), yMin);
    QCOMPARE(y->max(), yMax);
    // Of the 500 readings the five-minute window kept the last 301, seconds 199 to 499, and
    // clearing an unknown index leaves them there.
    QCOMPARE(view->pathInfo(1)->series()->count(), index == 1 ? 0 : 301);
    QVERIFY2(view->pathInfo(1)->pathItem()->path() == drawn,
             "the old curve must stay until the next reading");

    // Time starts again at 0 as well, so the X range has to stay at 0 to 5.
    view->updateChart(1, readingAt(0, -12.5));
    QCOMPARE(y->min(), nextMin);
    QCOMPARE(y->max(), 0.0);
    QCOMPARE(axisOf(*view, Qt::Horizontal)->max(), 5.0);
}

// The lowest reading less 10 is -29.37 and the highest plus 10 is -5.32, which widen to -30 and
// -5: five steps of 5. All ticks are whole numbers, so the labels drop the decimal a fresh chart
// shows.
void TestGraphicsBase::tickLabelsAreRound()
{
    view->resetChart({"Power Meter"});
    int second = 0;
    for (double dBm : {-19.37, -15.32, -16.05})
        view->updateChart(1, readingAt(second++, dBm));
    QValueAxis *y = axisOf(*view, Qt::Vertical);
    QCOMPARE(y->tickCount(), 6);
    QCOMPARE(y->min(), -30.0);
    QCOMPARE(y->max(), -5.0);
    QCOMPARE(y->labelFormat(), QString("%.0f"));
}

void TestGraphicsBase::limitLinesFollowTheYRange()
{
    view->resetChart({"Power Meter"});
    view->setLimitLines(-20.0, -35.0);
    for (int second = 0; second < 3; ++second)
        view->updateChart(1, readingAt(second, -25.0));
    // Y is now -40 to -10 over the plot area.
    const QRectF area = view->chartItem()->plotArea();
    // The same two items are used to the end of the test: the chart has to move, show and hide its
    // lines, not replace them, or these pointers would dangle.
    QGraphicsLineItem *upper = view->limitLine(0);
    QGraphicsLineItem *lower = view->limitLine(1);
    QVERIFY(upper->isVisible() && lower->isVisible());
    // Only the Y of the mapped point is used, so the X value passed in does not matter.
    QCOMPARE(upper->line().y1(), view->chartItem()->mapToPosition(QPointF(0, -20.0)).y());
    QCOMPARE(lower->line().y1(), view->chartItem()->mapToPosition(QPointF(0, -35.0)).y());
    QCOMPARE(upper->line().x1(), area.left());
    QCOMPARE(upper->line().x2(), area.right());
    QVERIFY(upper->pen().style() == Qt::DashLine);

    view->resize(view->width() - 100, view->height() - 60);
    QCOMPARE(upper->line().x2(), view->chartItem()->plotArea().right());

    // A reading far below moves the range away from the upper limit: its line goes.
    view->updateChart(1, readingAt(3, -90.0));
    // At second 699 the ten-minute window begins at 99, so the three readings at -25 have left it
    // and no longer hold the Y range up near the upper limit.
    for (int second = 4; second < 700; ++second)
        view->updateChart(1, readingAt(second, -90.0));
    QVERIFY2(!upper->isVisible(), "a limit outside the Y range must not be drawn on the frame");
    view->setLimitLines(std::nullopt, std::nullopt);
    QVERIFY(!lower->isVisible());
}

void TestGraphicsBase::readingForUnknownSeriesChangesNothing()
{
    view->resetChart({"Power Meter"});
    view->updateChart(1, readingAt(0, -30.0));
    // Had this reading been taken, its 15 minutes would have slid the X range and its 50 dBm
    // raised the Y range; both maxima still fit the reading before it.
    view->updateChart(5, readingAt(900, 50.0));
    QCOMPARE(axisOf(*view, Qt::Horizontal)->max(), 10.0);
    QCOMPARE(axisOf(*view, Qt::Vertical)->max(), -20.0);
    QCOMPARE(view->pathInfo(1)->series()->count(), 1);
}

void TestGraphicsBase::setXPeriodKeepsRangeUntilSetXRange()
{
    view->resetChart({"Power Meter"});
    view->setXPeriod(5);
    QCOMPARE(axisOf(*view, Qt::Horizontal)->max(), 10.0);
    QCOMPARE(view->xPeriod(), 5);
    view->setXRange(0.0, 5.0);
    QCOMPARE(axisOf(*view, Qt::Horizontal)->min(), 0.0);
    QCOMPARE(axisOf(*view, Qt::Horizontal)->max(), 5.0);
}

void TestGraphicsBase::setScaleLevelCentresTheYRange()
{
    view->setXRange(1.0, 4.0);
    // Four steps of 10 centred on 0 give -20 to 20 with five ticks. The X range was set first, to
    // show that this call leaves it alone.
    view->setScaleLevel(4, 10.0, 0.0);
    QValueAxis *y = axisOf(*view, Qt::Vertical);
    QCOMPARE(y->min(), -20.0);
    QCOMPARE(y->max(), 20.0);
    QCOMPARE(y->tickCount(), 5);
    QCOMPARE(axisOf(*view, Qt::Horizontal)->min(), 1.0);
    QCOMPARE(axisOf(*view, Qt::Horizontal)->max(), 4.0);
}

// Two flat curves far apart: a press on one selects it and clears the other; a press on empty
// chart area changes nothing. The first curve pressed must not keep the mouse grab, or the
// second press would go to it. A press reaches a curve only on its stroke, so the presses are on
// the lines themselves.
void TestGraphicsBase::pressSelectsOneSeriesAtATime()
{
    view->resetChart({"Power Meter", "Pattern"});
    QVector<QPointF> upper, lower;
    for (int i = 0; i <= 10; ++i) {
        upper.append(QPointF(i, -10.0));
        lower.append(QPointF(i, -60.0));
    }
    // The points go straight into the series, past updateChart, so the Y range stays as it was and
    // has to include both -10 and -60. The positions read below are taken after setXRange.
    view->pathInfo(1)->series()->replace(upper);
    view->pathInfo(2)->series()->replace(lower);
    view->setXRange(0.0, 10.0);
    MyPathItem *first = view->pathInfo(1)->pathItem();
    MyPathItem *second = view->pathInfo(2)->pathItem();
    const QPoint onFirst = first->points().at(5).toPoint();
    const QPoint onSecond = second->points().at(5).toPoint();
    // Halfway between the curves, at about -35 dBm, far from either stroke.
    const QPoint empty = (onFirst + onSecond) / 2;

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onFirst);
    QVERIFY(first->isSelected());
    QVERIFY(!second->isSelected());

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onSecond);
    QVERIFY(second->isSelected());
    QVERIFY2(!first->isSelected(), "selecting one series must clear the other");

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, empty);
    QVERIFY(second->isSelected());
    QVERIFY(!first->isSelected());
}

void TestGraphicsBase::onlyPressesReachTheScene_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("press, drag and release") << "drag";
    QTest::newRow("double click") << "double";
}

// A movable probe item stands in for anything in the scene: a drag must not move it, and it
// must see neither move nor release nor double click.
void TestGraphicsBase::onlyPressesReachTheScene()
{
    QFETCH(QString, gesture);

    auto *probe = new ProbeItem(QRectF(300, 150, 100, 100));
    // Raised above the chart's own items, so that the press lands on the probe and not on
    // something covering it. The scene owns the probe once it is added.
    probe->setZValue(10);
    view->scene()->addItem(probe);
    QList<const GraphicsBase *> doubleClicks;
    connect(view.get(), &GraphicsBase::doubleClick,
            [&doubleClicks](const GraphicsBase *sender) { doubleClicks.append(sender); });
    // The centre of the probe. Scene and viewport coordinates are the same here, as the scene
    // rectangle starts at (0,0) and matches the view's size.
    const QPoint inside(350, 200);

    if (gesture == "drag") {
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, inside);
        // Built by hand so that it carries the held left button, without which a movable item
        // would not follow the move. The end point, (390,230), is still over the probe.
        QMouseEvent move(QEvent::MouseMove, QPointF(inside + QPoint(40, 30)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, inside + QPoint(40, 30));
        QCOMPARE(probe->presses, 1);
        QCOMPARE(doubleClicks.count(), 0);
    } else {
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, inside);
        QCOMPARE(doubleClicks.count(), 1);
        QCOMPARE(doubleClicks.first(), view.get());
    }
    QCOMPARE(probe->moves, 0);
    QCOMPARE(probe->releases, 0);
    QCOMPARE(probe->doubleClicks, 0);
    QCOMPARE(probe->pos(), QPointF(0, 0));
}

void TestGraphicsBase::wheelNeitherScrollsNorReachesTheScene()
{
    auto *probe = new ProbeItem(QRectF(300, 150, 100, 100));
    view->scene()->addItem(probe);
    const QPoint inside(350, 200);
    // An angle delta of 120 is one notch of an ordinary wheel, turned away from the user.
    QWheelEvent wheel(QPointF(inside), view->viewport()->mapToGlobal(inside), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);

    // It zooms the power axis only (tst_trendview).
    QCOMPARE(probe->wheels, 0);
    QVERIFY(view->transform().isIdentity());
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->minimum());
    QCOMPARE(axisOf(*view, Qt::Horizontal)->max(), 10.0);
}

// With the scene rectangle equal to the view's own, one scene unit is one pixel; the mouse tests
// count on this when they use curve positions as viewport positions.
void TestGraphicsBase::resizeSetsSceneRectAndChartSize()
{
    view->resize(800, 400);
    QTRY_COMPARE(view->size(), QSize(800, 400));
    QCOMPARE(view->scene()->sceneRect(), QRectF(0, 0, 800, 400));
    QCOMPARE(view->chartItem()->size(), QSizeF(800, 400));
}

// The series are OpenGL series so that Qt Charts does not stroke them; the overlay widget it
// makes for them must not end up on the visible view.
void TestGraphicsBase::pointStoreAddsNoOverlayToTheView()
{
    view->resetChart({"Power Meter", "Pattern"});
    view->updateChart(1, readingAt(0, -30.0));
    // Gives Qt Charts the chance to create the overlay before the test looks for it; the search
    // covers children at any depth.
    QCoreApplication::processEvents();
    QVERIFY2(view->findChildren<QOpenGLWidget *>().isEmpty(),
             "an OpenGL overlay was put on the chart view");
    // Confirms that the series really are OpenGL series, since without that no overlay would be
    // made in the first place.
    QVERIFY(view->pathInfo(1)->series()->useOpenGL());
}

// Widgets need a full QApplication, which this macro creates. The moc file is included after it
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestGraphicsBase)
#include "tst_graphicsbase.moc"
