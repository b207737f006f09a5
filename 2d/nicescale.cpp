#include "nicescale.h"

#include <cmath>
#include <initializer_list>

AxisRange niceRange(double low, double high, int intervals)
{
    if (!std::isfinite(low) || !std::isfinite(high) || !(high > low) || intervals < 1)
        return {low, high};

    const double rawStep = (high - low) / intervals;
    double decade = std::pow(10.0, std::floor(std::log10(rawStep)));
    // Walks the round steps upward from the first one that could span the range; a step that
    // spans it in length can still miss it by its alignment, and then the next one is taken.
    for (int attempt = 0; attempt < 8; ++attempt, decade *= 10.0) {
        for (const double mantissa : {1.0, 2.0, 2.5, 5.0}) {
            // 25, 250, ... are round; 2.5 and 0.25 would bring a decimal more into the labels.
            if (mantissa == 2.5 && decade < 10.0)
                continue;
            const double step = mantissa * decade;
            if (step * intervals < (high - low) * (1.0 - 1e-12))
                continue;
            const double tolerance = step * 1e-9;
            const double start = std::floor((low + tolerance) / step) * step;
            const double end = start + step * intervals;
            if (end >= high - tolerance)
                return {start + 0.0, end + 0.0};
        }
    }
    return {low, high};
}
