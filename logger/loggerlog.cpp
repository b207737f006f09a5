/*
 * Decides which messages reach the log file and standard error, holds back repeated ones and
 * deletes old day folders. The level tests depend on their arguments alone, while the throttle
 * remembers a window for each place between calls.
 */
#include "loggerlog.h"

#include <QDir>
#include <QRegularExpression>

namespace LoggerLog {

namespace {

// Qt's message types in order of severity (QtInfoMsg is numbered after QtFatalMsg).
int severity(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 0;
    case QtInfoMsg:
        return 1;
    case QtWarningMsg:
        return 2;
    case QtCriticalMsg:
        return 3;
    case QtFatalMsg:
        return 4;
    }
    // A value outside the enum ranks as fatal, so no level test drops it.
    return 4;
}

} // namespace

bool startedBySystemd()
{
    return qEnvironmentVariableIsSet("JOURNAL_STREAM")
        || qEnvironmentVariableIsSet("INVOCATION_ID");
}

bool toFile(QtMsgType type, const Levels &levels)
{
    return levels.verbose || severity(type) >= severity(QtInfoMsg);
}

bool toErrorStream(QtMsgType type, const Levels &levels)
{
    if (levels.underSystemd)
        return severity(type) >= severity(QtWarningMsg);
    return toFile(type, levels);
}

int pruneLog(const QString &baseFolder, int keepDays, const QDate &today)
{
    static const QRegularExpression dayName(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    QDir log(QDir(baseFolder).filePath(QStringLiteral("Log")));
    const QDate oldestKept = today.addDays(-keepDays);
    int removed = 0;
    for (const QString &name : log.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDate day = QDate::fromString(name, QStringLiteral("yyyy-MM-dd"));
        // Both name tests count: month 13 fits the pattern but is no date. With keepDays 14 and
        // today the 15th, the folder of the 1st stays.
        if (!dayName.match(name).hasMatch() || !day.isValid() || day >= oldestKept)
            continue;
        if (QDir(log.filePath(name)).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace LoggerLog

bool LogThrottle::admit(const QByteArray &place, const QDateTime &now, int &leftOut)
{
    leftOut = 0;
    Window &window = windows[place];
    // A clock set back makes the span negative; without the last test the window would stay open
    // until the clock had caught up.
    if (!window.start.isValid() || window.start.msecsTo(now) >= windowMs
        || window.start.msecsTo(now) < 0) {
        leftOut = window.leftOut;
        window = Window{now, 0, 0};
    }
    if (window.sent >= burst) {
        ++window.leftOut;
        return false;
    }
    ++window.sent;
    return true;
}
