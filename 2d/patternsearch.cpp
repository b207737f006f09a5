#include "patternsearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Samples the main lobe has to span between its crossings before the second differences show
// the noise rather than the pattern's own curvature. A coarser cut is taken as noise-free.
constexpr int ResolvedMainLobe = 8;
// A rise or fall counts once it is this many noise deviations: white noise over a few thousand
// samples stays within about half of it on either side.
constexpr double NoiseDeviations = 6.0;
// Levels written in steps flicker by one step between neighbours; two steps are more than that.
constexpr double QuantumSteps = 2.0;
// For white noise the median of |y[i-1] - 3 y[i] + 3 y[i+1] - y[i+2]| is 0.6745 * sqrt(20)
// deviations.
constexpr double MedianThirdDifference = 3.0164;

// Receiver noise is added to the field, so in dB it is not the same everywhere: it barely moves
// the main lobe but fills a null, where the level is the noise itself and jumps by several dB
// from sample to sample, far down in a fade and a few dB up in a spike. A level this far above
// the noise floor, in dB, spreads by FieldDeviation * 10^(-depth / 20) dB (4.343 * sqrt(2) per
// unit of the noise's share of the field), and by NoiseDeviationDb at most, in the noise itself.
constexpr double FieldDeviation = 6.14;
constexpr double NoiseDeviationDb = 5.57;
// A rise or fall has to hold over this share of the main lobe's samples on a resolved cut.
constexpr int HoldShareOfMainLobe = 16;
// Noise alone rises above its mean power by ten times (10 dB) once in some 20000 samples.
constexpr double NoiseSpikeDb = 12.0;

// Where the line through a and b reaches y = level; a and b on one vertical or one horizontal
// give a's x. Halved values keep the differences finite near the largest doubles.
double crossingX(const QPointF &a, const QPointF &b, double level)
{
    if (a.x() == b.x() || a.y() == b.y())
        return a.x();
    const double span = b.y() / 2 - a.y() / 2;
    if (span == 0.0)
        return a.x();
    const double f = std::clamp((level / 2 - a.y() / 2) / span, 0.0, 1.0);
    return a.x() * (1.0 - f) + b.x() * f;
}

// The noise's standard deviation on the levels, from the median third difference: on a cut
// that resolves the pattern, the pattern's own curvature barely reaches it.
double noiseDeviation(const QVector<QPointF> &p)
{
    const int n = p.size();
    if (n < 4)
        return 0.0;
    std::vector<double> d(std::size_t(n - 3));
    for (int i = 1; i < n - 2; ++i) { // in eighths, so that no sum overflows
        d[std::size_t(i - 1)]
            = std::abs(p[i + 2].y() / 8 - p[i - 1].y() / 8 + 3 * (p[i].y() / 8 - p[i + 1].y() / 8));
    }
    const auto middle = d.begin() + std::ptrdiff_t(d.size() / 2);
    std::nth_element(d.begin(), middle, d.end());
    return 8.0 * *middle / MedianThirdDifference;
}

// The level of the noise floor, in dB, where the levels spread as noise added to the field
// makes them: from each third difference and the level it stands at, the floor that noise of
// that size implies; the median of them. Where the differences show no noise (a smooth cut),
// the floor comes out far below every level and changes nothing.
double noiseFloor(const QVector<QPointF> &p)
{
    std::vector<double> floors;
    for (int i = 1; i < p.size() - 2; ++i) {
        const double d
            = std::abs(p[i + 2].y() / 8 - p[i - 1].y() / 8 + 3 * (p[i].y() / 8 - p[i + 1].y() / 8))
            * 8;
        if (!(d > 0.0) || !std::isfinite(d))
            continue;
        const double level = p[i].y() / 2 + p[i + 1].y() / 2;
        floors.push_back(level + 20 * std::log10(d / MedianThirdDifference / FieldDeviation));
    }
    if (floors.empty())
        return -std::numeric_limits<double>::infinity();
    const auto middle = floors.begin() + std::ptrdiff_t(floors.size() / 2);
    std::nth_element(floors.begin(), middle, floors.end());
    return *middle;
}

// The smallest step between neighbouring levels: the quantum of levels written in steps, and
// far below any noise otherwise.
double quantum(const QVector<QPointF> &p)
{
    double q = std::numeric_limits<double>::infinity();
    for (int i = 1; i < p.size(); ++i) {
        const double step = std::abs(p[i].y() / 2 - p[i - 1].y() / 2) * 2;
        if (step > 0.0 && step < q)
            q = step;
    }
    return std::isfinite(q) ? q : 0.0;
}

class Search
{
public:
    // floor is the noise floor in dB and deviations the noise deviations a change there has
    // to exceed, beyond the hysteresis h that holds everywhere.
    Search(const QVector<QPointF> &points, double noiseHysteresis, double quantumHysteresis,
           double noiseFloorDb, double deviations, int samples)
        : p(points)
        , n(points.size())
        , h(std::max(noiseHysteresis, quantumHysteresis))
        , noiseAllowance(noiseHysteresis)
        , quantumAllowance(quantumHysteresis)
        , floor(noiseFloorDb)
        , k(deviations)
        , samplesToHold(samples)
    { }

    // A level as far as it says anything: below the noise floor, a fade of the noise.
    double aboveFloor(double level) const { return std::max(level, floor); }

    // The rise or fall from a level (at or above the floor) that is more than noise there.
    double allowance(double level) const
    {
        const double halfDepth = level / 2 - floor / 2; // halved: both may be huge
        const double spread
            = std::min(NoiseDeviationDb, FieldDeviation * std::pow(10.0, -halfDepth / 10));
        // The cut's own noise allowance holds everywhere, but near the floor no more than a
        // spike of the noise: fitted to a cut that is mostly noise, it would hide every lobe.
        return std::max(quantumAllowance,
                        std::min(NoiseSpikeDb, std::max(noiseAllowance, k * spread)));
    }

    // The point of a top (or a bottom) at, within first to last: the stretch around it whose
    // levels stay within the hysteresis of its level is one top, a flat one or a noisy one, and
    // the point is the one nearest in x to the vertex of the parabola through the stretch, or to
    // its middle where no parabola opens the right way. A stretch that runs into one end of the
    // cut may go on beyond it: that end is the point.
    int topOfRun(int at, int first, int last, bool top) const
    {
        return topOfRun(at, first, last, top, p[at].y(), h);
    }

    // The same with the run taken as the levels within tolerance of reference (below it for a
    // top, above it for a bottom).
    int topOfRun(int at, int first, int last, bool top, double reference, double tolerance) const
    {
        const auto inRun = [&](int i) {
            return top ? p[i].y() >= reference - tolerance : p[i].y() <= reference + tolerance;
        };
        int from = at;
        while (from > first && inRun(from - 1))
            --from;
        int to = at;
        while (to < last && inRun(to + 1))
            ++to;
        if (from == 0 && to < n - 1)
            return 0;
        if (to == n - 1 && from > 0)
            return n - 1;
        const double xFrom = p[from].x();
        const double xTo = p[to].x();
        double target = xFrom / 2 + xTo / 2;
        const double vertex = vertexX(from, to, target, top);
        if (std::isfinite(vertex) && xFrom <= vertex && vertex <= xTo)
            target = vertex;
        int best = from;
        for (int i = from + 1; i <= to; ++i) {
            if (std::abs(p[i].x() - target) < std::abs(p[best].x() - target))
                best = i;
        }
        return best;
    }

    // x of the vertex of the least-squares parabola through points from to to, about centre;
    // NaN where the points give no parabola that opens downwards for a top, upwards for a bottom.
    double vertexX(int from, int to, double centre, bool top) const
    {
        if (to - from < 2)
            return std::numeric_limits<double>::quiet_NaN();
        const double ref = p[from].y();
        double s[5] = {0, 0, 0, 0, 0}; // sums of powers of x
        double t[3] = {0, 0, 0}; // sums of y times powers of x
        for (int i = from; i <= to; ++i) {
            const double x = p[i].x() - centre;
            const double y = p[i].y() - ref;
            double power = 1.0;
            for (int k = 0; k < 5; ++k) {
                s[k] += power;
                if (k < 3)
                    t[k] += y * power;
                power *= x;
            }
        }
        // Cramer's rule on the normal equations for y = c0 + c1 x + c2 x^2.
        const auto det3 = [](double a, double b, double c, double d, double e, double f, double g,
                             double h, double i) {
            return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
        };
        const double d = det3(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
        const double c1 = det3(s[0], t[0], s[2], s[1], t[1], s[3], s[2], t[2], s[4]) / d;
        const double c2 = det3(s[0], s[1], t[0], s[1], s[2], t[1], s[2], s[3], t[2]) / d;
        if (!(top ? c2 < 0 : c2 > 0))
            return std::numeric_limits<double>::quiet_NaN();
        return centre - c1 / (2 * c2);
    }

    // Whether a rise or fall holds at i and at the samples after it that a resolved cut needs to
    // see it hold: noise gives single fades and spikes, the pattern changes over several
    // samples. The end of the cut ends the test.
    template<typename Test> bool holds(int i, int step, Test test) const
    {
        for (int j = i, seen = 0; seen < samplesToHold && j >= 0 && j < n; j += step, ++seen) {
            if (!test(j))
                return false;
        }
        return true;
    }

    // From index start outward (step -1 or +1): the lowest point before the curve rises more
    // than the hysteresis above it, or -1 when it never does before the end of the cut.
    int null(int start, int step) const
    {
        int low = start;
        for (int i = start + step; i >= 0 && i < n; i += step) {
            const double base = aboveFloor(p[low].y());
            if (p[i].y() < p[low].y()) {
                low = i;
            } else if (holds(i, step, [&](int j) { return p[j].y() - base > allowance(base); })) {
                // In a noisy null the bottom is where the level is noise, within what noise
                // does at the floor: the cut's own hysteresis, measured mostly on such noise,
                // would take in the flank of the main lobe and put the null on it.
                const int last = i - step;
                return topOfRun(low, std::min(start, last), std::max(start, last), false, base,
                                std::min(h, allowance(base)));
            }
        }
        return -1;
    }

    // From a null outward: the highest point before the curve falls more than the hysteresis
    // below it, or -1 when it never does (the cut ends on the rise or on the lobe's top).
    int lobe(int start, int step) const
    {
        int high = start;
        for (int i = start + step; i >= 0 && i < n; i += step) {
            if (p[i].y() > p[high].y()) {
                high = i;
            } else if (holds(i, step, [&](int j) {
                           return p[high].y() - aboveFloor(p[j].y())
                               > allowance(aboveFloor(p[high].y()));
                       })) {
                // The top is among the levels that noise at the top's level reaches, never as
                // far down as the null before it: a run as deep as the cut's hysteresis would
                // reach back into the null and take its middle for the lobe.
                const int last = i - step;
                const double top = aboveFloor(p[high].y());
                const int at = topOfRun(high, std::min(start, last), std::max(start, last), true,
                                        p[high].y(), std::min(h, allowance(top)));
                return aboveFloor(p[at].y()) > aboveFloor(p[start].y()) ? at : high;
            }
        }
        return -1;
    }

private:
    const QVector<QPointF> &p;
    const int n;
    const double h;
    const double noiseAllowance;
    const double quantumAllowance;
    const double floor;
    const double k;
    const int samplesToHold;
};

} // namespace

PatternMarkers findPatternMarkers(const QVector<QPointF> &points)
{
    QVector<QPointF> p;
    p.reserve(points.size());
    for (const QPointF &point : points) {
        if (std::isfinite(point.x()) && std::isfinite(point.y()))
            p.append(point);
    }
    return findPatternMarkers(std::move(p));
}

PatternMarkers findPatternMarkers(QVector<QPointF> &&points)
{
    PatternMarkers m;
    QVector<QPointF> p = std::move(points);
    p.erase(std::remove_if(p.begin(), p.end(),
                           [](const QPointF &point) {
                               return !std::isfinite(point.x()) || !std::isfinite(point.y());
                           }),
            p.end());
    const int n = p.size();
    if (n == 0)
        return m;
    m.valid = true;

    // In x order; equal x keep their series order.
    const auto byX = [](const QPointF &a, const QPointF &b) {
        return a.x() < b.x();
    };
    if (!std::is_sorted(p.begin(), p.end(), byX))
        std::stable_sort(p.begin(), p.end(), byX);

    int top = 0; // the first of the highest points
    for (int i = 1; i < n; ++i) {
        if (p[i].y() > p[top].y())
            top = i;
    }
    m.level = p[top].y() - 3.0;

    // The first point at or below the level on each side; every point between them is above it.
    int left = -1;
    for (int j = top - 1; j >= 0 && left < 0; --j) {
        if (p[j].y() <= m.level)
            left = j;
    }
    int right = -1;
    for (int k = top + 1; k < n && right < 0; ++k) {
        if (p[k].y() <= m.level)
            right = k;
    }
    m.hasLeftCrossing = left >= 0;
    m.leftCrossing = m.hasLeftCrossing ? QPointF(crossingX(p[left], p[left + 1], m.level), m.level)
                                       : QPointF(-100.0, -100.0);
    m.hasRightCrossing = right >= 0;
    m.rightCrossing = m.hasRightCrossing
        ? QPointF(crossingX(p[right], p[right - 1], m.level), m.level)
        : QPointF(10000.0, 10000.0);

    const int firstAbove = left + 1;
    const int lastAbove = right >= 0 ? right - 1 : n - 1;
    // A resolved cut shows its noise and where its floor is. A coarse one cannot tell noise
    // from the pattern's own curvature: its floor is taken at its deepest level, so a ripple
    // near that level is noise and the same rise far above it is not, and a change counts once
    // it exceeds one deviation of that noise.
    double floor = std::numeric_limits<double>::infinity();
    double deviations = 1.0;
    int samplesToHold = 1;
    double noiseHysteresis = 0.0;
    double quantumHysteresis = 0.0;
    if (lastAbove - firstAbove + 1 >= ResolvedMainLobe) {
        noiseHysteresis = NoiseDeviations * noiseDeviation(p);
        quantumHysteresis = QuantumSteps * quantum(p);
        m.hysteresis = std::max(noiseHysteresis, quantumHysteresis);
        floor = noiseFloor(p);
        deviations = NoiseDeviations;
        // A sixteenth of the main lobe: far less than any lobe of the pattern, far more than
        // a fade or a spike of noise that is independent from sample to sample.
        samplesToHold = std::max(2, (lastAbove - firstAbove + 1) / HoldShareOfMainLobe);
    } else {
        for (const QPointF &point : qAsConst(p))
            floor = std::min(floor, point.y());
    }

    const Search search(p, noiseHysteresis, quantumHysteresis, floor, deviations, samplesToHold);
    m.peak = p[search.topOfRun(top, firstAbove, lastAbove, true)];

    if (m.hasLeftCrossing) {
        const int null = search.null(left, -1);
        m.hasLeftNull = null >= 0;
        const int lobe = m.hasLeftNull ? search.lobe(null, -1) : -1;
        m.hasLeftLobe = lobe >= 0;
        if (m.hasLeftNull)
            m.leftNull = p[null];
        if (m.hasLeftLobe)
            m.leftLobe = p[lobe];
    }
    if (m.hasRightCrossing) {
        const int null = search.null(right, 1);
        m.hasRightNull = null >= 0;
        const int lobe = m.hasRightNull ? search.lobe(null, 1) : -1;
        m.hasRightLobe = lobe >= 0;
        if (m.hasRightNull)
            m.rightNull = p[null];
        if (m.hasRightLobe)
            m.rightLobe = p[lobe];
    }
    return m;
}
