#pragma once

#include <QPointF>
#include <QVector>

// What a polyline needs of its points where many of them share a column: the columns are `width`
// wide from `origin` on, and of every run of consecutive points whose x lies in one column only
// the first, the lowest, the highest and the last are kept, in their order (a run of four points
// or fewer is kept whole). A line through what is kept reaches, in every column, the same lowest
// and highest value as one through all the points, and it enters and leaves each column at the
// same point. The first point is always kept; a width that is not positive puts every point into
// one column.
QVector<QPointF> keepColumnExtremes(const QVector<QPointF> &points, double origin, double width);
