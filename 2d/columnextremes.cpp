/*
 * Thins a point series in one forward pass: it finds each run of neighbouring points in the same
 * column, then copies the run whole or reduces it to at most four points.
 */
#include "columnextremes.h"

#include <algorithm>
#include <cmath>

QVector<QPointF> keepColumnExtremes(const QVector<QPointF> &points, double origin, double width)
{
    const int n = points.size();
    QVector<QPointF> kept;
    if (n == 0)
        return kept;
    // Written as a negation so that NaN counts as not positive too; columnOf then never divides by
    // such a width.
    const bool oneColumn = !(width > 0.0);
    const auto columnOf = [&](const QPointF &p) {
        return oneColumn ? 0.0 : std::floor((p.x() - origin) / width);
    };

    kept.reserve(std::min(n, 1024));
    kept.append(points.first());
    int start = 0;
    while (start < n) {
        const double column = columnOf(points.at(start));
        // Starting one past start guarantees progress even when a NaN x makes the column unequal
        // to itself.
        int end = start + 1;
        while (end < n && columnOf(points.at(end)) == column)
            ++end;
        if (end - start <= 4) {
            for (int i = std::max(start, 1); i < end; ++i)
                kept.append(points.at(i));
        } else {
            int lowest = start;
            int highest = start;
            for (int i = start + 1; i < end; ++i) {
                // Strict comparisons keep the earliest of equal values, so a flat run leaves only
                // its two ends.
                if (points.at(i).y() < points.at(lowest).y())
                    lowest = i;
                if (points.at(i).y() > points.at(highest).y())
                    highest = i;
            }
            // For a run 10..19 with its lowest at 15 and highest at 10, this gives 10, 10, 15, 19,
            // and the loop keeps 10, 15, 19.
            const int extremes[]
                = {start, std::min(lowest, highest), std::max(lowest, highest), end - 1};
            // In series order, each once; point 0 is already there.
            int last = start == 0 ? 0 : start - 1;
            for (int i : extremes) {
                if (i > last) {
                    kept.append(points.at(i));
                    last = i;
                }
            }
        }
        start = end;
    }
    return kept;
}
