/*
 * Keeps a sliding window of the latest readings and judges it by its spread.
 */
#include "settling.h"

#include <algorithm>

Settling::Settling(int count, double toleranceDb)
    : count(std::max(1, count))
    , toleranceDb(toleranceDb)
{ }

void Settling::add(double dBm)
{
    latest.append(dBm);
    if (latest.size() > count)
        latest.removeFirst();
    ++taken;
}

bool Settling::settled() const
{
    if (latest.size() < count)
        return false;
    const auto [low, high] = std::minmax_element(latest.begin(), latest.end());
    // With 3 readings and 0.05 dB, -10.02, -10.00 and -9.99 spread 0.03 and have settled; -10.10
    // among them would not.
    return *high - *low <= toleranceDb;
}

double Settling::value() const
{
    if (latest.isEmpty())
        return 0.0;
    if (!settled())
        return latest.last();
    double sum = 0;
    for (double reading : latest)
        sum += reading;
    return sum / latest.size();
}
