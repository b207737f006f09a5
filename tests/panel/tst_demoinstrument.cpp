/*
 * Drives DemoInstrument through its life cycle with the program at OMX_SIM_PATH: start() hands out
 * a device path that answers a serial request, and both stop() and destruction end the child
 * process. A start that fails must give an empty path and a reason in errorString(). The tests
 * take the process id from the QProcess held as a child object and ask the kernel whether that
 * process still exists.
 */
#include "demoinstrument.h"

#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <memory>

namespace {

// Gives 0 both without a QProcess child and while no program runs. kill() takes 0 to mean the
// caller's own process group, so the id must be known to be positive before it goes to
// processGone().
qint64 processIdOf(DemoInstrument &demo)
{
    QProcess *process = demo.findChild<QProcess *>();
    return process ? process->processId() : 0;
}

// Signal 0 delivers nothing and just tests for the process. A child that has exited but was not
// yet waited for still counts as present, so true also means it has been reaped.
bool processGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

// One request and its reply line over the device the demo instrument serves.
QByteArray ask(const QString &devicePath, const QByteArray &request)
{
    QSerialPort port(devicePath);
    port.setBaudRate(QSerialPort::Baud115200);
    if (!port.open(QIODevice::ReadWrite))
        return "open failed: " + port.errorString().toUtf8();
    port.write(request);
    port.waitForBytesWritten(3000);
    QByteArray reply;
    // A reply may come in pieces, so reading goes on until a newline ends it or 3 s pass without
    // new data; the text so far, perhaps none, is then returned.
    while (!reply.endsWith('\n') && port.waitForReadyRead(3000))
        reply += port.readAll();
    return reply.trimmed();
}

} // namespace

class TestDemoInstrument : public QObject
{
    Q_OBJECT

private slots:
    void startServesAnOpenableInstrument();
    void stopEndsTheProgram_data();
    void stopEndsTheProgram();
    void failedStartSaysWhy_data();
    void failedStartSaysWhy();
};

void TestDemoInstrument::startServesAnOpenableInstrument()
{
    DemoInstrument demo;
    demo.setProgramPath(QStringLiteral(OMX_SIM_PATH));
    const QString path = demo.start();
    QVERIFY2(!path.isEmpty(), qPrintable(demo.errorString()));
    QVERIFY(demo.isRunning());

    const QByteArray reply = ask(path, "*IDN?\n");
    QVERIFY2(reply.startsWith("RETURN:IDN "), reply.constData());

    // An equal path alone could also come from a restarted program; the unchanged process id rules
    // that out.
    const qint64 pid = processIdOf(demo);
    QCOMPARE(demo.start(), path);
    QVERIFY2(processIdOf(demo) == pid, "a second start should keep the running program");
}

void TestDemoInstrument::stopEndsTheProgram_data()
{
    QTest::addColumn<bool>("byDestructor");
    QTest::newRow("stop") << false;
    QTest::newRow("destructor") << true;
}

void TestDemoInstrument::stopEndsTheProgram()
{
    QFETCH(bool, byDestructor);
    auto demo = std::make_unique<DemoInstrument>();
    demo->setProgramPath(QStringLiteral(OMX_SIM_PATH));
    QVERIFY2(!demo->start().isEmpty(), qPrintable(demo->errorString()));
    const qint64 pid = processIdOf(*demo);
    QVERIFY(pid > 0);

    if (byDestructor) {
        demo.reset();
        QVERIFY2(processGone(pid), "the program outlived its DemoInstrument");
        return;
    }
    demo->stop();
    QVERIFY2(processGone(pid), "the program still runs after stop()");
    QVERIFY(!demo->isRunning());

    // A stopped instrument can be started again and serves a working device.
    const QString path = demo->start();
    QVERIFY2(!path.isEmpty(), qPrintable(demo->errorString()));
    QVERIFY(ask(path, "*IDN?\n").startsWith("RETURN:IDN "));
}

void TestDemoInstrument::failedStartSaysWhy_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing program")
        << QStringLiteral("/nonexistent/omx731-sim") << QStringLiteral("/nonexistent/omx731-sim");
    // The %1 becomes the temporary directory of the test, where a file without execute permission
    // is written.
    QTest::newRow("not executable")
        << QStringLiteral("%1/plain-file") << QStringLiteral("could not be started");
    QTest::newRow("exits without a path")
        << QStringLiteral("/bin/true") << QStringLiteral("no device path");
    // Unlike /bin/true, cat without a file argument stays alive waiting for input, so start() must
    // give up by itself and end the program.
    QTest::newRow("prints nothing")
        << QStringLiteral("/bin/cat") << QStringLiteral("no device path");
}

void TestDemoInstrument::failedStartSaysWhy()
{
    QFETCH(QString, program);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (program.contains(QLatin1String("%1"))) {
        program = program.arg(dir.path());
        QFile plain(program);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("not a program\n");
    }

    DemoInstrument demo;
    demo.setProgramPath(program);
    QVERIFY(demo.start().isEmpty());
    QVERIFY2(demo.errorString().contains(reason),
             qPrintable(
                 QStringLiteral("error text \"%1\" lacks \"%2\"").arg(demo.errorString(), reason)));
    QVERIFY2(!demo.isRunning(), "a failed start should leave no program running");
}

QTEST_GUILESS_MAIN(TestDemoInstrument)
#include "tst_demoinstrument.moc"
