#pragma once

#include "loggerprocess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

// The port in the first log line of logger that matches pattern (its one capture); 0 when none
// came in time.
inline int loggedPort(LoggerProcess &logger, const QString &pattern, int timeoutMs = 20000)
{
    const QRegularExpression expression(pattern);
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QRegularExpressionMatch match
            = expression.match(QString::fromLocal8Bit(logger.errorOutput()));
        if (match.hasMatch())
            return match.captured(1).toInt();
        if (!logger.isRunning())
            return 0;
        QThread::msleep(50);
    }
    return 0;
}
