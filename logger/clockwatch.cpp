/*
 * Compares how far both clocks moved between two looks and words the difference as a log line.
 */
#include "clockwatch.h"

QString ClockWatch::look(const ClockMoment &now)
{
    // last moves on even when nothing is told; the first look merely sets the base.
    const ClockMoment before = last;
    last = now;
    if (!before.wall.isValid())
        return QString();
    // Where the wall clock would stand had nobody set it.
    const QDateTime expected = before.wall.addMSecs(now.monotonicMs - before.monotonicMs);
    const qint64 jumpMs = expected.msecsTo(now.wall);
    if (qAbs(jumpMs) < leastJumpMs)
        return QString();
    return QStringLiteral("the clock jumped %1 by %2, from %3 to %4")
        .arg(jumpMs > 0 ? QStringLiteral("forward") : QStringLiteral("back"), durationText(jumpMs),
             logTime(expected), logTime(now.wall));
}
