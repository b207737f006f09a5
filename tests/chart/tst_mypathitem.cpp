/*
 * Checks how a curve item on a chart draws its points, decides whether a press is near the line
 * and announces a selection, and how the record that owns the item passes that on. Items are given
 * points through setPoints() and then asked for their path, their points or a hit; the selection
 * tests follow a press or a selectIfHit() call to what it changes or emits. The tests build their
 * own items, scenes and charts, so they share no state and can run in any order.
 */
#include "mypathitem.h"
#include "pathinfo.h"

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainterPath>
#include <QSignalSpy>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtTest>

#include <cmath>

QT_CHARTS_USE_NAMESPACE

using Positions = QList<QPointF>;

class TestMyPathItem : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first, to fill the table for the slot of the same name,
    // which then runs once per row.
    void hitTestMeasuresToTheLine_data();
    void hitTestMeasuresToTheLine();
    void emptyListKeepsTheCurveDrawnLast();
    void denseCurveKeepsEveryColumnsExtremes();
    void onlyLeftPressSelects_data();
    void onlyLeftPressSelects();
    void selectIfHitReportsTheSeriesOnlyWhenNear();
    void recordRelaysSelectionAndStylesItsParts();
    void deletedRecordLeavesItsChart();
};

void TestMyPathItem::hitTestMeasuresToTheLine_data()
{
    QTest::addColumn<Positions>("positions");
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<bool>("near");

    // The reach is counted along x or along y, not at right angles to the line: (56, 50) is 6 to
    // the side and must be far, although its perpendicular distance is only 6 / √2 = 4.24.
    const Positions diagonal{{0, 0}, {100, 100}};
    QTest::newRow("diagonal, 5 to the side") << diagonal << QPointF(55, 50) << true;
    QTest::newRow("diagonal, 6 to the side") << diagonal << QPointF(56, 50) << false;
    QTest::newRow("diagonal, 5 below") << diagonal << QPointF(50, 55) << true;
    QTest::newRow("on the extension past the end") << diagonal << QPointF(103, 103) << false;
    // (101, 100) is beyond the end in x, but its y is within the segment's 0 to 100 and the line
    // is 1 away along x, so it counts; (103, 103) is outside both spans.
    QTest::newRow("past the end, height in span") << diagonal << QPointF(101, 100) << true;

    const Positions flat{{0, 50}, {100, 50}};
    QTest::newRow("flat, 5 above") << flat << QPointF(30, 45) << true;
    QTest::newRow("flat, 6 below") << flat << QPointF(30, 56) << false;
    QTest::newRow("flat, 3 past its end") << flat << QPointF(103, 50) << false;

    // An upright segment has no width, so past its end only a press at exactly x = 50 is in its x
    // span, and is then judged against the middle, y = 44: 49 is 5 away and near, 50 is 6 away and
    // far.
    const Positions upright{{50, 40}, {50, 48}};
    QTest::newRow("vertical, 4 to the side") << upright << QPointF(54, 42) << true;
    QTest::newRow("vertical, past its end within 5 of its middle")
        << upright << QPointF(50, 49) << true;
    QTest::newRow("vertical, past its end 6 from its middle")
        << upright << QPointF(50, 50) << false;
    QTest::newRow("vertical, past its end beside it") << upright << QPointF(51, 49) << false;

    const Positions corner{{0, 0}, {100, 0}, {100, 100}};
    QTest::newRow("second segment") << corner << QPointF(97, 60) << true;
    QTest::newRow("inside the corner, far from both") << corner << QPointF(60, 40) << false;

    QTest::newRow("single position has no segment")
        << Positions{{10, 10}} << QPointF(10, 10) << false;
}

void TestMyPathItem::hitTestMeasuresToTheLine()
{
    QFETCH(Positions, positions);
    QFETCH(QPointF, press);
    QFETCH(bool, near);

    MyPathItem item(1);
    item.setPoints(positions);
    // The message is read only on failure, when the item judged the opposite of what the row
    // expects, hence the swapped words.
    QVERIFY2(item.isNearPath(press) == near,
             qPrintable(QStringLiteral("press at (%1, %2) judged %3")
                            .arg(press.x())
                            .arg(press.y())
                            .arg(near ? "far" : "near")));
}

void TestMyPathItem::emptyListKeepsTheCurveDrawnLast()
{
    MyPathItem item(1);
    item.setPoints(Positions{{0, 0}, {10, 10}, {20, 0}});
    const QPainterPath drawn = item.path();

    // An empty list must change neither path nor points, so a curve cannot be cleared this way. A
    // list of one does replace it and leaves a path of a single element, with no line.
    item.setPoints(Positions{});
    QCOMPARE(item.path(), drawn);
    QCOMPARE(item.points().size(), 3);

    item.setPoints(Positions{{5, 5}});
    QCOMPARE(item.path().elementCount(), 1);
    QVERIFY2(!item.isNearPath(QPointF(5, 5)), "a lone point must not count as a line");
}

// 20 000 noisy points over 100 pixel columns: the drawn path must be much shorter, yet reach the
// same lowest and highest point in every column, while the hit test still sees every point.
void TestMyPathItem::denseCurveKeepsEveryColumnsExtremes()
{
    Positions positions;
    // Samples are 100 / 20000 = 0.005 apart, so 200 of them share each column, from column 10 to
    // column 109.
    for (int i = 0; i < 20000; ++i) {
        const double x = 10.0 + i * 100.0 / 20000.0;
        positions.append(QPointF(x, 200.0 + 80.0 * std::sin(i * 0.37) * std::cos(i * 0.011)));
    }
    MyPathItem item(1);
    item.setPoints(positions);

    const QPainterPath path = item.path();
    // 4 * 101 = 404 elements allow four per column with one column to spare.
    QVERIFY2(
        path.elementCount() <= 4 * 101,
        qPrintable(QStringLiteral("%1 path elements for 100 columns").arg(path.elementCount())));

    QMap<int, QPair<double, double>> expected;
    QMap<int, QPair<double, double>> drawn;
    // Keeps the lowest and highest y per whole x, which makes two lists comparable however many
    // points each has in a column.
    auto widen = [](QMap<int, QPair<double, double>> &m, const QPointF &p) {
        const int column = int(std::floor(p.x()));
        auto it = m.find(column);
        if (it == m.end())
            m.insert(column, {p.y(), p.y()});
        else
            *it = {std::min(it->first, p.y()), std::max(it->second, p.y())};
    };
    for (const QPointF &p : positions)
        widen(expected, p);
    for (int i = 0; i < path.elementCount(); ++i)
        widen(drawn, QPointF(path.elementAt(i).x, path.elementAt(i).y));
    // Compared without tolerance: the path has to pass through original points, not through
    // averages.
    QCOMPARE(drawn, expected);
    QCOMPARE(path.elementAt(0).x, positions.first().x());
    QCOMPARE(path.elementAt(path.elementCount() - 1).y, positions.last().y());

    QCOMPARE(item.points().size(), positions.size());
    // Point 10001 has x = 60.005 and is the second sample of column 60, so neither the first nor
    // the last there.
    const QPointF onDroppedPoint = positions.at(10001);
    QVERIFY(item.isNearPath(onDroppedPoint));
}

void TestMyPathItem::onlyLeftPressSelects_data()
{
    QTest::addColumn<int>("buttonValue");
    QTest::addColumn<bool>("selected");
    QTest::newRow("left") << int(Qt::LeftButton) << true;
    QTest::newRow("right") << int(Qt::RightButton) << false;
    QTest::newRow("middle") << int(Qt::MiddleButton) << false;
}

void TestMyPathItem::onlyLeftPressSelects()
{
    QFETCH(int, buttonValue);
    const auto button = Qt::MouseButton(buttonValue);
    QFETCH(bool, selected);

    QGraphicsScene scene;
    // The scene takes ownership, so the item is on the heap and is not deleted here.
    auto *item = new MyPathItem(1);
    scene.addItem(item);
    item->setColor(Qt::blue);
    item->setPoints(Positions{{0, 0}, {100, 100}});

    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setButton(button);
    press.setButtons(button);
    press.setScenePos(QPointF(50, 50));
    press.setPos(QPointF(50, 50));
    // The event starts out accepted, so the check below fails if a handler ignores it, whichever
    // the button.
    press.setAccepted(true);
    scene.sendEvent(item, &press);

    QVERIFY2(press.isAccepted(), "a press on the item must never pass to items below it");
    QCOMPARE(item->isSelected(), selected);
    // Read while a left press still has the item selected: the comparison then shows that clearing
    // the selection does not alter the pen.
    const QPen pen = item->pen();
    item->clearSelection();
    QVERIFY(!item->isSelected());
    QCOMPARE(item->pen(), pen);
}

void TestMyPathItem::selectIfHitReportsTheSeriesOnlyWhenNear()
{
    MyPathItem item(7);
    item.setPoints(Positions{{0, 0}, {100, 100}});
    QSignalSpy spy(&item, SIGNAL(selectPathId(int)));

    // (80, 10) is 70 from the diagonal along either axis and stays silent; (52, 50) is 2 away and
    // emits the number given to the constructor.
    item.selectIfHit(QPointF(80, 10));
    QCOMPARE(spy.count(), 0);
    item.selectIfHit(QPointF(52, 50));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toInt(), 7);
}

void TestMyPathItem::recordRelaysSelectionAndStylesItsParts()
{
    PathInfo record(3);
    QSignalSpy spy(&record, SIGNAL(selectPathId(int)));
    record.setWidth(2);
    record.setColor(QColor(200, 10, 20));
    record.setName(QStringLiteral("Pattern"));

    QCOMPARE(record.series()->name(), QStringLiteral("Pattern"));
    QCOMPARE(record.series()->color(), QColor(200, 10, 20));
    QVERIFY2(!record.series()->isVisible(), "the line series only stores points");
    const QPen pen = record.pathItem()->pen();
    QCOMPARE(pen.color(), QColor(200, 10, 20));
    QCOMPARE(pen.widthF(), 2.0);
    QCOMPARE(pen.capStyle(), Qt::SquareCap);
    QCOMPARE(pen.joinStyle(), Qt::BevelJoin);

    // Guide lines are numbered from 1; 0 and GuideLineCount + 1 must give null, not a neighbouring
    // line.
    for (int number = 1; number <= PathInfo::GuideLineCount; ++number) {
        QGraphicsLineItem *line = record.guideLine(number);
        QVERIFY(line);
        QCOMPARE(line->pen().style(), Qt::DashLine);
        QVERIFY2(line->line().isNull(), "guide lines start without a line");
    }
    QVERIFY(!record.guideLine(0));
    QVERIFY(!record.guideLine(PathInfo::GuideLineCount + 1));

    record.pathItem()->setPoints(Positions{{0, 0}, {100, 100}});
    // The item emits; the record has to pass the signal on once, with its own number 3.
    record.pathItem()->selectIfHit(QPointF(50, 50));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toInt(), 3);
}

void TestMyPathItem::deletedRecordLeavesItsChart()
{
    QChart chart;
    QGraphicsScene scene;
    auto *record = new PathInfo(1);
    chart.addSeries(record->series());
    scene.addItem(record->pathItem());
    scene.addItem(record->guideLine(1));
    QCOMPARE(chart.series().size(), 1);

    // Chart and scene own what is added to them and would delete it again at the end of the test
    // if they still listed it, so the record must take its parts out of both.
    delete record;
    QVERIFY2(chart.series().isEmpty(), "the chart still lists the deleted series");
    QVERIFY2(scene.items().isEmpty(), "the deleted record's items are still in the scene");
}

// The items and the chart need a QApplication, which this main creates; the moc file is included
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestMyPathItem)
#include "tst_mypathitem.moc"
