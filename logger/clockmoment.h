#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// One moment on both clocks: the wall clock's time, which stamps it, and the monotonic clock's,
// which measures from it. The wall clock can be set at any time (by hand, by NTP, after a
// resume); the monotonic one only goes on, so a length is always a difference of the latter.
struct ClockMoment
{
    QDateTime wall;
    qint64 monotonicMs = 0;
};

// Milliseconds of a clock that is never set.
using MonotonicClock = std::function<qint64()>;
qint64 steadyMilliseconds();

// A length as the log gives it, in whole seconds: "20 s", "1 h", "1 d 1 min 5 s".
QString durationText(qint64 ms);

// The log's form of a wall clock time: "2026-03-01 10:00:05".
QString logTime(const QDateTime &time);
