#pragma once

#include "remotemeter.h"

class MeterState;

// The instrument as a program's session holds it, in the server's terms; open: whether an
// instrument is open and polled.
RemoteMeterState remoteStateOf(const MeterState &state, bool open);
RemoteReading remoteReadingOf(const MeterState &state);
