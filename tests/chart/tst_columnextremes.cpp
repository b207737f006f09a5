#include "columnextremes.h"

#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(QVector<QPointF>)

namespace {

// Sweeps of `perSweep` points over x 0 to 10, forth and back in turn (or all forth), each a
// little higher than the one before, with a spike in the middle of every third one.
QVector<QPointF> sweeps(int count, int perSweep, bool backAndForth)
{
    QVector<QPointF> points;
    for (int s = 0; s < count; ++s) {
        for (int i = 0; i < perSweep; ++i) {
            const double u = double(i) / (perSweep - 1);
            const double x = 10 * (backAndForth && s % 2 ? 1 - u : u);
            double y = std::sin(x) + 0.01 * s + 0.1 * std::sin(37.0 * i);
            if (s % 3 == 0 && i == perSweep / 2)
                y += 5;
            points.append(QPointF(x, y));
        }
    }
    return points;
}

} // namespace

class TestColumnExtremes : public QObject
{
    Q_OBJECT

private slots:
    void keepsEachRunsExtremesInSeriesOrder_data();
    void keepsEachRunsExtremesInSeriesOrder();
};

void TestColumnExtremes::keepsEachRunsExtremesInSeriesOrder_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<double>("width");
    QTest::newRow("sweeps forth and back, many points a column") << sweeps(6, 400, true) << 0.25;
    QTest::newRow("sweeps forth and back, about one point a column") << sweeps(6, 40, true) << 0.25;
    QTest::newRow("sweeps all forth") << sweeps(5, 300, false) << 0.5;
    QTest::newRow("one column") << sweeps(3, 50, true) << 0.0;
    QTest::newRow("x still, y moving")
        << QVector<QPointF>{{1, 0}, {1, 3}, {1, -2}, {1, 1}, {1, 2}, {2, 0}} << 1.0;
}

// Every run of consecutive points within one column keeps its first, lowest, highest and last
// point, and what is kept is the series itself with points left out: no sweep is merged into
// another, none is reordered.
void TestColumnExtremes::keepsEachRunsExtremesInSeriesOrder()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(double, width);
    const QVector<QPointF> kept = keepColumnExtremes(points, 0.0, width);
    QVERIFY(!kept.isEmpty());
    QCOMPARE(kept.first(), points.first());
    QCOMPARE(kept.last(), points.last());

    // Where each kept point lies in the series: strictly rising.
    QVector<int> at;
    int next = 0;
    for (const QPointF &p : kept) {
        while (next < points.size() && points.at(next) != p)
            ++next;
        QVERIFY2(next < points.size(), "a kept point out of the series' order");
        at.append(next++);
    }

    const auto column = [&](const QPointF &p) {
        return width > 0 ? std::floor(p.x() / width) : 0.0;
    };
    int runs = 0;
    for (int start = 0; start < points.size(); ++runs) {
        int end = start + 1;
        while (end < points.size() && column(points.at(end)) == column(points.at(start)))
            ++end;
        int lowest = start, highest = start;
        for (int i = start; i < end; ++i) {
            if (points.at(i).y() < points.at(lowest).y())
                lowest = i;
            if (points.at(i).y() > points.at(highest).y())
                highest = i;
        }
        for (int wanted : {start, lowest, highest, end - 1})
            QVERIFY2(at.contains(wanted),
                     qPrintable(QStringLiteral("point %1 of the run %2-%3")
                                    .arg(wanted)
                                    .arg(start)
                                    .arg(end - 1)));
        start = end;
    }
    QVERIFY(kept.size() <= 4 * runs);
}

QTEST_GUILESS_MAIN(TestColumnExtremes)
#include "tst_columnextremes.moc"
