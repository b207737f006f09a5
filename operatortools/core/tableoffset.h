#pragma once

#include "offsettable.h"

#include <QString>

#include <optional>

// While an offset table is active, decides the offset the instrument must hold: the table's
// loss at the frequency the instrument last confirmed, two decimals, due once after each
// confirmation (and after a new table while the frequency is known). The caller sends it once
// the exchange that confirmed the frequency is over. A loss the instrument does not take as an
// offset (outside -100 to 100 dB) is never due: the instrument keeps the offset it holds.
class TableOffset
{
public:
    // An empty table ends the table's rule; the offset the instrument holds stays as it is.
    void setTable(const OffsetTable &table);
    const OffsetTable &table() const { return active; }
    bool isActive() const { return !active.isEmpty(); }

    // A frequency the instrument confirmed, as it reported it (value and unit).
    void frequencyConfirmed(double value, const QString &unit);
    // The link closed or was lost: no frequency is known any more, nothing is due.
    void linkEnded();

    // The offset due, once; none while nothing is due.
    std::optional<double> takeDue();
    bool isDue() const { return due.has_value(); }
    // The loss the table asks at the last confirmed frequency when it is outside what the
    // instrument takes, so not due; none otherwise.
    std::optional<double> notSent() const { return refused; }
    // Whether the last confirmed frequency lies outside the table (its end value used).
    bool outside() const { return outsideTable; }
    std::optional<double> confirmedHz() const { return frequencyHz; }

    // A loss as the instrument takes an offset: rounded to two decimals.
    static double twoDecimals(double dB);

private:
    void decide();

    OffsetTable active;
    std::optional<double> frequencyHz;
    std::optional<double> due;
    std::optional<double> refused;
    bool outsideTable = false;
};
