// The arithmetic of the trend's axes: zoom about a point, pan, round ticks, clock labels and the
// point nearest to the pointer.
#include "trendscale.h"

#include <QtTest>

#include <cmath>

// Checks the scale functions on plain numbers, with expected values worked out by hand. Except for
// the wheel test, a slot here is paired with one of the same name ending in _data: Qt Test runs
// that first to fill a table, then runs the slot once per row. QFETCH finds a column by its name
// and type, so a change to either must be made in both halves of a pair. The slots share no state,
// so their order does not matter.
class TestTrendScale : public QObject
{
    Q_OBJECT
private slots:
    void zoomKeepsTheAnchorInPlace_data();
    void zoomKeepsTheAnchorInPlace();
    void wheelNotchesCompose();
    void tickStepIsRoundAndReadable_data();
    void tickStepIsRoundAndReadable();
    void clockLabelsFallOnRoundTimes_data();
    void clockLabelsFallOnRoundTimes();
    void nearestPointIsNearestOnScreen_data();
    void nearestPointIsNearestOnScreen();
};

void TestTrendScale::zoomKeepsTheAnchorInPlace_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("anchor");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("newLow");
    QTest::addColumn<double>("newHigh");
    QTest::newRow("in about the middle") << -40.0 << -20.0 << -30.0 << 0.5 << -35.0 << -25.0;
    // Each bound moves to anchor + (bound - anchor) * factor: -35 - 5 * 0.5 = -37.5 and -35 + 15 *
    // 0.5 = -27.5. The anchor stays a quarter of the way up.
    QTest::newRow("in about a quarter up") << -40.0 << -20.0 << -35.0 << 0.5 << -37.5 << -27.5;
    QTest::newRow("out about the top") << -40.0 << -20.0 << -20.0 << 2.0 << -60.0 << -20.0;
    // The anchor is not clamped into the range: both bounds close in on -10, from 10 and 20 away
    // to 5 and 10 away, so the range leaves its old place.
    QTest::newRow("anchor below the range") << 0.0 << 10.0 << -10.0 << 0.5 << -5.0 << 0.0;
    // A tenth of a dB stays readable, but no finer than MinimumSpan.
    QTest::newRow("down to the least span")
        << -30.1 << -29.9 << -30.0 << 0.01 << -30.025 << -29.975;
    // A factor of 100 would give a span of 20000; it stops at 1000, still centred on the anchor.
    QTest::newRow("up to the widest span") << -100.0 << 100.0 << 0.0 << 100.0 << -500.0 << 500.0;
    // An empty range is not widened to the least span.
    QTest::newRow("empty range unchanged") << 5.0 << 5.0 << 5.0 << 0.5 << 5.0 << 5.0;
    // Multiplying by 0 would collapse the range onto the anchor, so this factor leaves it alone.
    QTest::newRow("no factor unchanged") << -40.0 << -20.0 << -30.0 << 0.0 << -40.0 << -20.0;
}

void TestTrendScale::zoomKeepsTheAnchorInPlace()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, anchor);
    QFETCH(double, factor);
    QFETCH(double, newLow);
    QFETCH(double, newHigh);
    const ValueSpan zoomed = zoomAbout({low, high}, anchor, factor);
    // Compared within a tolerance, since bounds such as -30.1 have no exact binary form.
    QVERIFY2(std::abs(zoomed.low - newLow) < 1e-9 && std::abs(zoomed.high - newHigh) < 1e-9,
             qPrintable(QStringLiteral("%1 .. %2").arg(zoomed.low).arg(zoomed.high)));
}

void TestTrendScale::wheelNotchesCompose()
{
    QCOMPARE(wheelZoomFactor(120), 0.8);
    QCOMPARE(wheelZoomFactor(-120), 1.25);
    // Two half notches of a touch pad zoom as far as one notch.
    QVERIFY(std::abs(wheelZoomFactor(60) * wheelZoomFactor(60) - 0.8) < 1e-12);
    // Panning and zooming back give the range again.
    const ValueSpan start{-42.0, -17.0};
    // The pan gives -39 .. -14; two notches in about -20 scale by 0.64 to -32.16 .. -16.16, and
    // two out by 1.5625 restore it. This works only while the span stays clear of both limits, as
    // a clamped zoom could not be undone.
    const ValueSpan back = zoomAbout(zoomAbout(panBy(start, 3.0), -20.0, wheelZoomFactor(240)),
                                     -20.0, wheelZoomFactor(-240));
    QVERIFY(std::abs(back.low - (start.low + 3.0)) < 1e-9);
    QVERIFY(std::abs(back.high - (start.high + 3.0)) < 1e-9);
}

void TestTrendScale::tickStepIsRoundAndReadable_data()
{
    QTest::addColumn<double>("span");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("format");
    QTest::newRow("a dB") << 1.0 << 0.2 << "%.1f";
    QTest::newRow("half a dB, tenths") << 0.5 << 0.1 << "%.1f";
    QTest::newRow("the least span") << MinimumSpan << 0.01 << "%.2f";
    // A step of 2 would cut the span into 10 parts, over the limit of 8 the test sets, so the step
    // is 5 and gives 4.
    QTest::newRow("twenty dB") << 20.0 << 5.0 << "%.0f";
    QTest::newRow("a hundred dB") << 100.0 << 20.0 << "%.0f";
}

void TestTrendScale::tickStepIsRoundAndReadable()
{
    QFETCH(double, span);
    QFETCH(double, step);
    QFETCH(QString, format);
    const double found = roundTickStep(span);
    QVERIFY2(std::abs(found - step) < 1e-12, qPrintable(QString::number(found)));
    // The margin lets a span of exactly 8 steps pass despite rounding in the division.
    QVERIFY(span / found <= 8 + 1e-9);
    QCOMPARE(labelFormatForStep(found), format);
}

void TestTrendScale::clockLabelsFallOnRoundTimes_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<double>("firstAt"); // minutes after the start
    QTest::newRow("ten minutes from 12:03:30")
        << QTime(12, 3, 30) << 0.0 << 10.0
        << QStringList({"12:04", "12:06", "12:08", "12:10", "12:12"}) << 0.5;
    // Positions count from the start of the trend, not from the window's left edge: 12:34 is 30.5
    // minutes after 12:03:30.
    QTest::newRow("the window slid on")
        << QTime(12, 3, 30) << 30.0 << 40.0
        << QStringList({"12:34", "12:36", "12:38", "12:40", "12:42"}) << 30.5;
    QTest::newRow("one minute, in seconds")
        << QTime(9, 59, 55) << 0.0 << 1.0
        << QStringList({"10:00:00", "10:00:10", "10:00:20", "10:00:30", "10:00:40", "10:00:50"})
        << 5.0 / 60.0;
    // Both ends fall on round times and both are labelled, so an hour in steps of ten minutes has
    // seven labels.
    QTest::newRow("an hour, across midnight")
        << QTime(23, 40, 0) << 0.0 << 60.0
        << QStringList({"23:40", "23:50", "00:00", "00:10", "00:20", "00:30", "00:40"}) << 0.0;
}

void TestTrendScale::clockLabelsFallOnRoundTimes()
{
    QFETCH(QTime, start);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QStringList, texts);
    QFETCH(double, firstAt);
    const QDateTime origin(QDate(2024, 3, 5), start);
    const QVector<TimeLabel> labels = clockLabels(origin, from, to);
    QStringList found;
    for (const TimeLabel &label : labels)
        found << label.text;
    // Comes before labels.first() below: a failed comparison leaves the slot, so an empty result
    // never gets that far.
    QCOMPARE(found, texts);
    QVERIFY(std::abs(labels.first().minutes - firstAt) < 1e-9);
    // Each label stands where its time is.
    for (const TimeLabel &label : labels) {
        // Rounded to whole milliseconds, because a position like 5/60 minute may come out just
        // under 5000 ms, and cutting it off would show the second before.
        const QDateTime at = origin.addMSecs(qint64(std::llround(label.minutes * 60000.0)));
        QCOMPARE(at.toString(label.text.size() > 5 ? "hh:mm:ss" : "hh:mm"), label.text);
        QVERIFY(label.minutes >= from - 1e-9 && label.minutes <= to + 1e-9);
    }
}

void TestTrendScale::nearestPointIsNearestOnScreen_data()
{
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<double>("pxPerX");
    QTest::addColumn<double>("pxPerY");
    QTest::addColumn<int>("index");
    // Points one minute apart, 80 px a minute; a dB is 10 px.
    QTest::newRow("on a point") << QPointF(2.0, -30.0) << 80.0 << 10.0 << 2;
    // In pixels, point 3 is 0.4 * 80 = 32 away and point 2 is 48.
    QTest::newRow("between, nearer the next") << QPointF(2.6, -30.0) << 80.0 << 10.0 << 3;
    // A point whose level is not a number is never found.
    QTest::newRow("past the end") << QPointF(9.0, -10.0) << 80.0 << 10.0 << 5;
    // Far in y on a tall axis, the level counts more than the time.
    QTest::newRow("nearer in level than in time") << QPointF(1.4, -60.0) << 10.0 << 100.0 << 4;
    // Point 0 is closer to the target, but the search starts at x = 0.5, which leaves point 1 as
    // the first candidate.
    QTest::newRow("outside the x range") << QPointF(-5.0, -30.0) << 80.0 << 10.0 << 1;
}

void TestTrendScale::nearestPointIsNearestOnScreen()
{
    QFETCH(QPointF, target);
    QFETCH(double, pxPerX);
    QFETCH(double, pxPerY);
    QFETCH(int, index);
    const QVector<QPointF> points{{0, -30}, {1, -30}, {2, -30},    {3, -30},
                                  {4, -60}, {5, -30}, {6, qQNaN()}};
    // Point 0 lies left of the range shown.
    QCOMPARE(nearestPoint(points, target, pxPerX, pxPerY, 0.5, 10.0), index);
}

QTEST_APPLESS_MAIN(TestTrendScale)
#include "tst_trendscale.moc"
