#pragma once

#include <QPointF>
#include <QVector>

// The characteristic points of a measured pattern (an antenna beam, a filter response), placed
// as an engineer places them by hand: the peak, where the curve falls 3 below it on each side
// of the main lobe, the first null beyond each crossing and the top of the side lobe beyond it.
// Measured cuts carry noise and quantised levels: the curve has to rise or fall by more than a
// hysteresis fitted to that noise before a null or a lobe counts, and a run of equal extremes
// (a flat top, a clipped floor) counts as one point at its middle. Receiver noise in dB is far
// larger in a null than on the main lobe: a side lobe has to stand above the null before it by
// more than the noise at the null's level, so a spike or a fade in a null is never a lobe. A
// coarse cut cannot show its noise: its floor is taken at its deepest level.
struct PatternMarkers
{
    // Nothing below is set for a series without finite points.
    bool valid = false;
    QPointF peak;
    double level = 0.0; // peak level minus 3
    // A side whose curve never falls to the level has no crossing; the point then holds the
    // far-off stand-in (-100, -100) on the left and (10000, 10000) on the right.
    bool hasLeftCrossing = false;
    bool hasRightCrossing = false;
    QPointF leftCrossing;
    QPointF rightCrossing;
    // A side has a null only where the curve, beyond its crossing, rises again by more than the
    // hysteresis, and a side lobe only where it then falls again by more than it. Points of a
    // side without them are left at (0, 0).
    bool hasLeftNull = false;
    bool hasRightNull = false;
    bool hasLeftLobe = false;
    bool hasRightLobe = false;
    QPointF leftNull;
    QPointF rightNull;
    QPointF leftLobe;
    QPointF rightLobe;
    // The rise or fall taken as more than noise, in the unit of y.
    double hysteresis = 0.0;
};

// One search over the points in any order; the points themselves are not changed. Points with a
// coordinate that is not finite are left out. Ties in x are decided by the order of the points.
PatternMarkers findPatternMarkers(const QVector<QPointF> &points);
// The same search in the points' own storage, which it reorders and frees: for a series too
// large to copy.
PatternMarkers findPatternMarkers(QVector<QPointF> &&points);
