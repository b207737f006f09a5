/*
 * Stateless arithmetic for a chart's axes: plain numbers go in, and a new range, step, list of
 * labels or index comes out. zoomAbout and panBy hand an unusable request back as the unchanged
 * range, clockLabels answers one with an empty list and nearestPoint with -1. The results chain:
 * wheelZoomFactor yields a factor that zoomAbout can take, and roundTickStep a step that
 * labelFormatForStep can take.
 */
#include "trendscale.h"

#include <QTime>

#include <algorithm>
#include <cmath>

AxisRange autoscaleRange(double low, double high)
{
    // Limits go to whole numbers before the margin is added: readings from 3.2 to 7.9 ask
    // niceRange for -7 to 18.
    return niceRange(std::floor(low) - 10, std::ceil(high) + 10);
}

ValueSpan zoomAbout(ValueSpan range, double anchor, double factor)
{
    const double span = range.high - range.low;
    if (!std::isfinite(span) || !(span > 0) || !std::isfinite(anchor) || !std::isfinite(factor)
        || !(factor > 0))
        return range;
    // Clamped before the ends are worked out, so the anchor keeps its place even at a limit.
    // Zooming 0 to 100 by 0.8 about 25 gives a span of 80, from 5 to 85.
    const double scaled = std::clamp(span * factor, MinimumSpan, MaximumSpan);
    // The anchor's place on the axis, from 0 at the bottom to 1 at the top, is kept.
    const double place = (anchor - range.low) / span;
    const double low = anchor - place * scaled;
    return {low, low + scaled};
}

double wheelZoomFactor(int angleDelta)
{
    // As a power, turns add up and undo each other: 240 gives 0.64, and -120 gives 1.25. The
    // floating division keeps parts of a notch.
    return std::pow(0.8, angleDelta / 120.0);
}

ValueSpan panBy(ValueSpan range, double delta)
{
    if (!std::isfinite(delta))
        return range;
    return {range.low + delta, range.high + delta};
}

double roundTickStep(double span, int maxIntervals)
{
    if (!std::isfinite(span) || !(span > 0) || maxIntervals < 1)
        return 1.0;
    const double least = span / maxIntervals;
    // The search starts at the power of ten at or below the least step. A span of 7 in 8 intervals
    // needs 0.875, so 0.1, 0.2 and 0.5 fail and 1 is taken.
    double decade = std::pow(10.0, std::floor(std::log10(least)));
    for (;; decade *= 10.0) {
        for (const double mantissa : {1.0, 2.0, 5.0}) {
            // The tolerance keeps a rounding error from pushing an exact fit to the next step.
            if (mantissa * decade >= least * (1.0 - 1e-9))
                return mantissa * decade;
        }
    }
}

QString labelFormatForStep(double step)
{
    int decimals = 0;
    double scaled = step;
    // Each pass moves the point one place until the step is whole: 0.25, 2.5, 25 makes two
    // decimals.
    while (decimals < 6 && std::abs(scaled - std::round(scaled)) > 1e-6 * std::max(1.0, scaled)) {
        scaled *= 10.0;
        ++decimals;
    }
    return QStringLiteral("%.%1f").arg(decimals);
}

QVector<TimeLabel> clockLabels(const QDateTime &start, double fromMinutes, double toMinutes,
                               int maxLabels)
{
    QVector<TimeLabel> labels;
    if (!start.isValid() || !std::isfinite(fromMinutes) || !std::isfinite(toMinutes)
        || !(toMinutes > fromMinutes) || maxLabels < 1)
        return labels;
    const double spanSeconds = (toMinutes - fromMinutes) * 60.0;
    static const int steps[] = {10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
    int step = 3600;
    // The steps must stay in ascending order, since the first that fits wins: 20 minutes with 8
    // labels passes over 120 s (10 intervals) and takes 300 s (4).
    for (int candidate : steps) {
        if (spanSeconds / candidate <= maxLabels) {
            step = candidate;
            break;
        }
    }
    const qint64 stepMs = qint64(step) * 1000;
    const QDateTime from = start.addMSecs(qint64(std::ceil(fromMinutes * 60000.0))).toLocalTime();
    // Taken from local time, so that round means round on the wall clock. At 14:03:20 with a 5
    // minute step, 200 s are past the last round time and the offset is 100 s.
    const qint64 intoDay = from.time().msecsSinceStartOfDay();
    // The first round time at or after the start of the range.
    const qint64 offset = (stepMs - intoDay % stepMs) % stepMs;
    const QString format = step < 60 ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm");
    for (QDateTime at = from.addMSecs(offset);; at = at.addMSecs(stepMs)) {
        const double minutes = start.msecsTo(at) / 60000.0;
        if (minutes > toMinutes + 1e-9)
            break;
        labels.append({minutes, at.toString(format)});
    }
    return labels;
}

int nearestPoint(const QVector<QPointF> &points, const QPointF &target, double pxPerX,
                 double pxPerY, double xLow, double xHigh)
{
    int best = -1;
    double bestDistance = HUGE_VAL;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF &p = points.at(i);
        // The finite test is needed because NaN compares false with both bounds and would pass
        // them.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || p.x() < xLow || p.x() > xHigh)
            continue;
        const double dx = (p.x() - target.x()) * pxPerX;
        const double dy = (p.y() - target.y()) * pxPerY;
        const double distance = dx * dx + dy * dy;
        // Squared pixels suffice for ordering, and on a tie the lower index stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}
