#pragma once

#include <QDateTime>
#include <QString>

// Stretches without a current reading: one begins when the reading goes (a reply that is no
// reading, a lost link, an open that failed) and ends with the next reading. Each ended stretch
// is told once, as the log line "gap from <start> to <end>".
class GapJournal
{
public:
    // Begins a gap at when, unless one is open already.
    void readingMissing(const QDateTime &when);
    // Ends the open gap at when: its log text, or a null text when there was none.
    QString readingBack(const QDateTime &when);
    bool inGap() const { return start.isValid(); }

    static QString text(const QDateTime &from, const QDateTime &to);

private:
    QDateTime start;
};
