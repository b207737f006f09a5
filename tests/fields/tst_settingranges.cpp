// What the settings fields accept, and that their typing limits never cut a typed number
// outside the range down to one inside it.
#include "settingranges.h"

#include <QtTest>

#include <cmath>

using Unit = InstrumentFrequency::Unit;
Q_DECLARE_METATYPE(Unit)

class TestSettingRanges : public QObject
{
    Q_OBJECT

private slots:
    void frequencyAcceptedFromOneKilohertzToFortyGigahertz_data();
    void frequencyAcceptedFromOneKilohertzToFortyGigahertz();
    void rangesHoldTheirEnds_data();
    void rangesHoldTheirEnds();
    void numberCutByTypingLimitsStaysOutsideRange_data();
    void numberCutByTypingLimitsStaysOutsideRange();
};

void TestSettingRanges::frequencyAcceptedFromOneKilohertzToFortyGigahertz_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("1 kHz") << "1KHz" << true;
    QTest::newRow("999 Hz") << "999Hz" << false;
    QTest::newRow("40 GHz") << "40GHz" << true;
    QTest::newRow("40000.001 MHz") << "40000.001MHz" << false;
    QTest::newRow("45 GHz") << "45GHz" << false;
    QTest::newRow("0 GHz") << "0GHz" << false;
    QTest::newRow("negative") << "-5KHz" << false;
}

void TestSettingRanges::frequencyAcceptedFromOneKilohertzToFortyGigahertz()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const auto frequency = InstrumentFrequency::fromText(text);
    QVERIFY(frequency);
    QCOMPARE(SettingRanges::frequencyAccepted(*frequency), accepted);
}

void TestSettingRanges::rangesHoldTheirEnds_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("below");
    QTest::addColumn<double>("above");

    const auto row = [](const char *name, const SettingRanges::Range &range, double below,
                        double above) {
        QTest::newRow(name) << range.minimum << range.maximum << range.decimals << below << above;
    };
    row("KHz", SettingRanges::frequency(Unit::KHz), 0.0, 40000001.0);
    row("MHz", SettingRanges::frequency(Unit::MHz), 0.0, 40000.001);
    row("GHz", SettingRanges::frequency(Unit::GHz), 0.0, 40.000001);
    row("offset", SettingRanges::offset(), -100.01, 100.01);
    row("average count", SettingRanges::averageCount(), 0.0, 1025.0);
}

void TestSettingRanges::rangesHoldTheirEnds()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, decimals);
    QFETCH(double, below);
    QFETCH(double, above);
    const SettingRanges::Range range{minimum, maximum, decimals};
    QVERIFY(range.contains(minimum));
    QVERIFY(range.contains(maximum));
    QVERIFY(!range.contains(below));
    QVERIFY(!range.contains(above));
    QVERIFY(!range.contains(std::nan("")));
}

void TestSettingRanges::numberCutByTypingLimitsStaysOutsideRange_data()
{
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("decimals");

    QTest::newRow("KHz") << SettingRanges::frequency(Unit::KHz).maximum << 0;
    QTest::newRow("MHz") << SettingRanges::frequency(Unit::MHz).maximum << 3;
    QTest::newRow("GHz") << SettingRanges::frequency(Unit::GHz).maximum << 6;
    QTest::newRow("offset") << SettingRanges::offset().maximum << 2;
    QTest::newRow("average count") << SettingRanges::averageCount().maximum << 0;
}

// A spin box drops a keystroke that would leave its limits. Every whole number it keeps while
// the next digit is dropped must lie outside the accepted range, so that the panel refuses it
// instead of sending a shorter number.
void TestSettingRanges::numberCutByTypingLimitsStaysOutsideRange()
{
    QFETCH(double, maximum);
    QFETCH(int, decimals);
    const SettingRanges::Range accepted{0.0, maximum, decimals};
    const SettingRanges::Range limits = SettingRanges::typingLimits(accepted);
    QCOMPARE(limits.decimals, decimals);
    QVERIFY(limits.minimum < 0.0);
    // The smallest kept whole number P whose next digit can be dropped: P * 10 + 9 > limit.
    const double smallestCut = std::floor((limits.maximum - 9.0) / 10.0) + 1.0;
    QVERIFY2(smallestCut * 10.0 + 9.0 > limits.maximum, "no digit is dropped after it");
    QVERIFY2(!accepted.contains(smallestCut), qPrintable(QString::number(smallestCut)));
}

QTEST_GUILESS_MAIN(TestSettingRanges)
#include "tst_settingranges.moc"
