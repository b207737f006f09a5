/*
 * Puts each new row at the back of a queue in memory, then tries at once to empty the queue from
 * the front, so a row takes the same path whether or not earlier ones wait. Rows leave in runs of
 * one day, each run into its day file, and the first run that fails ends the attempt. The failure
 * flag, counters and texts span one failing stretch, which lasts until an attempt empties the
 * queue.
 */
#include "dayfiles.h"

#include "wholerowappend.h"

#include <QDebug>

DayFiles::DayFiles(const QString &name, const QByteArray &header, FileName fileName)
    : name(name)
    , header(header)
    , fileName(std::move(fileName))
{ }

DayFiles::~DayFiles()
{
    if (pending.empty() || writePending(lastFolder))
        return;
    qWarning().noquote() << QStringLiteral("%1 rows lost at exit: %2 rows could not be written "
                                           "to %3")
                                .arg(name)
                                .arg(pending.size())
                                .arg(lastFolder);
}

void DayFiles::setRowInterval(int seconds)
{
    seconds = qMax(1, seconds);
    // Rounded up, so a day that is no whole number of intervals still fits: 7 seconds give 12343
    // rows, not 12342. An interval above an hour would make rowsPerHour 0, and append() divides by
    // it, hence the floor of 1.
    limit = (daySeconds + seconds - 1) / seconds;
    rowsPerHour = qMax(1, 60 * 60 / seconds);
}

bool DayFiles::append(const QString &folder, const QDate &day, const QByteArray &row)
{
    // A day of rows may wait: each is kept in a block of its own size, not in the conversion's
    // larger one, which shrunk in place would leave the heap full of holes (twice the memory).
    pending.push_back({day, QByteArray(row.constData(), row.size())});
    if (pending.size() > std::size_t(limit)) {
        pending.pop_front();
        if (dropped++ == 0)
            qWarning().noquote() << QStringLiteral(
                                        "%1 backlog full: a day of rows (%2) waits, the oldest "
                                        "unwritten rows are dropped")
                                        .arg(name)
                                        .arg(limit);
    }
    if (writePending(folder))
        return true;
    // A long stretch is told each hour of rows, with how many wait.
    if (++rowsWhileFailing % rowsPerHour == 0)
        qInfo().noquote() << QStringLiteral("%1 folder still cannot be written: %2, %3 - %4 "
                                            "rows waiting")
                                 .arg(name, lastFailure, lastFailedFile)
                                 .arg(pending.size());
    return false;
}

bool DayFiles::writePending(const QString &folder)
{
    lastFolder = folder;
    while (!pending.empty()) {
        // The waiting rows of one day, oldest first, go into that day's file.
        if (!appendToDayFile(folder)) {
            if (!failing) {
                failing = true;
                qWarning().noquote()
                    << QStringLiteral("%1 folder cannot be written: %2, %3 - %4 waiting, "
                                      "kept until it takes them")
                           .arg(name, lastFailure, lastFailedFile,
                                pending.size() == 1
                                    ? QStringLiteral("1 row")
                                    : QStringLiteral("%1 rows").arg(pending.size()));
            }
            return false;
        }
    }
    lastFailure.clear();
    lastFailedFile.clear();
    if (failing) {
        // With a limit of 3, three failed appends and a fourth that drops the oldest row and then
        // succeeds give 3 - 1 = 2: the row that ended the stretch is not counted as having waited.
        qInfo().noquote() << QStringLiteral("%1 folder written again: %2 - %3 rows that waited "
                                            "are in, %4 dropped")
                                 .arg(name, folder)
                                 .arg(rowsWhileFailing - dropped)
                                 .arg(dropped);
        failing = false;
        rowsWhileFailing = 0;
        dropped = 0;
    }
    return true;
}

bool DayFiles::appendToDayFile(const QString &folder)
{
    const QDate day = pending.front().day;
    const QString file = fileName(folder, day);
    // A null QByteArray ends the run: with days 1, 1, 2 waiting, indexes 0 and 1 give rows and 2
    // ends it; the next turn of the loop in writePending() takes day 2.
    const WholeRowAppend::Result result
        = WholeRowAppend::append(file, header, [this, &day](std::size_t i) {
              return i < pending.size() && pending[i].day == day ? pending[i].text : QByteArray();
          });
    // Done before the error check, since a failed write may still have put whole rows in; left in
    // the queue, they would be written twice.
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(result.rows));
    if (result.error.isEmpty())
        return true;
    qDebug().noquote() << QStringLiteral("%1 write failed: %2: %3").arg(name, file, result.error);
    lastFailure = result.error;
    lastFailedFile = file;
    return false;
}
