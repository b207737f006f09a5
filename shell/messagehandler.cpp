/*
 * Formats each message, prints it to the error stream if its type calls for it, and appends it to
 * the file of its hour. messageHandler() supplies the present time and the log folder to
 * MessageLog::write(), and a per-thread flag keeps messages raised during that work away from the
 * file code.
 */
#include "messagehandler.h"

#include "appfolders.h"

#include <QDir>
#include <QFile>

namespace {

void printToErrorStream(const QByteArray &localLine, const QMessageLogContext &context, FILE *err)
{
    // The message is passed as an argument, not as the format, so percent signs in it print as
    // they are. The function name is null when the build records no context, and "%s" must not be
    // given null.
    std::fprintf(err, "%s,%s(%d)\n", localLine.constData(),
                 context.function ? context.function : "", context.line);
    std::fflush(err);
}

} // namespace

namespace MessageLog {

QString prefixedText(QtMsgType type, const QString &msg)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("Debug: %1").arg(msg);
    case QtInfoMsg:
        return QStringLiteral("Info: %1").arg(msg);
    case QtWarningMsg:
        return QStringLiteral("Warning: %1").arg(msg);
    case QtCriticalMsg:
        return QStringLiteral("Critical: %1").arg(msg);
    case QtFatalMsg:
        return QStringLiteral("Fatal: %1").arg(msg);
    }
    return QString();
}

QString logLine(QtMsgType type, const QString &msg, const QDateTime &when)
{
    return prefixedText(type, msg) + QLatin1Char('(')
        + when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss zzz")) + QLatin1Char(')');
}

QString dayFolder(const QDateTime &when)
{
    return QStringLiteral("Log/%1").arg(when.toString(QStringLiteral("yyyy-MM-dd")));
}

QString hourFile(const QDateTime &when)
{
    // The 24-hour "hh" starts a new file each hour: 14:59 goes to 14.txt, 15:00 to 15.txt. The
    // folder part must match dayFolder(), which write() creates first.
    return QStringLiteral("Log/%1/%2.txt")
        .arg(when.toString(QStringLiteral("yyyy-MM-dd")), when.toString(QStringLiteral("hh")));
}

bool isWarningOrWorse(QtMsgType type)
{
    return type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
}

void write(QtMsgType type, const QMessageLogContext &context, const QString &msg,
           const QDateTime &when, FILE *err, const QString &baseFolder, ErrorStream errorStream)
{
    const QString line = logLine(type, msg, when);
    const QByteArray local = line.toLocal8Bit();

    // The error stream never depends on the log folder: a read-only or full disk must not
    // silence the diagnostics too.
    if (err && (errorStream == ErrorStream::EveryMessage || isWarningOrWorse(type)))
        printToErrorStream(local, context, err);

    const QDir base(baseFolder);
    const QString folder = base.filePath(dayFolder(when));
    // Failures here and at the open below end quietly: the message is then missing from the file,
    // but the error stream has already had its turn.
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        return;
    QFile file(base.filePath(hourFile(when)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(local);
    // The file is not opened in text mode, so this line end is written unchanged on every
    // platform.
    file.write("\r\n", 2);
    file.close();
}

} // namespace MessageLog

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    // A message raised while a message is being stored (Qt's file layer may warn) goes to the
    // error stream only, instead of recursing into the file code.
    static thread_local bool writing = false;
    const QDateTime now = QDateTime::currentDateTime();
    // The flag is per thread, so a message from another thread meanwhile still takes the normal
    // way.
    if (writing) {
        if (MessageLog::isWarningOrWorse(type))
            printToErrorStream(MessageLog::logLine(type, msg, now).toLocal8Bit(), context, stderr);
        return;
    }
    // Set before AppFolders::current() is evaluated below: a message raised during its first call
    // would otherwise enter the same static initialisation again.
    writing = true;
    MessageLog::write(type, context, msg, now, stderr, AppFolders::current().logBaseFolder(),
                      MessageLog::ErrorStream::WarningsOnly);
    writing = false;
}
