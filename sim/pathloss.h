#pragma once

#include <string>
#include <utility>
#include <vector>

// The loss of the path between the simulated generator and the meter's sensor: none for the
// through, or -S21 in dB of a Touchstone two-port file (version 1: the option line
// "# <unit> S <DB|MA|RI> R <ohms>", "!" comments, nine numbers a frequency on one line or over
// several), linear in frequency between its points and the nearest end value outside them.
class PathLoss
{
public:
    // Reads file; false, with the reason in error, changing nothing, for a file it cannot read.
    bool load(const std::string &file, std::string &error);
    // Back to the through: no loss at any frequency.
    void clear() { m_points.clear(); }
    bool isThrough() const { return m_points.empty(); }

    double lossDb(double hz) const;

private:
    // Frequency in Hz and loss in dB, in rising frequency.
    std::vector<std::pair<double, double>> m_points;
};
