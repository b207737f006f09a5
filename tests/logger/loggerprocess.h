#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The omx731-logger program as a test runs it: its own environment (the port candidates, the
// state directory for the log), its standard error kept, stopped with SIGTERM like systemd.
class LoggerProcess
{
public:
    LoggerProcess();
    ~LoggerProcess();
    LoggerProcess(const LoggerProcess &) = delete;
    LoggerProcess &operator=(const LoggerProcess &) = delete;

    static QString programPath();

    void setEnvironment(const QString &name, const QString &value) { env.insert(name, value); }
    bool start(const QStringList &arguments);
    bool isRunning() const { return process.state() == QProcess::Running; }
    // The port its metrics are served on, from its log line; 0 when none came in time.
    int waitForMetricsPort(int timeoutMs = 10000);
    // Everything it wrote to standard error so far.
    QByteArray errorOutput();
    // SIGTERM, then waits for the exit; false when it did not end in time.
    bool terminate(int timeoutMs);
    int exitCode() const { return process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return process.exitStatus(); }
    qint64 processId() const { return process.processId(); }

private:
    QProcess process;
    QProcessEnvironment env;
    QByteArray stderrSoFar;
};
