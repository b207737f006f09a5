/*
 * Recomputes the due offset whenever the table or the confirmed frequency changes, and holds it
 * until the caller collects it with takeDue.
 */
#include "tableoffset.h"

#include "instrumentfrequency.h"

#include <cmath>

void TableOffset::setTable(const OffsetTable &table)
{
    active = table;
    decide();
}

void TableOffset::frequencyConfirmed(double value, const QString &unit)
{
    // A reply in a unit nobody knows confirms no frequency the table could be read at.
    frequencyHz = InstrumentFrequency::hertzOf(value, unit);
    decide();
}

void TableOffset::linkEnded()
{
    frequencyHz.reset();
    due.reset();
    outsideTable = false;
}

std::optional<double> TableOffset::takeDue()
{
    // Swapping with an empty optional also clears the due value, so a second call returns nothing.
    std::optional<double> taken;
    taken.swap(due);
    return taken;
}

double TableOffset::twoDecimals(double dB)
{
    return std::round(dB * 100.0) / 100.0;
}

void TableOffset::decide()
{
    // Cleared first, so an offset from the previous table or frequency cannot outlive it.
    due.reset();
    outsideTable = false;
    if (active.isEmpty() || !frequencyHz)
        return;
    const OffsetTable::Loss loss = active.lossAt(*frequencyHz);
    due = twoDecimals(loss.dB);
    outsideTable = loss.outside;
}
