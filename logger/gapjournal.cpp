/*
 * Joins the two calls that bracket a gap into one log text, with its start time as the only state
 * kept between them.
 */
#include "gapjournal.h"

void GapJournal::readingMissing(const QDateTime &when)
{
    if (!start.isValid())
        start = when;
}

QString GapJournal::readingBack(const QDateTime &when)
{
    if (!start.isValid())
        return QString();
    const QDateTime from = start;
    // Cleared before the length test, so a gap too short to tell is closed too.
    start = QDateTime();
    if (from.msecsTo(when) < shortestMs)
        return QString();
    return text(from, when);
}

QString GapJournal::text(const QDateTime &from, const QDateTime &to)
{
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    return QStringLiteral("gap from %1 to %2").arg(from.toString(format), to.toString(format));
}
