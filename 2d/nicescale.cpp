#include "nicescale.h"

#include <cmath>
#include <initializer_list>

AxisRange niceRange(double low, double high, int minIntervals, int maxIntervals)
{
    if (!std::isfinite(low) || !std::isfinite(high) || !(high > low) || minIntervals < 1
        || maxIntervals < minIntervals)
        return {low, high, 5};

    const double span = high - low;
    AxisRange best{low, high, 0};
    double bestSpan = HUGE_VAL;
    // The round steps in ascending order, from the first one that could span the range in the
    // most intervals allowed; a step that spans it in length can still miss it by its alignment.
    double decade = std::pow(10.0, std::floor(std::log10(span / maxIntervals)));
    for (int attempt = 0; attempt < 8; ++attempt, decade *= 10.0) {
        for (const double mantissa : {1.0, 2.0, 2.5, 5.0}) {
            // 25, 250, ... are round; 2.5 and 0.25 would bring a decimal more into the labels.
            if (mantissa == 2.5 && decade < 10.0)
                continue;
            const double step = mantissa * decade;
            // No larger step can give a tighter range than the one found.
            if (step * minIntervals > bestSpan * (1.0 - 1e-12))
                return best;
            const double tolerance = step * 1e-9;
            const double start = std::floor((low + tolerance) / step) * step;
            for (int intervals = minIntervals; intervals <= maxIntervals; ++intervals) {
                if (step * intervals < span * (1.0 - 1e-12))
                    continue;
                const double end = start + step * intervals;
                if (end < high - tolerance)
                    continue;
                if (step * intervals < bestSpan * (1.0 - 1e-12)) {
                    bestSpan = step * intervals;
                    best = {start + 0.0, end + 0.0, intervals};
                }
                break; // more intervals of the same step only widen the range
            }
        }
    }
    return bestSpan < HUGE_VAL ? best : AxisRange{low, high, 5};
}
