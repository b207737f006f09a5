/*
 * Keeps the statistics of a sliding window without rescanning it for each reading. push drops at
 * most one old entry, then updates two monotonic queues and three running sums; popOldest takes
 * the oldest entry's share out again, and summary derives its figures from the queue fronts and
 * the sums.
 */
#include "trendstatistics.h"

#include <algorithm>
#include <cmath>

namespace {

double toMilliwatt(double dBm)
{
    return std::pow(10.0, dBm / 10.0);
}

} // namespace

void TrendStatistics::push(double dBm, int capacity)
{
    // Tested before the append, so a steady window holds capacity + 1 readings: with capacity 60
    // the 61st push removes nothing, the 62nd removes one.
    if (int(window.size()) > std::max(capacity, 0))
        popOldest();

    const Entry entry{dBm, nextSerial++};
    if (window.empty())
        shift = dBm;
    window.push_back(entry);
    // An older entry that is not lower than the new one leaves the window first, so it can never
    // be the minimum again. After -10, -12, -11 the queue holds -12, -11.
    while (!minima.empty() && minima.back().dBm >= dBm)
        minima.pop_back();
    minima.push_back(entry);
    while (!maxima.empty() && maxima.back().dBm <= dBm)
        maxima.pop_back();
    maxima.push_back(entry);

    sumMilliwatt += toMilliwatt(dBm);
    sumDb += dBm - shift;
    sumDbSquared += (dBm - shift) * (dBm - shift);
}

void TrendStatistics::popOldest()
{
    const Entry oldest = window.front();
    window.pop_front();
    if (minima.front().serial == oldest.serial)
        minima.pop_front();
    if (maxima.front().serial == oldest.serial)
        maxima.pop_front();

    if (++removalsSinceRebuild >= int(window.size())) {
        rebuildSums();
        return;
    }
    sumMilliwatt -= toMilliwatt(oldest.dBm);
    sumDb -= oldest.dBm - shift;
    sumDbSquared -= (oldest.dBm - shift) * (oldest.dBm - shift);
}

void TrendStatistics::rebuildSums()
{
    removalsSinceRebuild = 0;
    sumMilliwatt = sumDb = sumDbSquared = 0.0;
    shift = window.empty() ? 0.0 : window.front().dBm;
    for (const Entry &entry : window) {
        sumMilliwatt += toMilliwatt(entry.dBm);
        sumDb += entry.dBm - shift;
        sumDbSquared += (entry.dBm - shift) * (entry.dBm - shift);
    }
}

void TrendStatistics::clear()
{
    window.clear();
    minima.clear();
    maxima.clear();
    rebuildSums();
}

TrendStatistics::Summary TrendStatistics::summary() const
{
    Summary result;
    result.count = count();
    if (window.empty())
        return result;

    const double n = window.size();
    result.minimumDbm = minima.front().dBm;
    result.maximumDbm = maxima.front().dBm;
    // Rounding in the running sum must not let a tiny mean fall below the smallest reading.
    const double meanMilliwatt = std::max(sumMilliwatt / n, toMilliwatt(result.minimumDbm));
    result.meanDbm = std::min(10.0 * std::log10(meanMilliwatt), result.maximumDbm);
    result.peakToAverageDb = result.maximumDbm - result.meanDbm;
    if (window.size() >= 2) {
        // The shift does not change the variance. For -10 and -12 with shift -10 the sums are -2
        // and 4: (4 - 4 / 2) / 1 = 2, a deviation of about 1.41 dB.
        const double variance = (sumDbSquared - sumDb * sumDb / n) / (n - 1.0);
        result.deviationDb = std::sqrt(std::max(variance, 0.0));
    }
    return result;
}
