/*
 * Tests readings against two optional limits and counts those outside; an unset limit excludes
 * nothing.
 */
#include "powerlimits.h"

bool PowerLimits::isOutside(double dBm) const
{
    return (upper && dBm > *upper) || (lower && dBm < *lower);
}

bool PowerLimits::check(double dBm)
{
    const bool out = isOutside(dBm);
    if (out)
        ++outside;
    return out;
}
