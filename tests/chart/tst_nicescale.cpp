/*
 * Checks that niceRange() widens a value range outward to round axis limits and picks the number
 * of intervals between them. The table gives the limits and intervals wanted for each input,
 * including inputs that must come back unchanged, and the test also works out the tick labels that
 * the result would give.
 */
#include "nicescale.h"

#include <QtTest>

#include <cmath>

class TestNiceScale : public QObject
{
    Q_OBJECT

private slots:
    void niceRangeRoundsOutward_data();
    void niceRangeRoundsOutward();
};

void TestNiceScale::niceRangeRoundsOutward_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("intervals");

    QTest::newRow("already round") << -30.0 << -5.0 << -30.0 << -5.0 << 5;
    QTest::newRow("live trend margin") << -34.0 << -11.0 << -35.0 << -10.0 << 5;
    // Readings steady between -20.2 and -19.6 with 10 to spare on each side: six steps of 5,
    // not five of 10 (-40 to 10), which would halve the resolution.
    QTest::newRow("steady readings, six steps") << -31.0 << -9.0 << -35.0 << -5.0 << 6;
    QTest::newRow("seven steps of 5") << -63.0 << -31.0 << -65.0 << -30.0 << 7;
    QTest::newRow("four steps of 5") << -40.0 << -21.0 << -40.0 << -20.0 << 4;
    QTest::newRow("across zero") << -12.0 << 8.0 << -15.0 << 10.0 << 5;
    QTest::newRow("fractions") << 0.13 << 0.91 << 0.0 << 1.0 << 5;
    // A span of 0.2 in 4 intervals makes steps of 0.05, with ticks such as -20.25.
    QTest::newRow("narrow") << -20.3 << -20.1 << -20.3 << -20.1 << 4;
    QTest::newRow("tens") << -95.0 << -31.0 << -100.0 << -30.0 << 7;
    QTest::newRow("twenties before twenty-fives") << -60.0 << 41.0 << -60.0 << 60.0 << 6;
    QTest::newRow("equally tight: the rounder step") << -80.0 << 20.0 << -80.0 << 20.0 << 5;
    // A range that is inverted, empty or infinite is not rounded: it is handed back as it is, with
    // 5 intervals.
    QTest::newRow("inverted stays") << 989.0 << -989.0 << 989.0 << -989.0 << 5;
    QTest::newRow("empty stays") << 5.0 << 5.0 << 5.0 << 5.0 << 5;
    QTest::newRow("not finite stays") << -qInf() << 5.0 << -qInf() << 5.0 << 5;
}

void TestNiceScale::niceRangeRoundsOutward()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, intervals);

    const AxisRange range = niceRange(low, high);
    // The equality covers the infinite row: -inf minus -inf is NaN, and NaN < 1e-9 is false.
    QVERIFY2((range.minimum == minimum || std::abs(range.minimum - minimum) < 1e-9)
                 && std::abs(range.maximum - maximum) < 1e-9,
             qPrintable(QString("got %1 to %2").arg(range.minimum).arg(range.maximum)));
    QCOMPARE(range.intervals, intervals);
    if (high > low && std::isfinite(low)) {
        QVERIFY(range.minimum <= low + 1e-9 && range.maximum >= high - 1e-9);
        // Every tick label is a short number.
        const double step = (range.maximum - range.minimum) / range.intervals;
        for (int tick = 0; tick <= range.intervals; ++tick) {
            // Six significant digits hide rounding residue, so 0.6000000000000001 reads 0.6;
            // -20.25 just fits the six characters.
            const QString label = QString::number(range.minimum + tick * step, 'g', 6);
            QVERIFY2(label.size() <= 6, qPrintable(label));
        }
    }
}

QTEST_GUILESS_MAIN(TestNiceScale)
#include "tst_nicescale.moc"
