#include "axisset.h"

#include <algorithm>
#include <cmath>

namespace {

// A round range over [low, high] for dropped data: the whole span, in whole ticks, a single
// value given room around it.
AxisRange roundRangeOver(double low, double high, int maxIntervals)
{
    if (!(high > low)) {
        const double room = std::max(1.0, std::abs(low) * 0.1);
        low -= room;
        high += room;
    }
    const AxisRange range = niceRange(low, high, 4, maxIntervals);
    if (range.maximum > range.minimum)
        return range;
    return {low, high, 5}; // beyond what round steps can span
}

} // namespace

AxisSet fittedAxisSet(const QVector<FittedSeries> &series)
{
    AxisSet axes;
    bool any = false;
    double lowX = 0, highX = 1, lowY = 0, highY = 1;
    for (const FittedSeries &one : series) {
        // What a series keeps of a large drop holds the extremes of every column.
        for (const QPointF &p : one.points) {
            if (!any) {
                lowX = highX = p.x();
                lowY = highY = p.y();
                any = true;
            }
            lowX = std::min(lowX, p.x());
            highX = std::max(highX, p.x());
            lowY = std::min(lowY, p.y());
            highY = std::max(highY, p.y());
        }
        // The newest series' titles, or none: an older file's header names other columns.
        axes.xTitle = one.xTitle;
        axes.yTitle = one.yTitle;
    }
    // A pattern's peak at 0 dB keeps 0 as the top tick; the clip item leaves the pen's width.
    const AxisRange x = roundRangeOver(lowX, highX, 10);
    const AxisRange y = roundRangeOver(lowY, highY, 7);
    axes.xMin = x.minimum;
    axes.xMax = x.maximum;
    axes.xTicks = x.intervals + 1;
    axes.xFormat = labelFormatForStep((x.maximum - x.minimum) / x.intervals);
    axes.yMin = y.minimum;
    axes.yMax = y.maximum;
    axes.yTicks = y.intervals + 1;
    axes.yFormat = labelFormatForStep((y.maximum - y.minimum) / y.intervals);
    return axes;
}
