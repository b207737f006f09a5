/*
 * Reads the steady clock and words lengths and times for the log.
 */
#include "clockmoment.h"

#include <QElapsedTimer>
#include <QStringList>

qint64 steadyMilliseconds()
{
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

QString durationText(qint64 ms)
{
    // Rounds to the nearest second and drops the sign: -1500 ms gives 2 s.
    qint64 seconds = (qAbs(ms) + 500) / 1000;
    const struct
    {
        qint64 size;
        const char *unit;
    } parts[] = {{24 * 60 * 60, "d"}, {60 * 60, "h"}, {60, "min"}, {1, "s"}};
    QStringList text;
    // Largest unit first, each leaving the rest to the next: 90060 s gives "1 d 1 h 1 min".
    for (const auto &part : parts) {
        if (seconds >= part.size) {
            text << QStringLiteral("%1 %2").arg(seconds / part.size).arg(QLatin1String(part.unit));
            seconds %= part.size;
        }
    }
    return text.isEmpty() ? QStringLiteral("0 s") : text.join(QLatin1Char(' '));
}

QString logTime(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
