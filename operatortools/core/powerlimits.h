#pragma once

#include <optional>

// The operator's optional upper and lower limits of the reading, in dBm, and the count of
// readings found outside them since the count was last restarted.
class PowerLimits
{
public:
    std::optional<double> upper;
    std::optional<double> lower;

    // Above the upper limit or below the lower one; a reading on a limit is inside.
    bool isOutside(double dBm) const;

    // Checks one new reading and counts it when it is outside.
    bool check(double dBm);
    int outsideCount() const { return outside; }
    void restartCount() { outside = 0; }

private:
    int outside = 0;
};
