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

    QTest::newRow("already round") << -30.0 << -5.0 << -30.0 << -5.0;
    QTest::newRow("live trend margin") << -34.0 << -11.0 << -35.0 << -10.0;
    QTest::newRow("step grows to 10") << -63.0 << -37.0 << -70.0 << -20.0;
    QTest::newRow("alignment needs the next step") << -31.0 << -9.0 << -40.0 << 10.0;
    QTest::newRow("across zero") << -12.0 << 8.0 << -15.0 << 10.0;
    QTest::newRow("fractions") << 0.13 << 0.91 << 0.0 << 1.0;
    QTest::newRow("narrow") << -20.3 << -20.1 << -20.3 << -20.05;
    QTest::newRow("quarter hundreds") << -60.0 << 41.0 << -75.0 << 50.0;
    QTest::newRow("constructed range") << -80.0 << 20.0 << -80.0 << 20.0;
    QTest::newRow("inverted stays") << 989.0 << -989.0 << 989.0 << -989.0;
    QTest::newRow("empty stays") << 5.0 << 5.0 << 5.0 << 5.0;
}

void TestNiceScale::niceRangeRoundsOutward()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, minimum);
    QFETCH(double, maximum);

    const AxisRange range = niceRange(low, high);
    QVERIFY2(std::abs(range.minimum - minimum) < 1e-9 && std::abs(range.maximum - maximum) < 1e-9,
             qPrintable(QString("got %1 to %2").arg(range.minimum).arg(range.maximum)));
    if (high > low) {
        QVERIFY(range.minimum <= low + 1e-9 && range.maximum >= high - 1e-9);
        // Every one of the six tick labels is a short number.
        const double step = (range.maximum - range.minimum) / 5;
        for (int tick = 0; tick <= 5; ++tick) {
            const QString label = QString::number(range.minimum + tick * step, 'g', 6);
            QVERIFY2(label.size() <= 6, qPrintable(label));
        }
    }
}

QTEST_GUILESS_MAIN(TestNiceScale)
#include "tst_nicescale.moc"
