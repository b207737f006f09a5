#pragma once

#include <QPointF>
#include <QVector>

// The characteristic points of a measured pattern (an antenna beam, a filter response): the
// peak, where the curve falls 3 below it on each side of the main lobe, the first null on each
// side and the top of the first side lobe beyond it. Ties in x or in the peak level are decided
// by the order of the points.
struct PatternMarkers
{
    // Nothing below is set for a series without points.
    bool valid = false;
    QPointF peak;
    double level = 0.0; // peak level minus 3
    // A side whose curve never falls to the level has no crossing; the point then holds the
    // far-off stand-in (-100, -100) on the left and (10000, 10000) on the right.
    bool hasLeftCrossing = false;
    bool hasRightCrossing = false;
    QPointF leftCrossing;
    QPointF rightCrossing;
    QPointF leftNull;
    QPointF rightNull;
    QPointF leftLobe;
    QPointF rightLobe;
};

// One search over the points in any order; the points themselves are not changed.
PatternMarkers findPatternMarkers(const QVector<QPointF> &points);
