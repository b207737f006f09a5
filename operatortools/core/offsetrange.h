#pragma once

#include "offsettable.h"

#include <QString>

// What the instrument takes as an offset from a table: the offset field's range, -100 to
// 100 dB at two decimals. A table's loss beyond it is never sent; these name it for the
// operator and for the log.
namespace OffsetRange {

// Whether the instrument takes the offset, already rounded to two decimals.
bool takes(double dB);

// A loss as a table asks it: two decimals, an absurd one in powers of ten.
QString lossText(double dB);

// Why the table's offset at hz was not sent, translated for the status bar or, with
// translated false, in English for the log.
QString notSentNote(double hz, double dB, bool translated = true);

// The table's points whose loss the instrument would not take, a few by name and the count of
// the rest; empty when every point is within the range.
QString pointsOutsideNote(const OffsetTable &table, bool translated = true);

} // namespace OffsetRange
