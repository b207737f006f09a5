#pragma once

// The range of a value axis widened outward to round tick labels.
struct AxisRange
{
    double minimum = 0.0;
    double maximum = 0.0;
};

// Widens [low, high] outward to `intervals` equal steps of a round size (1, 2 or 5 times a
// power of ten, or 25 times one) whose ends are multiples of the step, so the tick labels of an
// axis with intervals + 1 ticks read -30, -25, -20, ... and never -13.4. The result holds [low,
// high]. A range that is empty, inverted or not finite comes back unchanged: there is nothing to
// round, and the caller's own rule for it stays in force.
AxisRange niceRange(double low, double high, int intervals = 5);
