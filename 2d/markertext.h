#pragma once

#include "patternsearch.h"

#include <QCoreApplication>
#include <QString>

// What the guide lines of a pattern mark, as the chart writes it beside the series' name: the
// peak (x, level), the width between the -3 crossings, each first side lobe's level below the
// peak, and where the first nulls are. A value the search did not find is a dash.
struct MarkerText
{
    Q_DECLARE_TR_FUNCTIONS(MarkerText)
public:
    QString peak;
    QString width;
    QString sideLobes; // left / right
    QString nulls; // left / right

    // The column headings, in the order above.
    static QString peakHeading();
    static QString widthHeading();
    static QString sideLobesHeading();
    static QString nullsHeading();
};

MarkerText markerText(const PatternMarkers &markers);
