#pragma once

#include "numericrecorder.h"

class MeterState;

// A numeric row's values, as the instrument holds them now: its settings and its current
// reading (none beyond the sensor's range), with the offset table in use (its path; empty for
// none) and the time of the last zero since the open (invalid for none), which the caller keeps.
NumericSample numericSampleOf(const MeterState &state, const QString &offsetTablePath,
                              const QDateTime &zeroedAt);
