#include "beampattern.h"
#include "noisycuts.h"
#include "patternsearch.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

Q_DECLARE_METATYPE(QVector<QPointF>)
Q_DECLARE_METATYPE(QVector<double>)

namespace {

// NaN is unequal even to itself, so entries have to be tested with std::isnan(), not with ==.
constexpr double None = std::numeric_limits<double>::quiet_NaN();

// A measured cut: the true levels with noise, written in steps, or clipped at a floor.
QVector<QPointF> jittered(QVector<QPointF> points, double spread, bool gaussian, unsigned seed)
{
    // The fixed seed repeats the same noise on every run with a given standard library. The spread
    // is the largest deviation for uniform noise but the rms value for gaussian noise.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-spread, spread);
    std::normal_distribution<double> normal(0.0, spread);
    for (QPointF &p : points)
        p.ry() += gaussian ? normal(random) : uniform(random);
    return points;
}

// Rounds to the nearest multiple of the step: -13.26 in steps of 0.1 becomes -13.3. Neighbouring
// samples then share a level, which turns a smooth top into a flat one.
QVector<QPointF> inSteps(QVector<QPointF> points, double step)
{
    for (QPointF &p : points)
        p.setY(std::round(p.y() / step) * step);
    return points;
}

// Levels below the floor are raised to it, so deep nulls become flat stretches with no single
// lowest point.
QVector<QPointF> clipped(QVector<QPointF> points, double floor)
{
    for (QPointF &p : points)
        p.setY(std::max(p.y(), floor));
    return points;
}

// The spacing is the distance between nulls, so places known in units of it are multiplied by 10
// for the default.
QVector<QPointF> sinc(double first, double last, double step, double spacing = 10.0)
{
    return beam::cut(first, last, step, [spacing](double d) { return beam::levelAt(d, spacing); });
}

// Where a marker is, or None when the search gives none.
struct Found
{
    const char *what;
    bool found;
    QPointF point;
};

// The order is fixed: tables of expected places list their values in this same order and are
// matched by index. A point whose flag is false means nothing and must not be read.
QVector<Found> found(const PatternMarkers &m)
{
    return {{"peak", true, m.peak},
            {"left -3 crossing", m.hasLeftCrossing, m.leftCrossing},
            {"right -3 crossing", m.hasRightCrossing, m.rightCrossing},
            {"left null", m.hasLeftNull, m.leftNull},
            {"right null", m.hasRightNull, m.rightNull},
            {"left side lobe", m.hasLeftLobe, m.leftLobe},
            {"right side lobe", m.hasRightLobe, m.rightLobe}};
}

} // namespace

class TestPatternSearch : public QObject
{
    Q_OBJECT

private slots:
    void marksTheSixPointExample();
    void measuredCutsMarkedToTheSamplingStep_data();
    void measuredCutsMarkedToTheSamplingStep();
    void noisyCutsMarkTheSideLobesOutsideTheNulls_data();
    void noisyCutsMarkTheSideLobesOutsideTheNulls();
    void independentNoisyCutsKeepTheSideLobesOutOfTheNulls();
    void coarseCutTakesARippleInANullForNoise();
    void degenerateCutsStayOnTheirPoints_data();
    void degenerateCutsStayOnTheirPoints();
    void pointOrderDoesNotMatter();
    void noPointsNoMarkers();
};

void TestPatternSearch::marksTheSixPointExample()
{
    const PatternMarkers m
        = findPatternMarkers({{0, -10}, {1, -5}, {2, 0}, {3, -6}, {4, -2}, {5, -9}});
    QVERIFY(m.valid);
    QCOMPARE(m.peak, QPointF(2, 0));
    // With only six points the peak is taken as it is, so the level is exactly 0 - 3.
    QCOMPARE(m.level, -3.0);
    QVERIFY(m.hasLeftCrossing && m.hasRightCrossing);
    // Interpolated between neighbours: from (1, -5) to (2, 0) the curve reaches -3 after 2/5 of
    // the way, x = 1.4; from (2, 0) to (3, -6) after 3/6, x = 2.5.
    QCOMPARE(m.leftCrossing, QPointF(1.4, -3));
    QCOMPARE(m.rightCrossing, QPointF(2.5, -3));
    QVERIFY(m.hasRightNull && m.hasRightLobe);
    QCOMPARE(m.rightNull, QPointF(3, -6));
    QCOMPARE(m.rightLobe, QPointF(4, -2));
    // The left side only falls to the first point: no rise, so neither a null nor a lobe.
    QVERIFY(!m.hasLeftNull);
    QVERIFY(!m.hasLeftLobe);
    QCOMPARE(m.hysteresis, 0.0); // six points cannot tell noise from the pattern
}

void TestPatternSearch::measuredCutsMarkedToTheSamplingStep_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<double>("step");
    // x of peak, left and right crossing, null and side lobe; None where there is none.
    QTest::addColumn<QVector<double>>("expected");
    // Level of the left and right side lobe, None where not checked.
    QTest::addColumn<QVector<double>>("lobeLevels");

    // sinc² with nulls every 10°: -3 at ±4.43°, side lobes at ±14.30° and -13.26 dB.
    const double half = 10 * beam::halfPowerU();
    const double lobe = 10 * beam::sideLobeU();
    const double lobeLevel = beam::level(beam::sideLobeU());
    // Left values are negative because the axis of the beam is at 0.
    const QVector<double> symmetric{0, -half, half, -10, 10, -lobe, lobe};
    const QVector<double> bothLobes{lobeLevel, lobeLevel};

    QTest::newRow("sinc², 0.1° steps") << sinc(-35, 35, 0.1) << 0.1 << symmetric << bothLobes;
    QTest::newRow("sinc², jitter ±0.05 dB")
        << jittered(sinc(-35, 35, 0.1), 0.05, false, 1) << 0.1 << symmetric << bothLobes;
    // Noise this strong blurs the tops over about half a degree.
    QTest::newRow("sinc², noise 0.1 dB rms, 0.5° steps")
        << jittered(sinc(-35, 35, 0.5), 0.1, true, 2) << 0.5 << symmetric << bothLobes;
    QTest::newRow("sinc², levels in 0.1 dB steps, 0.05° apart: a flat top")
        << inSteps(sinc(-35, 35, 0.05), 0.1) << 0.05 << symmetric << bothLobes;
    QTest::newRow("sinc², jitter ±0.05 dB written in 0.1 dB steps")
        << inSteps(jittered(sinc(-35, 35, 0.25), 0.05, false, 3), 0.1) << 0.25 << symmetric
        << bothLobes;
    QTest::newRow("noise floor: clipped at -40 dB, ±90°")
        << clipped(sinc(-90, 90, 0.1), -40) << 0.1 << symmetric << bothLobes;
    QTest::newRow("noise floor with jitter ±0.05 dB")
        << clipped(jittered(sinc(-90, 90, 0.1), 0.05, false, 4), -40) << 0.1 << symmetric
        << bothLobes;
    // Samples fall on -1.5, 0.5, 2.5 and so on, so the true peak at 0 is not among them; the
    // nearest sample is 0.5 away, well within the step of 2.
    QTest::newRow("coarse: 2° steps, noise-free")
        << sinc(-35.5, 35.5, 2) << 2.0 << symmetric << QVector<double>{None, None};

    // Solves 80 log10(cos x) = -3: cos x = 10^(-3/80) = 0.917, so x is about 23.5°. The cuts stop
    // at ±85°, short of 90°, where the cosine is 0 and its logarithm infinite.
    const double cosHalf = std::acos(std::pow(10.0, -3.0 / 80)) * 180 / beam::Pi;
    QTest::newRow("cos⁸ beam: no nulls, no lobes")
        << beam::cut(-85, 85, 0.1,
                     [](double d) { return 80 * std::log10(std::cos(d * beam::Pi / 180)); })
        << 0.1 << QVector<double>{0, -cosHalf, cosHalf, None, None, None, None}
        << QVector<double>{None, None};
    // Its slope at -3 is 0.26 dB a degree: the noise alone moves the crossings by 0.2°.
    QTest::newRow("cos⁸ beam with jitter ±0.05 dB, 0.5° steps") << jittered(
        beam::cut(-85, 85, 0.5,
                  [](double d) { return 80 * std::log10(std::cos(d * beam::Pi / 180)); }),
        0.05, false, 5) << 0.5 << QVector<double>{0, -cosHalf, cosHalf, None, None, None, None}
                                                                << QVector<double>{None, None};

    // Nulls every 10° on the left and every 20° on the right of the axis.
    QTest::newRow("asymmetric beam")
        << beam::cut(-35, 70, 0.1, [](double d) { return beam::levelAt(d, d < 0 ? 10 : 20); })
        << 0.1 << QVector<double>{0, -half, 2 * half, -10, 20, -lobe, 2 * lobe} << bothLobes;
    // The cut starts at the peak, so there is nothing to the left to cross the level or to hold a
    // null, and the search must not invent any of it.
    QTest::newRow("peak at the left edge")
        << sinc(0, 35, 0.1) << 0.1 << QVector<double>{0, None, half, None, 10, None, lobe}
        << QVector<double>{None, lobeLevel};
    QTest::newRow("peak at the right edge")
        << sinc(-35, 0, 0.1) << 0.1 << QVector<double>{0, -half, None, -10, None, -lobe, None}
        << QVector<double>{lobeLevel, None};
    QTest::newRow("peak at the left edge, jitter ±0.05 dB")
        << jittered(sinc(0, 35, 0.1), 0.05, false, 6) << 0.1
        << QVector<double>{0, None, half, None, 10, None, lobe} << QVector<double>{None, lobeLevel};
}

void TestPatternSearch::measuredCutsMarkedToTheSamplingStep()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(double, step);
    QFETCH(QVector<double>, expected);
    QFETCH(QVector<double>, lobeLevels);

    const PatternMarkers m = findPatternMarkers(points);
    QVERIFY(m.valid);
    const QVector<Found> markers = found(m);
    for (int i = 0; i < markers.size(); ++i) {
        const Found &f = markers.at(i);
        const double want = expected.at(i);
        // None asks for the marker to be absent, which is checked as strictly as a place: a marker
        // too many fails the row.
        if (std::isnan(want)) {
            QVERIFY2(!f.found,
                     qPrintable(QStringLiteral("%1 at x = %2 where there is none")
                                    .arg(f.what)
                                    .arg(f.point.x())));
            continue;
        }
        QVERIFY2(f.found,
                 qPrintable(QStringLiteral("no %1, expected at x = %2").arg(f.what).arg(want)));
        // One sampling step is allowed: in the row with 2° steps that is 2, in the rows with 0.1°
        // steps it is 0.1.
        QVERIFY2(std::abs(f.point.x() - want) <= step,
                 qPrintable(QStringLiteral("%1 at x = %2, expected %3 within %4 (hysteresis %5)")
                                .arg(f.what)
                                .arg(f.point.x())
                                .arg(want)
                                .arg(step)
                                .arg(m.hysteresis)));
    }
    const QPointF lobes[] = {m.leftLobe, m.rightLobe};
    for (int side = 0; side < 2; ++side) {
        // Levels are allowed 0.35 dB, which leaves room for the noise and for the rounding to 0.1
        // dB steps in some rows.
        if (!std::isnan(lobeLevels.at(side)))
            QVERIFY2(std::abs(lobes[side].y() - lobeLevels.at(side)) < 0.35,
                     qPrintable(QString::number(lobes[side].y())));
    }
    // The level line stands 3 below the highest point, the peak within the noise of it.
    double highest = points.first().y();
    for (const QPointF &p : qAsConst(points))
        highest = std::max(highest, p.y());
    QCOMPARE(m.level, highest - 3);
    // On a noisy flat top the peak need not be the very highest sample, but it may lie below it by
    // no more than the hysteresis the search worked with.
    QVERIFY(m.peak.y() >= highest - m.hysteresis);
}

void TestPatternSearch::noisyCutsMarkTheSideLobesOutsideTheNulls_data()
{
    QTest::addColumn<double>("span");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("snrDb");

    // In dB the noise that barely moves the main lobe fills the nulls: a spike there is no lobe.
    for (const double span : {35.0, 90.0}) {
        // Two spans and three noise levels make six rows. The wider span adds many more nulls and
        // lobes farther out, none of which may be taken for the first side lobe.
        for (const double snr : {30.0, 35.0, 40.0}) {
            QTest::addRow("±%g°, 0.1° steps, noise %g dB below the peak", span, snr)
                << span << 0.1 << snr;
        }
    }
    // So dense that thousands of independent noise samples fall into each null.
    QTest::newRow("±90°, 0.005° steps, noise 35 dB below the peak") << 90.0 << 0.005 << 35.0;
}

void TestPatternSearch::noisyCutsMarkTheSideLobesOutsideTheNulls()
{
    QFETCH(double, span);
    QFETCH(double, step);
    QFETCH(double, snrDb);

    // The lobe's top is flat: noise this strong moves its highest sample by up to a degree.
    const double lobe = 10 * beam::sideLobeU();
    // One lucky noise pattern proves little, so each row is tried with 40 of them; the seed in the
    // message tells which one failed.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const PatternMarkers m = findPatternMarkers(beam::noisyCut(-span, span, step, snrDb, seed));
        QVERIFY(m.hasLeftLobe && m.hasRightLobe);
        for (const QPointF &found : {m.leftLobe, m.rightLobe}) {
            // The lobes are at ±14.30, so anything from 12.8 to 15.8 passes on either side. A
            // spike taken from the null at 10 would be 4.3 away and fail.
            QVERIFY2(std::abs(std::abs(found.x()) - lobe) <= 1.5,
                     qPrintable(QStringLiteral("seed %1: side lobe at x = %2, %3 dB")
                                    .arg(seed)
                                    .arg(found.x())
                                    .arg(found.y())));
        }
    }
}

void TestPatternSearch::independentNoisyCutsKeepTheSideLobesOutOfTheNulls()
{
    // Tapered apertures and arrays under an element pattern, 30 dB of SNR: a side lobe marked
    // no farther out than the true first null, or where the noise-free level is below the
    // noise, sits in the null. A lobe that stands 14 dB above the noise has to be found.
    constexpr double SnrDb = 30.0;
    QStringList inNull;
    QStringList missed;
    const QVector<noisycuts::Cut> cuts = noisycuts::cuts(SnrDb);
    QCOMPARE(cuts.size(), 121);
    for (const noisycuts::Cut &cut : cuts) {
        const PatternMarkers m = findPatternMarkers(cut.points);
        const struct
        {
            const char *side;
            bool found;
            QPointF marker;
            double null, lobe;
        } sides[] = {{"left", m.hasLeftLobe, m.leftLobe, cut.leftNull, cut.leftLobe},
                     {"right", m.hasRightLobe, m.rightLobe, cut.rightNull, cut.rightLobe}};
        for (const auto &side : sides) {
            const QString where = QStringLiteral("%1, %2 side").arg(cut.what, side.side);
            if (!side.found) {
                if (cut.level(side.lobe) > -SnrDb + 14)
                    missed.append(where);
                continue;
            }
            const double x = side.marker.x();
            if (std::abs(x) <= std::abs(side.null) || cut.level(x) < -SnrDb)
                inNull.append(QStringLiteral("%1: lobe at %2°, null at %3°")
                                  .arg(where)
                                  .arg(x)
                                  .arg(side.null));
        }
    }
    QVERIFY2(inNull.isEmpty(), qPrintable(inNull.join(QLatin1Char('\n'))));
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QLatin1Char('\n'))));
}

void TestPatternSearch::coarseCutTakesARippleInANullForNoise()
{
    // Five samples above -3: too few to measure the noise, but the ripple at -38, -36.5, -40 is
    // in the null, and the lobe stands at ±50°.
    const QVector<QPointF> cut{{-60, -22},   {-55, -15}, {-50, -13.3}, {-45, -14}, {-40, -40},
                               {-35, -36.5}, {-30, -38}, {-25, -12},   {-20, -6},  {-15, -3.2},
                               {-10, -1.3},  {-5, -0.3}, {0, 0},       {5, -0.3},  {10, -1.3},
                               {15, -3.2},   {20, -6},   {25, -12},    {30, -38},  {35, -36.5},
                               {40, -40},    {45, -14},  {50, -13.3},  {55, -15},  {60, -22}};
    const PatternMarkers m = findPatternMarkers(cut);
    QVERIFY(m.hasLeftLobe && m.hasRightLobe);
    // Seen from the peak, the curve falls to -38 at x = -30, rises by 1.5 to -36.5 and falls again
    // to -40. If that small rise counted, -35 would be the side lobe and -30 the null.
    QCOMPARE(m.leftLobe, QPointF(-50, -13.3));
    QCOMPARE(m.rightLobe, QPointF(50, -13.3));
    // The null is the lowest point before the real rise, -40, and not the first dip at -38.
    QCOMPARE(m.leftNull, QPointF(-40, -40));
    QCOMPARE(m.rightNull, QPointF(40, -40));
}

void TestPatternSearch::degenerateCutsStayOnTheirPoints_data()
{
    QTest::addColumn<QVector<QPointF>>("points");

    // Doubles of this size are 8 apart, so huge + 8 is the next one up, and taking 3 away rounds
    // back to the value itself. The level then equals the peak, and a crossing has to be found
    // without a drop in between.
    const double huge = 4e16; // where the peak minus 3 is the peak itself
    const double largest = std::numeric_limits<double>::max();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("one point") << QVector<QPointF>{{3, -20}};
    QTest::newRow("two points") << QVector<QPointF>{{0, -1}, {1, -9}};
    QTest::newRow("all levels equal") << QVector<QPointF>{{0, -5}, {1, -5}, {2, -5}, {3, -5}};
    QTest::newRow("huge peak at the last point")
        << QVector<QPointF>{{0, huge}, {1, huge}, {2, huge + 8}};
    QTest::newRow("huge peak at the first point")
        << QVector<QPointF>{{0, huge + 8}, {1, huge}, {2, huge}};
    // largest minus -largest overflows to infinity, so an interpolation that starts from the plain
    // difference of two levels would not end in a finite crossing.
    QTest::newRow("levels at both ends of the doubles") << QVector<QPointF>{
        {0, -largest}, {1, largest}, {2, -largest}, {3, largest / 2}, {4, -largest}};
    // Both outer points are finite, but the distance between them overflows to infinity.
    QTest::newRow("x at both ends of the doubles")
        << QVector<QPointF>{{-largest, -10}, {0, 0}, {largest, -10}};
    // Without (1, inf) and (nan, 5) five points remain, with the peak at (2, 0). The infinite
    // level must not become the peak.
    QTest::newRow("points that are not finite are left out") << QVector<QPointF>{
        {0, -10}, {1, inf}, {2, 0}, {std::nan(""), 5}, {3, -6}, {4, -2}, {5, -9}};
    // Three points share x = 1, so the segments between them have no width, and dividing by the
    // difference in x would divide by 0.
    QTest::newRow("equal x") << QVector<QPointF>{{0, -9}, {1, -1}, {1, 0},
                                                 {1, -8}, {2, -2}, {3, -12}};
    // Many points, the main lobe resolved, and every level one of two: the hysteresis is the
    // whole spread.
    QVector<QPointF> binary;
    // 7919 leaves a remainder of 2 when divided by 3, so the product is a multiple of 3 for every
    // third i: points 0, 3, 6 and so on get -0.5, the others 0.
    for (int i = 0; i < 64; ++i)
        binary.append(QPointF(i, (i * 7919) % 3 ? 0.0 : -0.5));
    QTest::newRow("two levels only") << binary;
}

void TestPatternSearch::degenerateCutsStayOnTheirPoints()
{
    QFETCH(QVector<QPointF>, points);

    // The test filters the points by its own rule, so that a marker on a point that is not finite
    // is caught.
    QVector<QPointF> finite;
    for (const QPointF &p : qAsConst(points)) {
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            finite.append(p);
    }
    const PatternMarkers m = findPatternMarkers(points);
    QVERIFY(m.valid);
    // Nulls, lobes and the peak are points of the cut; crossings lie between its points.
    QVERIFY2(finite.contains(m.peak), "the peak");
    for (const Found &f : found(m)) {
        if (!f.found)
            continue;
        // The wording in found() decides here: both crossings carry the word in their text, and no
        // other marker does.
        const bool crossing = QByteArray(f.what).contains("crossing");
        if (!crossing) {
            QVERIFY2(finite.contains(f.point), f.what);
            continue;
        }
        const auto byX = [](const QPointF &a, const QPointF &b) {
            return a.x() < b.x();
        };
        const auto xs = std::minmax_element(finite.begin(), finite.end(), byX);
        // The ends are included, since a crossing may fall exactly on the first or last point.
        QVERIFY2(xs.first->x() <= f.point.x() && f.point.x() <= xs.second->x(), f.what);
        QCOMPARE(f.point.y(), m.level);
    }
}

void TestPatternSearch::pointOrderDoesNotMatter()
{
    QVector<QPointF> points{{0, -10}, {1, -5}, {2, 0}, {3, -6}, {4, -2}, {5, -9}};
    // The points arrive with x in the order 4, 0, 5, 2, 1, 3, so neither the first nor the last of
    // them is an end of the cut.
    const QVector<QPointF> shuffled{points[4], points[0], points[5],
                                    points[2], points[1], points[3]};
    // Left null and lobe are not compared, as this pattern has neither.
    const PatternMarkers a = findPatternMarkers(points);
    const PatternMarkers b = findPatternMarkers(shuffled);
    QCOMPARE(b.peak, a.peak);
    QCOMPARE(b.leftCrossing, a.leftCrossing);
    QCOMPARE(b.rightCrossing, a.rightCrossing);
    QCOMPARE(b.rightNull, a.rightNull);
    QCOMPARE(b.rightLobe, a.rightLobe);
    QCOMPARE(shuffled[0], QPointF(4, -2)); // the caller's points stay as they were
}

void TestPatternSearch::noPointsNoMarkers()
{
    QVERIFY(!findPatternMarkers({}).valid);
    const double inf = std::numeric_limits<double>::infinity();
    // Each point has one finite coordinate, but both must be finite for a point to count, so this
    // list is as good as empty.
    QVERIFY(!findPatternMarkers({{inf, 1}, {2, std::nan("")}}).valid);
}

// The search needs no window, so a main without a GUI application is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestPatternSearch)
#include "tst_patternsearch.moc"
