#pragma once

#include "clockmoment.h"

#include <QDateTime>
#include <QString>

// When the logger's record rows are due: one each interval after the start, on the monotonic
// clock, so that a wall clock set forward or back neither adds rows nor holds them back. A row is
// stamped with the wall clock's time of the moment it was due. A timer held up past several of
// them samples only once: one row is taken, for the latest, and the moments it could not sample
// are a gap in the record, told as one; none is filled with a row of another moment. Nor does a
// row share its time with the one before: after the wall clock went back, a moment whose time
// (in the record's resolution) is not after the last row's is a gap too, unless the clock went
// back a minute or more, when the times before it were wrong and the rows go on.
class RowSchedule
{
public:
    RowSchedule(int everySeconds, const QString &timeFormat);

    void start(qint64 monotonicMs);
    bool due(qint64 monotonicMs) const;

    struct Row
    {
        bool take = false;
        QDateTime time; // the row's time, when taken
        QString gap; // "gap in the record from ... to ...: 2 rows not taken", or null
    };
    // The row for now, if one is due.
    Row take(const ClockMoment &now);

    // A timer fires a little late, never early; this much early still counts as on time.
    static constexpr qint64 slackMs = 50;
    static constexpr qint64 backWithoutRowsMs = 60 * 1000;

private:
    qint64 dueCount(qint64 monotonicMs) const;

    qint64 intervalMs;
    QString timeFormat;
    qint64 startMs = 0;
    qint64 taken = 0; // due moments passed, taken or not
    QDateTime lastTime; // the last row's time as the record shows it
};
