#include "beampattern.h"
#include "patternsearch.h"

#include <QtTest>

#include <algorithm>

class TestPatternSearch : public QObject
{
    Q_OBJECT

private slots:
    void marksTheSixPointExample();
    void onePointIsEverything();
    void peakAtTheFirstPointCrossesToItsNeighbour();
    void pointOrderDoesNotMatter();
    void sincBeamMarkedToTheSamplingStep();
    void noPointsNoMarkers();
};

void TestPatternSearch::marksTheSixPointExample()
{
    const PatternMarkers m
        = findPatternMarkers({{0, -10}, {1, -5}, {2, 0}, {3, -6}, {4, -2}, {5, -9}});
    QVERIFY(m.valid);
    QCOMPARE(m.peak, QPointF(2, 0));
    QCOMPARE(m.level, -3.0);
    QVERIFY(m.hasLeftCrossing && m.hasRightCrossing);
    QCOMPARE(m.leftCrossing, QPointF(1.4, -3));
    QCOMPARE(m.rightCrossing, QPointF(2.5, -3));
    QCOMPARE(m.leftNull, QPointF(0, -10));
    QCOMPARE(m.rightNull, QPointF(3, -6));
    QCOMPARE(m.leftLobe, QPointF(0, -10));
    QCOMPARE(m.rightLobe, QPointF(4, -2));
}

void TestPatternSearch::onePointIsEverything()
{
    const PatternMarkers m = findPatternMarkers({{3, -20}});
    QVERIFY(m.valid);
    QCOMPARE(m.peak, QPointF(3, -20));
    QVERIFY2(!m.hasLeftCrossing && !m.hasRightCrossing, "one point never falls to the level");
    QCOMPARE(m.leftCrossing, QPointF(-100, -100));
    QCOMPARE(m.rightCrossing, QPointF(10000, 10000));
    for (const QPointF &p : {m.leftNull, m.rightNull, m.leftLobe, m.rightLobe})
        QCOMPARE(p, QPointF(3, -20));
}

void TestPatternSearch::peakAtTheFirstPointCrossesToItsNeighbour()
{
    const PatternMarkers m = findPatternMarkers({{0, 0}, {1, -5}, {2, -8}, {3, -4}, {4, -9}});
    QCOMPARE(m.peak, QPointF(0, 0));
    QVERIFY(!m.hasLeftCrossing);
    QVERIFY(m.hasRightCrossing);
    QCOMPARE(m.rightCrossing, QPointF(0.6, -3)); // between the peak and (1, -5)
    QCOMPARE(m.leftNull, QPointF(0, 0));
    QCOMPARE(m.rightNull, QPointF(2, -8));
    QCOMPARE(m.leftLobe, QPointF(0, 0));
    QCOMPARE(m.rightLobe, QPointF(3, -4));
}

void TestPatternSearch::pointOrderDoesNotMatter()
{
    QVector<QPointF> points{{0, -10}, {1, -5}, {2, 0}, {3, -6}, {4, -2}, {5, -9}};
    const QVector<QPointF> shuffled{points[4], points[0], points[5],
                                    points[2], points[1], points[3]};
    const PatternMarkers a = findPatternMarkers(points);
    const PatternMarkers b = findPatternMarkers(shuffled);
    QCOMPARE(b.peak, a.peak);
    QCOMPARE(b.leftCrossing, a.leftCrossing);
    QCOMPARE(b.rightCrossing, a.rightCrossing);
    QCOMPARE(b.rightNull, a.rightNull);
    QCOMPARE(b.rightLobe, a.rightLobe);
    QCOMPARE(shuffled[0], QPointF(4, -2)); // the caller's points stay as they were
}

void TestPatternSearch::sincBeamMarkedToTheSamplingStep()
{
    double step = 0;
    const QVector<QPointF> points = beam::samples(4000, 3.5, &step);
    const double half = beam::halfPowerU();
    const double lobe = beam::sideLobeU();
    const PatternMarkers m = findPatternMarkers(points);

    QVERIFY2(std::abs(m.peak.x()) <= step, qPrintable(QString::number(m.peak.x())));
    QVERIFY(std::abs(m.peak.y()) < 1e-3);
    const auto near = [step](double got, double want) {
        return std::abs(got - want) <= step;
    };
    // Interpolated on a curve this smooth, the crossings are far closer than a step.
    QVERIFY2(
        std::abs(m.leftCrossing.x() + half) <= step / 10,
        qPrintable(
            QString("left -3 crossing at %1, expected %2").arg(m.leftCrossing.x()).arg(-half)));
    QVERIFY2(
        std::abs(m.rightCrossing.x() - half) <= step / 10,
        qPrintable(
            QString("right -3 crossing at %1, expected %2").arg(m.rightCrossing.x()).arg(half)));
    QVERIFY2(near(m.leftNull.x(), -1.0), qPrintable(QString::number(m.leftNull.x())));
    QVERIFY2(near(m.rightNull.x(), 1.0), qPrintable(QString::number(m.rightNull.x())));
    QVERIFY2(near(m.leftLobe.x(), -lobe), qPrintable(QString::number(m.leftLobe.x())));
    QVERIFY2(near(m.rightLobe.x(), lobe), qPrintable(QString::number(m.rightLobe.x())));
    QVERIFY2(std::abs(m.rightLobe.y() - beam::level(lobe)) < 0.01,
             qPrintable(QString::number(m.rightLobe.y())));
    QVERIFY(std::abs(beam::level(lobe) + 13.26) < 0.01);
}

void TestPatternSearch::noPointsNoMarkers()
{
    QVERIFY(!findPatternMarkers({}).valid);
}

QTEST_GUILESS_MAIN(TestPatternSearch)
#include "tst_patternsearch.moc"
