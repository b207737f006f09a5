#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <cstdio>

// Every message of the process, Qt's and ours, goes to an hourly log file
// "Log/<yyyy-MM-dd>/<hh>.txt" under the log base folder (AppFolders), whatever the current
// directory is, and those the operator should see to the standard error stream. The file is
// opened and closed per message, so each line is on disk when the call returns.

// The panel's handler, installed with qInstallMessageHandler: the log file keeps every message,
// the terminal shows warnings and worse only (not the protocol traffic of every poll).
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg);

namespace MessageLog {

// "Debug: %1", "Info: %1", ... for the message type; an unknown type gives an empty text.
QString prefixedText(QtMsgType type, const QString &msg);
// The prefixed text followed by "(yyyy-MM-dd hh:mm:ss zzz)".
QString logLine(QtMsgType type, const QString &msg, const QDateTime &when);
QString dayFolder(const QDateTime &when);
QString hourFile(const QDateTime &when);

// Whether a message of this type reaches the error stream when only warnings are printed.
bool isWarningOrWorse(QtMsgType type);

enum class ErrorStream { EveryMessage, WarningsOnly };

// One message at a given moment, written to the hour file below baseFolder and, as errorStream
// says, to err (none when null). The handler calls this with the present time and the process's
// log base folder;
// tests pass their own.
void write(QtMsgType type, const QMessageLogContext &context, const QString &msg,
           const QDateTime &when, FILE *err, const QString &baseFolder,
           ErrorStream errorStream = ErrorStream::EveryMessage);

} // namespace MessageLog
