#pragma once

#include "trendstatistics.h"

#include <QDateTime>
#include <QString>

#include <deque>

// One reading of the live trend as the operator saw it.
struct TrendReading
{
    QDateTime time;
    double dBm = 0.0;
    QString text;
};

// The readings now in the live trend, with their time and display text, trimmed in step with
// the chart's live series, and the statistics of the same readings. It keeps what the chart
// does not: when each reading came and the instrument's own text, for the export.
class LiveTrend
{
public:
    // `capacity` is the chart's bound for the live series (60 readings a minute of period).
    void push(const TrendReading &reading, int capacity);
    void clear();
    // Starts the statistics over from the next reading; the readings stay for the export.
    void restartStatistics() { statistics.clear(); }

    const std::deque<TrendReading> &readings() const { return window; }
    TrendStatistics::Summary summary() const { return statistics.summary(); }

private:
    std::deque<TrendReading> window;
    TrendStatistics statistics;
};

// The readings as CSV text: a header, then one row per reading with the local time in ISO 8601
// with milliseconds and its UTC offset, the power in dBm with two decimals and the display text
// (quoted when it holds a comma, a quote or a line break). With an offset table in use, a first
// line "# Offset table: <path>" names it: the readings include its loss.
QString trendCsv(const std::deque<TrendReading> &readings, const QString &offsetTable = QString());
