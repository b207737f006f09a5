#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QtGlobal>

// What the logger keeps of its messages, for a service that runs for months: informational
// level and above by default (every exchange only with --verbose); under systemd, whose journal
// keeps standard error, only warnings and above there; the same message from one place at most
// a burst per window (LogThrottle); day folders of the log older than a number of days removed
// (pruneLog). The record files are never touched.
namespace LoggerLog {

struct Levels
{
    bool verbose = false;
    bool underSystemd = false;
};

// True when systemd started the process with its standard error in the journal.
bool startedBySystemd();
bool toFile(QtMsgType type, const Levels &levels);
bool toErrorStream(QtMsgType type, const Levels &levels);

// Removes the day folders "Log/yyyy-MM-dd" below baseFolder whose day lies more than keepDays
// before today; anything else there stays. The number removed.
int pruneLog(const QString &baseFolder, int keepDays, const QDate &today);

} // namespace LoggerLog

// At most burst messages from one place of the code (file and line) in each window; the
// first one let through after a window that left some out says how many.
class LogThrottle
{
public:
    explicit LogThrottle(int burst = 20, qint64 windowMs = 10 * 60 * 1000)
        : burst(burst)
        , windowMs(windowMs)
    { }

    // Whether the message from place at now goes out; leftOut is set to the number of its
    // place's messages left out since the last one that went out.
    bool admit(const QByteArray &place, const QDateTime &now, int &leftOut);

private:
    struct Window
    {
        QDateTime start;
        int sent = 0;
        int leftOut = 0;
    };

    int burst;
    qint64 windowMs;
    QHash<QByteArray, Window> windows;
};
