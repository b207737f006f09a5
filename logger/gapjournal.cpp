/*
 * Holds the start of the open gap and words it once a reading returns.
 */
#include "gapjournal.h"

void GapJournal::readingMissing(const ClockMoment &when)
{
    if (!inGap())
        start = when;
}

QString GapJournal::readingBack(const ClockMoment &when)
{
    if (!inGap())
        return QString();
    const ClockMoment from = start;
    // Cleared before the length test, so a short gap is closed too.
    start = ClockMoment();
    if (when.monotonicMs - from.monotonicMs < shortestMs)
        return QString();
    return text(from, when);
}

QString GapJournal::text(const ClockMoment &from, const ClockMoment &to)
{
    const QString line
        = QStringLiteral("gap from %1 to %2").arg(logTime(from.wall), logTime(to.wall));
    const qint64 lengthMs = to.monotonicMs - from.monotonicMs;
    // Stamps an hour apart for a 20 s gap differ by 3580 s, so the length is added.
    if (qAbs(from.wall.msecsTo(to.wall) - lengthMs) < shortestMs)
        return line;
    return line
        + QStringLiteral(" (%1 long, the clock was set meanwhile)").arg(durationText(lengthMs));
}
