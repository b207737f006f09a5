#pragma once

#include <QDateTime>
#include <QString>

// Stretches without a current reading: one begins when the reading goes (a reply that is no
// reading, a lost link, an open that failed) and ends with the next reading. Each ended stretch
// of a second or more is told once, as the log line "gap from <start> to <end>" (in seconds); a
// shorter one, a single poll missed, is no gap a reader of the log or the record could see.
class GapJournal
{
public:
    // Begins a gap at when, unless one is open already.
    void readingMissing(const QDateTime &when);
    // Ends the open gap at when: its log text, or a null text when there was none or it was
    // shorter than shortestMs.
    QString readingBack(const QDateTime &when);
    bool inGap() const { return start.isValid(); }

    static QString text(const QDateTime &from, const QDateTime &to);

    static constexpr qint64 shortestMs = 1000;

private:
    QDateTime start;
};
