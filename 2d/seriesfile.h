#pragma once

#include "seriestext.h"

#include <QString>

// A data file dropped onto the chart, in the layouts engineers keep:
// - one x,y pair a line, the two numbers separated by a comma, a semicolon, a tab or spaces
//   (a separator after the second number is allowed);
// - optionally a header line before the first pair, whose first field names the series;
//   without one the series takes the file's name;
// - comment lines beginning "#" or "!", and blank lines, anywhere;
// - or, as its only line, a drop text: a name, then x,y pairs, all separated by commas.
// Numbers read as QString::toDouble reads them and have to be finite. A file that is none of
// these is refused with the first line that cannot be read.
struct SeriesFile
{
    enum Status {
        Read, // series holds the name and the points, in the order of the lines
        NotAPair, // line (from 1) is neither a pair nor a header, nor a comment or blank
        NoPair, // nothing but a header, comments and blank lines
    };
    Status status = NoPair;
    SeriesText series;
    // What the header calls the two columns, where it names two or more; else empty.
    QString xName;
    QString yName;
    int line = 0;
    // The line that could not be read, cut to ShownLength characters and an ellipsis.
    QString lineText;
    static constexpr int ShownLength = 60;
};

// fileName names the series when the file has no header of its own.
SeriesFile readSeriesFile(const QString &text, const QString &fileName);
