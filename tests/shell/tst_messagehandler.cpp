/*
 * Checks how messages become log lines, which go to an error stream and to one file per hour.
 * Tests of MessageLog pass in their own time, stream and folder, so they can compare exact text.
 * Tests of the installed messageHandler swap the process-wide handler, and some also standard
 * error, and use the real clock and the log base folder of AppFolders. init() and cleanup() put
 * each test into a temporary current directory, on which relative paths such as
 * Log/2024-05-06/14.txt depend.
 */
#include "appfolders.h"
#include "messagehandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// The text must include milliseconds, as in "2024-05-06 14:05:09.123"; any other form gives an
// invalid QDateTime.
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

// What one write() call into the current directory printed on the error stream.
QByteArray errorStreamOf(QtMsgType type, const QMessageLogContext &context, const QString &msg,
                         const QDateTime &when)
{
    FILE *err = std::tmpfile();
    // Also writes the hour file below the current directory, which is why some tests call this
    // helper and ignore what it returns.
    MessageLog::write(type, context, msg, when, err, QDir::currentPath());
    // Besides going back to the start, this is the repositioning that C requires between writing
    // to a stream and reading from it.
    std::rewind(err);
    QByteArray printed(4096, '\0');
    printed.resize(int(std::fread(printed.data(), 1, size_t(printed.size()), err)));
    std::fclose(err);
    return printed;
}

// A file that cannot be opened reads as empty, so a missing log file shows up as a failed
// comparison with the expected text.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the process printed on its standard error stream while `action` ran.
template<typename Action> QByteArray capturedErrorStream(Action action)
{
    // Sends out what was buffered earlier, so that it does not end up in the captured text.
    std::fflush(stderr);
    // Keeps a second descriptor for the real error stream; dup2() below replaces the first, and
    // this one is used to put it back.
    const int savedStderr = ::dup(STDERR_FILENO);
    FILE *captured = std::tmpfile();
    if (savedStderr < 0 || !captured)
        return QByteArray("cannot capture the error stream");
    ::dup2(::fileno(captured), STDERR_FILENO);
    const QtMessageHandler previous = qInstallMessageHandler(messageHandler);
    action();
    qInstallMessageHandler(previous);
    // Must come before the descriptor is restored, or text still buffered would go to the real
    // error stream and be absent from the result.
    std::fflush(stderr);
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);

    // Descriptor 2 shared its file position with this stream, so the position now stands after the
    // printed text and has to go back to the start.
    std::rewind(captured);
    QByteArray printed(4096, '\0');
    printed.resize(int(std::fread(printed.data(), 1, size_t(printed.size()), captured)));
    std::fclose(captured);
    return printed;
}

} // namespace

class TestMessageHandler : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each table row, as cleanup() runs after it, so rows do not see
    // each other's Log folder.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_previousDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    void cleanup()
    {
        QDir::setCurrent(m_previousDir);
        // Log is a folder after most tests but a plain file after the one that blocks it. Each of
        // the two calls removes one kind and has no effect on the other.
        QDir(m_dir.path() + "/Log").removeRecursively();
        QFile::remove(m_dir.path() + "/Log");
    }

    void lineCarriesLevelAndTimeStamp_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");
        // The milliseconds follow a blank, not a point: 14:05:09.123 is written as 14:05:09 123.
        const QString stamp = QStringLiteral("(2024-05-06 14:05:09 123)");
        QTest::newRow("debug") << int(QtDebugMsg) << "open success: COM3"
                               << "Debug: open success: COM3" + stamp;
        QTest::newRow("info") << int(QtInfoMsg) << "x"
                              << "Info: x" + stamp;
        QTest::newRow("empty warning") << int(QtWarningMsg) << ""
                                       << "Warning: " + stamp;
        QTest::newRow("critical") << int(QtCriticalMsg) << "y"
                                  << "Critical: y" + stamp;
        QTest::newRow("fatal") << int(QtFatalMsg) << "z"
                               << "Fatal: z" + stamp;
        // A type outside the known ones yields the bare stamp: neither a level nor the message
        // text "lost" appears.
        QTest::newRow("unknown type") << 99 << "lost" << stamp;
    }
    void lineCarriesLevelAndTimeStamp()
    {
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QString, line);
        QCOMPARE(MessageLog::logLine(QtMsgType(type), message, at("2024-05-06 14:05:09.123")),
                 line);
    }

    void errorStreamShowsFunctionAndLine()
    {
        const QMessageLogContext context("file.cpp", 42, "void f()", "default");
        QCOMPARE(errorStreamOf(QtDebugMsg, context, "hello", at("2024-05-06 14:05:09.123")),
                 QByteArray("Debug: hello(2024-05-06 14:05:09 123),void f()(42)\n"));
        const QMessageLogContext anonymous;
        QCOMPARE(errorStreamOf(QtInfoMsg, anonymous, "hi", at("2024-05-06 14:05:09.123")),
                 QByteArray("Info: hi(2024-05-06 14:05:09 123),(0)\n"));
    }

    void messagesGoToTheFileOfTheirHour()
    {
        const QMessageLogContext context;
        // The first two times are one millisecond apart but fall into 14.txt and 15.txt. The third
        // must be appended to 15.txt without replacing what is there. File lines end in CR LF,
        // those on the stream in LF.
        errorStreamOf(QtDebugMsg, context, "before", at("2024-05-06 14:59:59.999"));
        errorStreamOf(QtDebugMsg, context, "after", at("2024-05-06 15:00:00.000"));
        errorStreamOf(QtDebugMsg, context, "again", at("2024-05-06 15:30:00.000"));
        QCOMPARE(fileContent("Log/2024-05-06/14.txt"),
                 QByteArray("Debug: before(2024-05-06 14:59:59 999)\r\n"));
        QCOMPARE(fileContent("Log/2024-05-06/15.txt"),
                 QByteArray("Debug: after(2024-05-06 15:00:00 000)\r\n"
                            "Debug: again(2024-05-06 15:30:00 000)\r\n"));
    }

    void firstMessageAfterMidnightOpensANewDay()
    {
        const QMessageLogContext context;
        errorStreamOf(QtInfoMsg, context, "late", at("2024-05-06 23:59:59.500"));
        errorStreamOf(QtInfoMsg, context, "early", at("2024-05-07 00:00:00.001"));
        QVERIFY(QFile::exists("Log/2024-05-06/23.txt"));
        QCOMPARE(fileContent("Log/2024-05-07/00.txt"),
                 QByteArray("Info: early(2024-05-07 00:00:00 001)\r\n"));
    }

    // A plain file where the log folder belongs makes the day folder impossible to create,
    // even for root; the message must still reach the error stream.
    void unwritableLogFolderStillReachesErrorStream()
    {
        QFile blocker("Log");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray printed = errorStreamOf(QtWarningMsg, QMessageLogContext(), "disk",
                                                 at("2024-05-06 14:05:09.123"));
        QCOMPARE(printed, QByteArray("Warning: disk(2024-05-06 14:05:09 123),(0)\n"));
        // The blocking file must still be empty: the log line was not written into it.
        QCOMPARE(QFileInfo("Log").size(), qint64(0));
    }

    void hourFileThatCannotBeOpenedLosesOnlyTheFileLine()
    {
        QVERIFY(QDir().mkpath("Log/2024-05-06/14.txt")); // a folder in the file's place
        const QByteArray printed = errorStreamOf(QtDebugMsg, QMessageLogContext(), "kept",
                                                 at("2024-05-06 14:05:09.123"));
        QVERIFY2(printed.startsWith("Debug: kept("), printed.constData());
    }

    // The handler writes below the log base folder, wherever the current directory is.
    void installedHandlerWritesTodaysFile()
    {
        const QtMessageHandler previous = qInstallMessageHandler(messageHandler);
        // qDebug() quotes a QByteArray, escapes its newline and puts a blank between items, hence
        // the two blanks and the \\n in the text expected below.
        qDebug() << "send cmd: " << QByteArray("GET?\n") << 5;
        qInstallMessageHandler(previous);
        const QString hourFile = MessageLog::hourFile(QDateTime::currentDateTime());
        const QByteArray content
            = fileContent(AppFolders::current().logBaseFolder() + "/" + hourFile);
        QVERIFY2(content.contains("Debug: send cmd:  \"GET?\\n\" 5("), content.constData());
        QVERIFY(content.endsWith(")\r\n"));
        // hourFile is relative, so this looks in the temporary current directory, where the
        // handler must not have written.
        QVERIFY(!QFile::exists(hourFile));
    }

    // Release builds too: the build keeps the message context, so the line names its origin.
    void installedHandlerPrintsCallerAndLine()
    {
        int line = 0;
        const QByteArray printed = capturedErrorStream([&] {
            // Has to stay on the line directly above qWarning(), since the test expects that
            // call's line number at the end of the output.
            line = __LINE__ + 1;
            qWarning("from the test");
        });
        QVERIFY2(printed.startsWith("Warning: from the test("), printed.constData());
        // The call sits in a lambda, whose full function name includes that of the enclosing test.
        QVERIFY2(printed.contains("installedHandlerPrintsCallerAndLine"), printed.constData());
        QVERIFY2(printed.endsWith(QStringLiteral("(%1)\n").arg(line).toLatin1()),
                 printed.constData());
    }

    // The terminal shows what the operator should see; the log file keeps every message, the
    // debug lines of each poll included.
    void installedHandlerPrintsWarningsOnly_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("printed");
        QTest::newRow("debug") << int(QtDebugMsg) << false;
        QTest::newRow("info") << int(QtInfoMsg) << false;
        QTest::newRow("warning") << int(QtWarningMsg) << true;
        QTest::newRow("critical") << int(QtCriticalMsg) << true;
    }
    void installedHandlerPrintsWarningsOnly()
    {
        QFETCH(int, type);
        QFETCH(bool, printed);
        // The time in milliseconds makes the text unique. The log base folder is not emptied by
        // cleanup(), so a fixed text could be found from an earlier run.
        const QString text
            = QStringLiteral("level %1 at %2").arg(type).arg(QDateTime::currentMSecsSinceEpoch());
        const QByteArray terminal = capturedErrorStream([&] {
            const QMessageLogContext context("file.cpp", 1, "f", "default");
            messageHandler(QtMsgType(type), context, text);
        });
        QCOMPARE(terminal.contains(text.toLatin1()), printed);
        const QByteArray content
            = fileContent(AppFolders::current().logBaseFolder() + "/"
                          + MessageLog::hourFile(QDateTime::currentDateTime()));
        QVERIFY2(content.contains(text.toLatin1()), content.right(500).constData());
    }

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
};

QTEST_GUILESS_MAIN(TestMessageHandler)
#include "tst_messagehandler.moc"
