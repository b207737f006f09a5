/*
 * Runs the logger as a child process for a test and gathers what it writes to standard error. The
 * environment is copied from the test's own at construction and handed over in start(), so
 * variables must be set before that call. Each read appends to one buffer, which the port search
 * scans from its beginning.
 */
#include "loggerprocess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

LoggerProcess::LoggerProcess()
    : env(QProcessEnvironment::systemEnvironment())
{
    // Tests run by a systemd service must not make it log as its service would.
    env.remove(QStringLiteral("JOURNAL_STREAM"));
    env.remove(QStringLiteral("INVOCATION_ID"));
}

LoggerProcess::~LoggerProcess()
{
    // A test that fails midway leaves the child running, so it is ended here, by force if SIGTERM
    // brings no exit within five seconds.
    if (isRunning() && !terminate(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QString LoggerProcess::programPath()
{
    return QStringLiteral(OMX_LOGGER_PATH);
}

bool LoggerProcess::start(const QStringList &arguments)
{
    process.setProcessEnvironment(env);
    process.start(programPath(), arguments);
    return process.waitForStarted(5000);
}

QByteArray LoggerProcess::errorOutput()
{
    // Reading empties QProcess's own buffer, so the text is kept here for callers that search or
    // count from the start.
    stderrSoFar += process.readAllStandardError();
    return stderrSoFar;
}

int LoggerProcess::waitForMetricsPort(int timeoutMs)
{
    static const QRegularExpression served(QStringLiteral("metrics on http://[0-9.]+:(\\d+)/"));
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QRegularExpressionMatch match = served.match(QString::fromLocal8Bit(errorOutput()));
        if (match.hasMatch())
            return match.captured(1).toInt();
        if (!isRunning())
            return 0;
        // Without an event loop, this wait is what takes in new output and notices an exit; 100 ms
        // bounds the delay before the next look.
        process.waitForReadyRead(100);
    }
    return 0;
}

bool LoggerProcess::terminate(int timeoutMs)
{
    process.terminate();
    const bool finished = process.waitForFinished(timeoutMs);
    errorOutput();
    return finished;
}
