#pragma once

#include "trendscale.h"

#include <QPointF>
#include <QString>
#include <QVector>

// What the two axes of the chart show: ranges, ticks, label formats and titles.
struct AxisSet
{
    double xMin = 0.0, xMax = 10.0, yMin = -80.0, yMax = 20.0;
    int xTicks = 11, yTicks = 6;
    // Ticks this far apart from 0 on, in place of yTicks spread over the range; 0 for none.
    double yTickStep = 0.0;
    QString xFormat = QStringLiteral("%.1f"), yFormat = QStringLiteral("%.1f");
    QString xTitle, yTitle;
};

// One dropped series as its axes are fitted to it: its points and the titles its file gives.
struct FittedSeries
{
    QVector<QPointF> points;
    QString xTitle, yTitle;
};

// The axes of the dropped series: round ranges over all of their points, a single value given
// room around it, titled as the latest of them (in the order given) is: from its file's header, or
// not at all.
AxisSet fittedAxisSet(const QVector<FittedSeries> &series);
