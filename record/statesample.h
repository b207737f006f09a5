#pragma once

#include "datarecorder.h"

class MeterState;

// A record row's values, as the instrument holds them now: the frequency and offset it
// confirmed, and its current reading (or none; beyond range, what the instrument displays).
RecordSample sampleOf(const MeterState &state);
