#pragma once

#include <QVector>

// Tells when the readings of one point have settled: count readings in a row whose highest and
// lowest lie within toleranceDb. The settled value is their mean.
class Settling
{
public:
    Settling(int count, double toleranceDb);

    void add(double dBm);
    bool settled() const;
    // The mean of the latest count readings once settled; the latest reading otherwise.
    double value() const;
    int readings() const { return taken; }

private:
    int count;
    double toleranceDb;
    QVector<double> latest; // at most count, oldest first
    int taken = 0;
};
