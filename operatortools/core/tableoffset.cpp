#include "tableoffset.h"

#include "instrumentfrequency.h"
#include "offsetrange.h"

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
    refused.reset();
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
    due.reset();
    refused.reset();
    outsideTable = false;
    if (active.isEmpty() || !frequencyHz)
        return;
    const OffsetTable::Loss loss = active.lossAt(*frequencyHz);
    outsideTable = loss.outside;
    const double offset = twoDecimals(loss.dB);
    if (OffsetRange::takes(offset))
        due = offset;
    else // a loss too large to round is named as the table gives it
        refused = std::isfinite(offset) ? offset : loss.dB;
}
