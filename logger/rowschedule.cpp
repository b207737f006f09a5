/*
 * Tells when a record row is due, which time it carries and which rows were missed. Due moments
 * are counted on the monotonic clock from start(), so setting the wall clock does not shift them;
 * take() uses the wall clock only to date them. However many moments have passed, take() yields
 * one row at most.
 */
#include "rowschedule.h"

RowSchedule::RowSchedule(int everySeconds, const QString &timeFormat)
    : intervalMs(qint64(qMax(1, everySeconds)) * 1000)
    , timeFormat(timeFormat)
{ }

void RowSchedule::start(qint64 monotonicMs)
{
    startMs = monotonicMs;
    taken = 0;
    lastTime = QDateTime();
}

qint64 RowSchedule::dueCount(qint64 monotonicMs) const
{
    return (monotonicMs - startMs + slackMs) / intervalMs;
}

bool RowSchedule::due(qint64 monotonicMs) const
{
    return dueCount(monotonicMs) > taken;
}

RowSchedule::Row RowSchedule::take(const ClockMoment &now)
{
    Row row;
    const qint64 latest = dueCount(now.monotonicMs);
    if (latest <= taken)
        return row;
    // The wall clock's time of due moment n, as the wall clock stands now.
    const auto wallAt = [&](qint64 n) {
        return now.wall.addMSecs(startMs + n * intervalMs - now.monotonicMs);
    };
    const QDateTime time = wallAt(latest);
    // Going through the format cuts the time to what the row will show, so two moments in one
    // shown minute compare as equal.
    const QDateTime shown = QDateTime::fromString(time.toString(timeFormat), timeFormat);
    row.take = !lastTime.isValid() || !shown.isValid() || shown > lastTime
        || shown.msecsTo(lastTime) >= backWithoutRowsMs;
    // With 3 taken and 6 the latest, a row taken now leaves 4 and 5 missed; a refused one leaves 4
    // to 6.
    const qint64 firstMissed = taken + 1;
    const qint64 lastMissed = row.take ? latest - 1 : latest;
    taken = latest;
    if (row.take) {
        row.time = time;
        lastTime = shown;
    }
    const qint64 missed = lastMissed - firstMissed + 1;
    if (missed == 1)
        row.gap = QStringLiteral("gap in the record at %1: 1 row not taken")
                      .arg(logTime(wallAt(firstMissed)));
    else if (missed > 1)
        row.gap = QStringLiteral("gap in the record from %1 to %2: %3 rows not taken")
                      .arg(logTime(wallAt(firstMissed)), logTime(wallAt(lastMissed)))
                      .arg(missed);
    return row;
}
