#include "dropreduction.h"

#include "columnextremes.h"

#include <algorithm>
#include <cmath>

ReducedSeries reduceDroppedSeries(QVector<QPointF> &&points, int columns)
{
    ReducedSeries reduced;
    points.erase(std::remove_if(points.begin(), points.end(),
                                [](const QPointF &p) {
                                    return !std::isfinite(p.x()) || !std::isfinite(p.y());
                                }),
                 points.end());
    reduced.count = points.size();
    if (points.isEmpty())
        return reduced;
    reduced.lowX = reduced.highX = points.first().x();
    reduced.lowY = reduced.highY = points.first().y();
    for (const QPointF &p : qAsConst(points)) {
        reduced.lowX = std::min(reduced.lowX, p.x());
        reduced.highX = std::max(reduced.highX, p.x());
        reduced.lowY = std::min(reduced.lowY, p.y());
        reduced.highY = std::max(reduced.highY, p.y());
    }
    // The curve first, in the order of the series; the search then sorts the points in place
    // (a copy where the curve shares them).
    reduced.kept = points.size() <= 4 * columns
        ? points
        : keepColumnExtremes(points, reduced.lowX, (reduced.highX - reduced.lowX) / columns);
    reduced.markers = findPatternMarkers(std::move(points));
    return reduced;
}
