#pragma once

// The range of a value axis widened outward to round tick labels.
struct AxisRange
{
    double minimum = 0.0;
    double maximum = 0.0;
    int intervals = 5; // between the ticks; the axis has one tick more
};

// The tightest range that holds [low, high] in minIntervals to maxIntervals equal steps of a
// round size (1, 2 or 5 times a power of ten, or 25 times one) whose ends are multiples of the
// step, so the tick labels read -35, -30, -25, ... and never -13.4. Of two equally tight ranges
// the one with the rounder step (20 before 25) is taken. A range that is empty, inverted or not
// finite comes back unchanged with 5 intervals: there is nothing to round, and the caller's own
// rule for it stays in force.
AxisRange niceRange(double low, double high, int minIntervals = 4, int maxIntervals = 7);
