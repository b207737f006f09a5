#pragma once

#include "patternsearch.h"

#include <QPointF>
#include <QVector>

#include <optional>

// What the chart keeps of a dropped series: of every point it arrived with, the extremes, the
// markers of its pattern and, for its curve, all points while they are few, else the first,
// lowest, highest and last point of every run of consecutive points within one of `columns`
// columns across the X span, in the order of the series. Points that cannot be drawn (a
// coordinate that is not finite) are left out first.
struct ReducedSeries
{
    QVector<QPointF> kept;
    std::optional<PatternMarkers> markers; // none for a series without points
    int count = 0; // the points it arrived with that can be drawn
    double lowX = 0, highX = 0, lowY = 0, highY = 0;
};

// Takes the points' storage: the pattern search reorders it in place, without a copy.
ReducedSeries reduceDroppedSeries(QVector<QPointF> &&points, int columns);
