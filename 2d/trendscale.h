#pragma once

#include "nicescale.h"

#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QVector>

// The arithmetic of the trend's axes, without a widget: the live autoscale, the operator's own
// Y range (fixed, zoomed about a point, panned), round ticks in any range, the time labels of
// the clock axis and the point nearest to the pointer.

struct ValueSpan
{
    double low = 0.0;
    double high = 0.0;
    bool operator==(const ValueSpan &o) const { return low == o.low && high == o.high; }
};

// An operator's range spans at least this much (a tenth of a dB readable in ten steps of half
// of it) and at most this much.
constexpr double MinimumSpan = 0.05;
constexpr double MaximumSpan = 1000.0;

// The live rule: the readings from low to high with 10 to spare on each side, widened outward to
// the tightest range of 4 to 7 round steps.
AxisRange autoscaleRange(double low, double high);

// The range scaled by factor (below 1 zooms in) about anchor, which stays where it was on the
// axis: an anchor a quarter up from the bottom is a quarter up after. The span is kept within
// MinimumSpan and MaximumSpan; a range that is empty, inverted or not finite is returned as is.
ValueSpan zoomAbout(ValueSpan range, double anchor, double factor);
// The factor of a wheel turn of angleDelta eighths of a degree (a notch is 120), positive turns
// (away from the operator) zooming in: 0.8 a notch.
double wheelZoomFactor(int angleDelta);
// The range moved by delta.
ValueSpan panBy(ValueSpan range, double delta);

// A round step (1, 2 or 5 times a power of ten) that cuts span into at most maxIntervals.
double roundTickStep(double span, int maxIntervals = 8);
// Enough decimals for the labels of ticks step apart: "%.0f" for 5, "%.1f" for 0.1.
QString labelFormatForStep(double step);

// One label of the time axis in clock time: where it stands in minutes from the trend's start.
struct TimeLabel
{
    double minutes = 0.0;
    QString text;
    bool operator==(const TimeLabel &o) const { return minutes == o.minutes && text == o.text; }
};
// Labels at round clock times (every 10 s, 15 s, 30 s, 1, 2, 5, 10, 15, 30 or 60 minutes, the
// finest that gives no more than maxLabels) between fromMinutes and toMinutes after start, in
// local time: "hh:mm", or "hh:mm:ss" below a minute's step.
QVector<TimeLabel> clockLabels(const QDateTime &start, double fromMinutes, double toMinutes,
                               int maxLabels = 8);

// The index of the point nearest to target on screen, with pxPerX and pxPerY pixels to a unit
// of x and y, among the points whose x lies within [xLow, xHigh] and whose values are finite;
// -1 where there is none.
int nearestPoint(const QVector<QPointF> &points, const QPointF &target, double pxPerX,
                 double pxPerY, double xLow, double xHigh);
