#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

#include <time.h>

// CLOCK_MONOTONIC in microseconds: the clock of the simulated instrument's --states file.
inline qint64 monotonicUs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}
