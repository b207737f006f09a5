#pragma once

#include <QPointF>
#include <QString>
#include <QVector>

// A series as dropped onto the chart in plain text: a name followed by x,y pairs, all
// separated by ",". There is no quoting, so a name never holds a comma.
struct SeriesText
{
    QString name;
    QVector<QPointF> points;
};

// Splits text at every "," and reads the fields after the name as x, y, x, y, ... Each number
// is exactly what QString::toDouble gives for its field (0 for a field that is not a number);
// a last x without its y is ignored. Non-finite values ("inf", "nan", an overflow) are kept as
// they read: the caller decides what it can draw.
SeriesText parseSeriesText(const QString &text);
