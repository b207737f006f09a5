#pragma once

#include <QtGlobal>

#include <deque>

// The statistics of the readings in the live trend window: how many, the extremes, the mean
// power and the spread. The window is first in, first out and is trimmed the way the trend
// chart trims its live series, so the figures always describe the points on screen.
//
// Each reading costs amortised O(1): running sums, and monotonic queues for the extremes. It
// does not decide which readings are valid; the caller pushes real readings only.
class TrendStatistics
{
public:
    struct Summary
    {
        int count = 0;
        double minimumDbm = 0.0;
        double maximumDbm = 0.0;
        // The mean of the linear power, in dBm: -10 dBm and -20 dBm average to -12.6 dBm.
        double meanDbm = 0.0;
        // The sample standard deviation of the readings, in dB; 0 below two readings.
        double deviationDb = 0.0;
        // The maximum over the linear mean, in dB.
        double peakToAverageDb = 0.0;
    };

    // Appends a reading. When the window already holds more than `capacity` readings, the
    // oldest one goes first (one per call, as the chart trims), so a shorter chart period
    // shrinks the window one reading at a time.
    void push(double dBm, int capacity);
    void clear();

    int count() const { return int(window.size()); }
    Summary summary() const;

private:
    struct Entry
    {
        double dBm;
        qint64 serial;
    };

    void popOldest();
    void rebuildSums();

    std::deque<Entry> window;
    // Candidates for the minimum (rising dBm from the front) and the maximum (falling).
    std::deque<Entry> minima;
    std::deque<Entry> maxima;
    qint64 nextSerial = 0;

    // Running sums over the window. Removals subtract, which lets rounding drift, so the sums
    // are rebuilt from the window after as many removals as it holds: amortised O(1).
    double sumMilliwatt = 0.0;
    // Sums of (dBm - shift) and its square; the shift keeps the variance free of cancellation.
    double shift = 0.0;
    double sumDb = 0.0;
    double sumDbSquared = 0.0;
    int removalsSinceRebuild = 0;
};
