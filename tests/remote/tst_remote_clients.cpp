// The logger serving SCPI to real clients: PyVISA's pure-Python backend (a lab script in
// pyvisa_client.py) and lxi-tools, while the logger polls the simulated instrument on a
// pseudo-terminal. Every value a client got is checked against what the simulator sent.
#include "loggerprocess.h"
#include "readingsafter.h"
#include "sentreplies.h"
#include "simulatedinstrument.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// hasPyVisa() and run() start the same interpreter by its full path, so the module the probe found
// is there for the client as well.
const QString systemPython = QStringLiteral("/usr/bin/python3");

QString clientScript()
{
    return QStringLiteral(OMX_REMOTE_TEST_DIR "/pyvisa_client.py");
}

// Tries the import in a process of its own. An interpreter that is missing, crashes, takes over 20
// s or cannot import the module gives false, and initTestCase() then skips.
bool hasPyVisa()
{
    QProcess probe;
    probe.start(systemPython, {QStringLiteral("-c"), QStringLiteral("import pyvisa_py")});
    // The exit status is asked before the code, since QProcess gives no valid exit code after a
    // crash.
    return probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit
        && probe.exitCode() == 0;
}

// The GET? replies in the order they went out.
QVector<SentReply> readings(const QString &states)
{
    QVector<SentReply> result;
    for (const SentReply &reply : readSentReplies(states)) {
        // A GET? answered without a reading is left out, so callers that take the first two
        // replies after a moment get two real readings.
        if (reply.request == "GET?" && !reply.reading.isEmpty())
            result << reply;
    }
    return result;
}

// Readings are compared as text, so a client's number is brought to two decimals first: "-10.5"
// becomes "-10.50". Text that is no number becomes "0.00".
QString twoDecimals(const QString &value)
{
    return QString::number(value.toDouble(), 'f', 2);
}

} // namespace

// One simulator and one logger serve the whole run. Qt Test calls the slots in the order declared,
// and the states file keeps growing, so a slot also sees what earlier ones sent. Each runs a named
// scenario of the client script, then holds the JSON it printed against the simulator's record.
// Checks that count replies over the whole file depend on this order: a new slot that sends FREQ
// 2.4GHz or AVER:COUN earlier would break them.
class TestRemoteClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void identity();
    void settingConfirmedAndReadings();
    void errorQueuesPerClient();
    void lock();
    void longLine();
    void clientThatNeverReads();
    void refusedSetting();
    void zeroWaitedFor();
    void halfClosedClientGetsItsReplies();
    void limitsAnswered();
    void readingsInTheInstrumentsUnit();

private:
    // Runs one scenario to its end and returns the object it printed. A failure gives an empty
    // object, whose missing keys read as "" or 0, so the caller's comparisons fail.
    QJsonObject run(const QString &scenario);
    QString states() const { return scratch.filePath(QStringLiteral("states.txt")); }

    // Declared first and so destroyed last: the directory outlives the simulator and the logger
    // that were given paths in it.
    QTemporaryDir scratch;
    SimulatedInstrument meter;
    LoggerProcess logger;
    // 0 until initTestCase() finds the port in the log.
    int port = 0;
};

void TestRemoteClients::initTestCase()
{
    if (!hasPyVisa())
        QSKIP("Debian's python3-pyvisa-py is not installed (tools/install-deps.sh installs it)");
    QVERIFY(scratch.isValid());
    // Started before the logger, whose command line needs the simulator's device path.
    QVERIFY(meter.start({QStringLiteral("--states"), states(), QStringLiteral("--zero-ms"),
                         QStringLiteral("300")}));
    // Set before start(), because a process receives its environment when it is launched.
    logger.setEnvironment(QStringLiteral("STATE_DIRECTORY"), scratch.path());
    // Port 0 lets the system choose a free one, which is why the port has to be read from the log.
    QVERIFY(logger.start({QStringLiteral("--device"), meter.devicePath(),
                          QStringLiteral("--record"), scratch.filePath(QStringLiteral("records")),
                          QStringLiteral("--scpi"), QStringLiteral("0")}));
    // Served once the log names the port, and the instrument open once it says so.
    static const QRegularExpression served(QStringLiteral("SCPI on 127\\.0\\.0\\.1:(\\d+)"));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const QString log = QString::fromLocal8Bit(logger.errorOutput());
                     port = served.match(log).captured(1).toInt();
                     return port > 0 && log.contains(QLatin1String("instrument open on"));
                 },
                 30000),
             logger.errorOutput().right(2000).constData());
}

void TestRemoteClients::cleanupTestCase()
{
    // Setup may have skipped or failed before the logger was started, and then there is nothing to
    // end.
    if (logger.isRunning()) {
        QVERIFY(logger.terminate(10000));
        QCOMPARE(logger.exitCode(), 0);
    }
}

QJsonObject TestRemoteClients::run(const QString &scenario)
{
    QProcess client;
    client.start(systemPython, {clientScript(), QString::number(port), scenario});
    if (!client.waitForFinished(120000) || client.exitCode() != 0) {
        // Both sides are shown here because the calling test would report no more than an empty
        // value.
        qWarning("%s\n%s", client.readAllStandardError().constData(),
                 logger.errorOutput().right(3000).constData());
        return QJsonObject();
    }
    // Output that is not a JSON object also ends as an empty object.
    return QJsonDocument::fromJson(client.readAllStandardOutput()).object();
}

void TestRemoteClients::identity()
{
    QString instrumentIdentity;
    for (const SentReply &reply : readSentReplies(states())) {
        // The instrument's own answer without its "RETURN:IDN " prefix. If it was asked several
        // times, the last answer counts.
        if (reply.request == "*IDN?")
            instrumentIdentity
                = QString::fromUtf8(reply.reply.trimmed()).remove(QStringLiteral("RETURN:IDN "));
    }
    // Checked before it is used: with no *IDN? reply recorded, the expected text would shrink to
    // "OMX,".
    QCOMPARE(instrumentIdentity,
             QStringLiteral("OMX731 RF Power Meter,SIM-000731,FW 1.0 (simulated)"));
    // The maker's name in front completes the four fields of an *IDN? reply: maker, model, serial
    // number, firmware.
    const QString expected = QStringLiteral("OMX,") + instrumentIdentity;

    const QJsonObject got = run(QStringLiteral("identity"));
    QCOMPARE(got.value("a").toString(), expected);
    QCOMPARE(got.value("b").toString(), expected);
    QCOMPARE(got.value("a_again").toString(), expected);

    const QString lxi = QStandardPaths::findExecutable(QStringLiteral("lxi"));
    // The PyVISA half has passed by now; the skip leaves out the lxi-tools half alone.
    if (lxi.isEmpty())
        QSKIP("Debian's lxi-tools is not installed (tools/install-deps.sh installs it)");
    QProcess tool;
    // --raw makes lxi speak plain TCP to the given port instead of VXI-11.
    tool.start(lxi,
               {QStringLiteral("scpi"), QStringLiteral("--address"), QStringLiteral("127.0.0.1"),
                QStringLiteral("--port"), QString::number(port), QStringLiteral("--raw"),
                QStringLiteral("*IDN?")});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(QString::fromLatin1(tool.readAllStandardOutput()).trimmed(), expected);
}

void TestRemoteClients::settingConfirmedAndReadings()
{
    const QJsonObject got = run(QStringLiteral("setting"));
    QCOMPARE(got.value("frequency_a").toString(), QStringLiteral("2400000000"));
    QCOMPARE(got.value("frequency_b").toString(), QStringLiteral("2400000000"));
    QCOMPARE(got.value("error_a").toString(), QStringLiteral("0,\"No error\""));
    QCOMPARE(got.value("range_error").toString(),
             QStringLiteral("-222,\"Data out of range;41GHZ: 1 kHz to 40 GHz\""));

    // The setting went out as the window sends it and the instrument confirmed it; the refused
    // one never reached it.
    const QVector<SentReply> sent = readSentReplies(states());
    int confirmed = 0;
    for (const SentReply &reply : sent) {
        // The comparison adds 1 for a reply of OK and 0 for another, so a setting sent but not
        // confirmed does not count.
        if (reply.request == "FREQ 2.4GHz")
            confirmed += reply.reply.trimmed() == "OK";
        QVERIFY2(!reply.request.startsWith("FREQ 41"), reply.request.constData());
    }
    QCOMPARE(confirmed, 1);

    // Each READ? is one of the first two readings the instrument sent after it was asked (the
    // one under way may come first), measured at the new frequency.
    const QVector<SentReply> all = readings(states());
    const QJsonArray reads = got.value("reads").toArray();
    QCOMPARE(reads.size(), 3);
    for (const QJsonValue &read : reads) {
        // JSON numbers are doubles, which hold whole microseconds exactly up to 2^53. The client's
        // time is compared directly with the simulator's sentUs, so both must come from the same
        // clock.
        const qint64 asked = qint64(read.toObject().value("asked_us").toDouble());
        const QString value = twoDecimals(read.toObject().value("value").toString());
        QStringList after;
        for (const SentReply &reply : all) {
            // Asked at 1000 with readings sent at 900, 1200, 1500 and 1800, the list holds those
            // of 1200 and 1500. A value from 900 would be stale, one from 1800 too late.
            if (reply.sentUs > asked && after.size() < 2) {
                after << reply.reading;
                QCOMPARE(reply.frequency, QStringLiteral("2.4GHz"));
            }
        }
        QVERIFY2(after.contains(value), qPrintable(value + " not in " + after.join(' ')));
    }
    // The fetched value comes with no time, so it may match any reading sent at 2.4GHz.
    bool fetched = false;
    for (const SentReply &reply : all)
        fetched = fetched
            || (reply.reading == twoDecimals(got.value("fetch").toString())
                && reply.frequency == QLatin1String("2.4GHz"));
    QVERIFY(fetched);

    // The log names the client and what it set.
    static const QRegularExpression named(
        QStringLiteral("remote 127\\.0\\.0\\.1:\\d+: SENS:FREQ 2\\.4GHZ"));
    // The log comes from another process and may lag behind the client's replies, hence the wait.
    // It shows the command as the client wrote it, not the FREQ 2.4GHz sent to the instrument.
    QVERIFY(QTest::qWaitFor(
        [&] { return QString::fromLocal8Bit(logger.errorOutput()).contains(named); }, 10000));
}

void TestRemoteClients::errorQueuesPerClient()
{
    const QJsonObject got = run(QStringLiteral("errors"));
    QCOMPARE(got.value("b").toString(), QStringLiteral("0,\"No error\""));
    QCOMPARE(got.value("a").toString(), QStringLiteral("-113,\"Undefined header;BOGUS:COMMAND\""));
    // Reading the error took it out of the queue.
    QCOMPARE(got.value("a_after").toString(), QStringLiteral("0,\"No error\""));
    // 32 is bit 5 of the standard event status register, command error, which the -100 class of
    // errors sets. B's register stays 0.
    QCOMPARE(got.value("esr_a").toString(), QStringLiteral("32"));
    QCOMPARE(got.value("esr_b").toString(), QStringLiteral("0"));
}

void TestRemoteClients::lock()
{
    const QJsonObject got = run(QStringLiteral("lock"));
    QCOMPARE(got.value("a_request").toString(), QStringLiteral("1"));
    QCOMPARE(got.value("b_request").toString(), QStringLiteral("0"));
    // The holder's port is picked by the system, so the owner is matched by its form, quotes
    // included.
    QVERIFY(
        got.value("b_owner").toString().contains(QRegularExpression("^\"127\\.0\\.0\\.1:\\d+\"$")));
    QVERIFY(got.value("b_error").toString().startsWith(QLatin1String("-203,\"Command protected;")));
    QCOMPARE(got.value("b_count").toString(), QStringLiteral("16"));
    QCOMPARE(got.value("a_count").toString(), QStringLiteral("8;1"));
    QCOMPARE(got.value("b_after_close").toString(), QStringLiteral("1"));
    QCOMPARE(got.value("b_owner_after").toString(), QStringLiteral("\"NONE\""));
    // The refused count never reached the instrument: the holder's, sent after it, did.
    QStringList counts;
    for (const SentReply &reply : readSentReplies(states())) {
        if (reply.request.startsWith("AVER:COUN "))
            counts << QString::fromLatin1(reply.request);
    }
    // The whole list is compared, so a refused count that slipped through before or after the 8
    // would fail as well.
    QCOMPARE(counts, QStringList{QStringLiteral("AVER:COUN 8")});
}

void TestRemoteClients::longLine()
{
    const QJsonObject got = run(QStringLiteral("long_line"));
    QCOMPARE(got.value("error").toString(),
             QStringLiteral("-363,\"Input buffer overrun;line longer than 4096 bytes\""));
    // The connection outlives the overlong line: the next question on it is answered as usual.
    QVERIFY(got.value("identity").toString().startsWith(QLatin1String("OMX,OMX731")));
    QCOMPARE(got.value("frequency").toString(), QStringLiteral("2400000000"));
    // Read and dropped (the -363 above says so): it never reached the instrument.
    for (const SentReply &reply : readSentReplies(states()))
        QVERIFY2(!reply.request.startsWith("FREQ 99"), reply.request.left(40).constData());
}

void TestRemoteClients::clientThatNeverReads()
{
    // The value must be above 65536 bytes; a missing one reads as 0 and fails too.
    const QJsonObject got = run(QStringLiteral("never_reads"));
    // It filled what the sockets hold, and the others were served meanwhile with fresh readings.
    QVERIFY(got.value("stuck_sent").toDouble() > 64 * 1024);
    const QVector<SentReply> all = readings(states());
    const QJsonArray reads = got.value("reads").toArray();
    QCOMPARE(reads.size(), 4);
    for (const QJsonValue &read : reads) {
        const qint64 asked = qint64(read.toObject().value("asked_us").toDouble());
        const QString value = twoDecimals(read.toObject().value("value").toString());
        QStringList after;
        for (const SentReply &reply : all) {
            // The same window of two readings as in settingConfirmedAndReadings(). A logger held
            // up by the stuck client would hand out older or later values.
            if (reply.sentUs > asked && after.size() < 2)
                after << reply.reading;
        }
        QVERIFY2(after.contains(value), qPrintable(value + " not in " + after.join(' ')));
    }
    QVERIFY(got.value("identity").toString().startsWith(QLatin1String("OMX,OMX731")));
    QVERIFY(logger.isRunning());
}

void TestRemoteClients::refusedSetting()
{
    QVERIFY(meter.control(QStringLiteral("unconfirmed on")));
    const QJsonObject got = run(QStringLiteral("refused"));
    // Switched back before the first comparison: a failing QCOMPARE leaves the function, and the
    // simulator would go on refusing settings in the slots that follow.
    QVERIFY(meter.control(QStringLiteral("unconfirmed off")));
    QCOMPARE(got.value("error").toString(),
             QStringLiteral("-222,\"Data out of range;CORR:OFFS 3 DB: the instrument answered "
                            "RETURN:ERR\""));
    // Read back after the refusal: what the instrument holds.
    QCOMPARE(got.value("offset").toString(), QStringLiteral("0.00"));
    // 16 is bit 4 of the event status register, execution error, to which the -200 class belongs.
    QCOMPARE(got.value("esr").toString(), QStringLiteral("16"));
}

void TestRemoteClients::zeroWaitedFor()
{
    // Not switched off again here, so the success expected further down relies on the failure
    // applying to a single zero.
    QVERIFY(meter.control(QStringLiteral("zero fail")));
    const QJsonObject got = run(QStringLiteral("zero"));
    // *OPC? answers 1 for a zero that failed too, since it tells that the operation ended; the
    // failure shows in the 16.
    QCOMPARE(got.value("failed").toString(), QStringLiteral("1;16"));
    QCOMPARE(got.value("error").toString(),
             QStringLiteral("-200,\"Execution error;CAL:ZERO:AUTO ONCE: the instrument answered "
                            "RETURN:CAL:ZERO:FAIL\""));
    // Nothing of the failed zero is left in the status register or the error queue.
    QCOMPARE(got.value("done").toString(), QStringLiteral("1;0;0,\"No error\""));
    // *OPC? answered only after the instrument sent its result.
    const qint64 asked = qint64(got.value("asked_us").toDouble());
    const qint64 answered = qint64(got.value("done_us").toDouble());
    QVector<qint64> results;
    for (const SentReply &reply : readSentReplies(states())) {
        if (reply.request == "CAL:ZERO" && reply.reply.trimmed() == "RETURN:CAL:ZERO:OK"
            && reply.sentUs > asked)
            results << reply.sentUs;
    }
    // Must stay ahead of results.first(), which may not be called on an empty list.
    QCOMPARE(results.size(), 1);
    QVERIFY(results.first() < answered);
    // Polling goes on after it: a reading measured after the zero.
    bool after = false;
    for (const SentReply &reply : readings(states()))
        after = after
            || (reply.sentUs > results.first()
                && reply.reading == twoDecimals(got.value("read").toString()));
    QVERIFY(after);
}

// A client that shut its sending side while a zero runs: every reply, after the zero's result,
// then the close (the scenario reads until the server closes).
void TestRemoteClients::halfClosedClientGetsItsReplies()
{
    const QJsonObject got = run(QStringLiteral("half_close"));
    QCOMPARE(got.value("replies").toString(),
             QStringLiteral("1\nOMX,OMX731 RF Power Meter,SIM-000731,FW 1.0 (simulated)\n"));
    const qint64 asked = qint64(got.value("asked_us").toDouble());
    const qint64 closed = qint64(got.value("closed_us").toDouble());
    int results = 0;
    for (const SentReply &reply : readSentReplies(states())) {
        // The prefix takes a good or a failed result alike. The two times keep out the zeros of
        // zeroWaitedFor().
        if (reply.request == "CAL:ZERO" && reply.reply.startsWith("RETURN:CAL:ZERO:")
            && reply.sentUs > asked && reply.sentUs < closed)
            ++results;
    }
    QCOMPARE(results, 1);
}

void TestRemoteClients::limitsAnswered()
{
    const QJsonObject got = run(QStringLiteral("limits"));
    // Whole hertz without an exponent, and the offset with two decimals.
    QCOMPARE(got.value("frequency_max").toString(), QStringLiteral("40000000000"));
    QCOMPARE(got.value("offset_min").toString(), QStringLiteral("-100.00"));
}

void TestRemoteClients::readingsInTheInstrumentsUnit()
{
    const QJsonObject got = run(QStringLiteral("watts"));
    QCOMPARE(got.value("unit").toString(), QStringLiteral("W"));
    QCOMPARE(got.value("unit_after").toString(), QStringLiteral("DBM"));
    // Empty when the reading was found among those sent, otherwise the text to fail with.
    const QString missing = wattsReadingNotSent(got, states());
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

// A core application without a GUI: waits and processes get their event loop, and no display is
// needed.
QTEST_GUILESS_MAIN(TestRemoteClients)
#include "tst_remote_clients.moc"
