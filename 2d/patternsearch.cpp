#include "patternsearch.h"

#include <algorithm>

namespace {

// Where the line through a and b reaches y = level; a and b on one vertical or one horizontal
// give a's x.
double crossingX(const QPointF &a, const QPointF &b, double level)
{
    if (a.x() == b.x() || a.y() == b.y())
        return a.x();
    const double k = (b.y() - a.y()) / (b.x() - a.x());
    return (level - (a.y() - a.x() * k)) / k;
}

} // namespace

PatternMarkers findPatternMarkers(const QVector<QPointF> &points)
{
    PatternMarkers m;
    const int n = points.size();
    if (n == 0)
        return m;
    m.valid = true;

    // The peak is the last of the highest points in series order.
    int peakIndex = 0;
    for (int i = 1; i < n; ++i) {
        if (points.at(i).y() >= points.at(peakIndex).y())
            peakIndex = i;
    }
    m.peak = points.at(peakIndex);
    const double top = m.peak.y();
    m.level = top - 3.0;

    // Sorted by x once; equal x keep their series order.
    QVector<QPointF> p = points;
    std::stable_sort(p.begin(), p.end(),
                     [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });

    const auto firstWithY = [&](double y, int from) {
        for (int i = from; i < n; ++i) {
            if (p.at(i).y() == y)
                return i;
        }
        return -1;
    };

    const int top0 = std::max(0, firstWithY(top, 0));

    m.leftCrossing = QPointF(-100.0, -100.0);
    for (int j = top0; j >= 0; --j) {
        if (p.at(j).y() <= m.level) {
            m.leftCrossing = QPointF(crossingX(p.at(j), p.at(j + 1), m.level), m.level);
            m.hasLeftCrossing = true;
            break;
        }
    }
    m.rightCrossing = QPointF(10000.0, 10000.0);
    for (int k = top0; k < n; ++k) {
        if (p.at(k).y() <= m.level) {
            m.rightCrossing = QPointF(crossingX(p.at(k), p.at(k - 1), m.level), m.level);
            m.hasRightCrossing = true;
            break;
        }
    }

    // Nulls: down the slope from the peak until the next point is no lower.
    int j = top0 < 2 ? 0 : top0 - 1;
    while (j > 0 && p.at(j - 1).y() < p.at(j).y())
        --j;
    m.leftNull = p.at(j);

    j = std::min(top0 + 1, n - 1);
    while (j < n - 1 && p.at(j + 1).y() < p.at(j).y())
        ++j;
    m.rightNull = p.at(j);

    // Side lobes: up the slope beyond each null until the next point is no higher.
    const int leftNull0 = firstWithY(m.leftNull.y(), 0);
    j = leftNull0 < 1 ? 0 : leftNull0 - 1;
    while (j > 0 && p.at(j - 1).y() > p.at(j).y())
        --j;
    m.leftLobe = p.at(j);

    int rightNull0 = -1;
    for (int i = 0; i < n; ++i) {
        if (p.at(i).y() == m.rightNull.y() && p.at(i).x() > m.peak.x()) {
            rightNull0 = i;
            break;
        }
    }
    j = std::min(rightNull0 < 0 ? 1 : rightNull0 + 1, n - 1);
    while (j < n - 1 && p.at(j + 1).y() > p.at(j).y())
        ++j;
    m.rightLobe = p.at(j);
    return m;
}
