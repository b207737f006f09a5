#pragma once

#include "seriestext.h"

#include <QString>

#include <functional>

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

// The same reading, a line at a time, for a file read in pieces: the pairs go to points as they
// are read; finish() gives the rest of the result (its series without points) once the last
// line is in, and empties points if the file is refused.
class SeriesFileLines
{
public:
    SeriesFileLines(QVector<QPointF> &points, const QString &fileName);
    // One line without its end. Gives false once the file is refused: later lines change
    // nothing.
    bool addLine(const QChar *units, int size);
    SeriesFile finish();

private:
    QVector<QPointF> &m_points;
    QString m_fileName;
    SeriesFile m_result;
    int m_number = 0;
    int m_contentLines = 0;
    QString m_header;
    int m_headerNumber = 0;
    int m_firstPairNumber = 0;
    QString m_firstPairText;
    QChar m_pairSeparator;
};

// Cuts text that arrives in pieces into the lines readSeriesFile sees: ended by LF, CRLF or CR,
// also where a piece ends between CR and LF; a byte order mark at the very start is skipped.
class LineSplitter
{
public:
    using LineFunction = std::function<void(const QChar *units, int size)>;
    explicit LineSplitter(LineFunction line)
        : m_line(std::move(line))
    { }
    void feed(const QChar *units, int size);
    // The last line, if the text does not end with a line end.
    void finish();

private:
    LineFunction m_line;
    QString m_carry;
    bool m_atStart = true;
    bool m_afterReturn = false;
};
