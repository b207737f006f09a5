#pragma once

#include "clockmoment.h"

#include <QString>

// Notices a step of the wall clock: between two looks it moved by more, or less, than the
// monotonic clock, by a second or more. The step is told once, as the log line "the clock jumped
// forward by 1 d, from 2026-03-01 10:00:05 to 2026-03-02 10:00:05" (or "back by"); a slow
// correction (NTP's slewing) is none.
class ClockWatch
{
public:
    // The log line for a step since the last look, or a null text.
    QString look(const ClockMoment &now);

    static constexpr qint64 leastJumpMs = 1000;

private:
    ClockMoment last;
};
