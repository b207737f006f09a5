#pragma once

#include "sweepplan.h"
#include "sweeprunner.h"

#include <QString>
#include <QVector>

// The resume state of a sweep stopped part-way: its plan and the points it finished, kept in a
// JSON file after each point so that the same plan run again continues after the last one.
struct SweepState
{
    SweepPlan plan;
    QVector<SweepPoint> points;

    // false, with the reason in error, when the file cannot be written (replaced whole).
    bool save(const QString &path, QString &error) const;
    // false, with the reason in error, for a file that cannot be read or holds no state.
    static bool load(const QString &path, SweepState &state, QString &error);
};
