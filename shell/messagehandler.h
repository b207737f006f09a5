#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <cstdio>

// Every message of the process, Qt's and ours, goes to the standard error stream and to an
// hourly log file "Log/<yyyy-MM-dd>/<hh>.txt" under the log base folder (AppFolders), whatever
// the current directory is. The file is opened and closed per message, so each line is on disk
// when the call returns.

// The handler installed with qInstallMessageHandler.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg);

namespace MessageLog {

// "Debug: %1", "Info: %1", ... for the message type; an unknown type gives an empty text.
QString prefixedText(QtMsgType type, const QString &msg);
// The prefixed text followed by "(yyyy-MM-dd hh:mm:ss zzz)".
QString logLine(QtMsgType type, const QString &msg, const QDateTime &when);
QString dayFolder(const QDateTime &when);
QString hourFile(const QDateTime &when);

// One message at a given moment, written to err (none when null) and to the hour file below
// baseFolder. The handler calls this with the present time and the process's log base folder;
// tests pass their own.
void write(QtMsgType type, const QMessageLogContext &context, const QString &msg,
           const QDateTime &when, FILE *err, const QString &baseFolder);

} // namespace MessageLog
