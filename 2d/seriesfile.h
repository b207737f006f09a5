#pragma once

#include "seriestext.h"

#include <QString>

// A data file dropped onto the chart, in the layouts engineers keep:
// - one x,y pair a line, the two numbers separated by a comma, a semicolon, a tab or spaces
//   (separators after the second number are allowed, and quotes around each field, as
//   spreadsheets write them); after a semicolon or a tab a number may carry a decimal comma
//   ("-2;-1,1");
// - optionally a header line before the first pair, whose first field names the series;
//   without one the series takes the file's name;
// - comment lines beginning "#" or "!", and blank lines, anywhere;
// - or, as its only line, a drop text: a name, then x,y pairs, all separated by commas.
// Numbers read as QString::toDouble reads them (a decimal comma as its point) and have to be
// finite. A file that is none of these is refused with the first line that cannot be read and
// what is wrong with it. Pairs after a comma under a header that names one column are refused
// too: they are most likely one column written with a decimal comma ("-1,1").
struct SeriesFile
{
    enum Status {
        Read, // series holds the name and the points, in the order of the lines
        NotAPair, // line (from 1) is neither a pair nor a header, nor a comment or blank
        NoPair, // nothing but a header, comments and blank lines
    };
    // What is wrong with the line of a NotAPair file.
    enum Problem {
        NoProblem,
        OneNumber, // one number where a pair was expected
        ThirdColumn, // a number or more after the pair
        NotANumber, // a field that is no finite number
        SecondHeader, // a line of words after the first pair or header
        OneColumnHeader, // pairs after a comma under a header that names one column
        CommasOnly, // more than two numbers after commas: decimal commas without a semicolon
        UnpairedX, // the drop text's form whose last x has no y
    };
    Status status = NoPair;
    Problem problem = NoProblem;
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
