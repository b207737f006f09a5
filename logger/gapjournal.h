#pragma once

#include "clockmoment.h"

#include <QString>

// Stretches without a current reading: one begins when the reading goes (a reply that is no
// reading, a lost link, an open that failed) and ends with the next reading. Each ended stretch
// of a second or more is told once, as the log line "gap from <start> to <end>" (in seconds); a
// shorter one, a single poll missed, is no gap a reader of the log or the record could see. The
// length is the monotonic clock's, the stamps the wall clock's: when the wall clock was set
// meanwhile, the stamps cannot show the length, and the line adds it.
class GapJournal
{
public:
    // Begins a gap at when, unless one is open already.
    void readingMissing(const ClockMoment &when);
    // Ends the open gap at when: its log text, or a null text when there was none or it was
    // shorter than shortestMs.
    QString readingBack(const ClockMoment &when);
    bool inGap() const { return start.wall.isValid(); }

    static QString text(const ClockMoment &from, const ClockMoment &to);

    static constexpr qint64 shortestMs = 1000;

private:
    ClockMoment start;
};
