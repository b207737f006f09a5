// The link's transport against the simulated instrument: opening and closing the port, sending
// with no port, the framing of reply lines, and what happens to text nobody asked for.

#include "simulatedlink.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>

class TestSerialLogicTransport : public QObject
{
    Q_OBJECT

private slots:
    void openUnknownPort_reportsFailedToOpen();
    void openPortAgain_reopensAndAnswers();
    void commandWithPortClosed_reportsAndEmitsNothingElse_data();
    void commandWithPortClosed_reportsAndEmitsNothingElse();
    void closePort_closesOneSecondLater();
    void closePortWithNothingOpen_isHarmless();
    void openWithinCloseDelay_keepsNewPortOpen();
    void replyFraming_data();
    void replyFraming();
    void staleInput_isNotTakenAsNextReply_data();
    void staleInput_isNotTakenAsNextReply();
    void textWithoutLineEnd_failsReadAtBufferLimit_data();
    void textWithoutLineEnd_failsReadAtBufferLimit();
    void lateRepliesBeyondTheBound_arePassedOver();
    void endlessTrickle_endsReadAtDeadlineOrBound_data();
    void endlessTrickle_endsReadAtDeadlineOrBound();
    void lateReply_isNotTakenForNextCommand_data();
    void lateReply_isNotTakenForNextCommand();
    void lineWithoutOwnHeader_isPassedOverByQuery_data();
    void lineWithoutOwnHeader_isPassedOverByQuery();
    void timedOutSend_dropsUnsentBytes_data();
    void timedOutSend_dropsUnsentBytes();
    void operationsAskedMeanwhile_goOutOneAtATimeInOrder();
    void stop_endsWhatIsInFlightAndTakesNoValue_data();
    void stop_endsWhatIsInFlightAndTakesNoValue();
    void characterSplitBetweenChunks_isDecodedWhole_data();
    void characterSplitBetweenChunks_isDecodedWhole();
    void fillersAroundLines_carryNoValue_data();
    void fillersAroundLines_carryNoValue();
};

// The simulator's own answer to AVER:COUN?, used to show that a reply reached its own query.
static constexpr int simulatorAverageCount = 16;

// Runs queryAverageCount and returns the count it emitted, or -1 when it emitted none.
static int averageCountNow(SimulatedLink &t)
{
    QSignalSpy counts(&t.link, SIGNAL(updateAverageCount(int)));
    if (!t.run([](SerialLogic &l) { l.queryAverageCount(); }))
        return -2;
    return counts.isEmpty() ? -1 : counts.last().at(0).toInt();
}

void TestSerialLogicTransport::openUnknownPort_reportsFailedToOpen()
{
    SerialLogic link;
    QSignalSpy errors(&link, SIGNAL(errors(QString)));
    QSignalSpy logs(&link, SIGNAL(displayLog(QString)));
    const QString name = QStringLiteral("/dev/omx731-no-such-port");

    QVERIFY2(!link.openPort(name, 115200), "opening a port that does not exist succeeded");
    QVERIFY(!link.isOpen());
    QCOMPARE(errors.count(), 1);
    // The same first line as ever, the reason on a line of its own.
    QCOMPARE(errors.at(0).at(0).toString(),
             QStringLiteral("Failed to open %1\nNo such device: check the cable and the port's "
                            "name.")
                 .arg(name));
    QCOMPARE(logs.count(), 1);
    QCOMPARE(logs.at(0).at(0).toString(), QStringLiteral("Open serial port"));
}

void TestSerialLogicTransport::openPortAgain_reopensAndAnswers()
{
    SimulatedLink t;
    QVERIFY(t.open());
    QSignalSpy errors(&t.link, SIGNAL(errors(QString)));

    // The port is already open: the link must close it first, or the second open fails.
    QVERIFY2(t.link.openPort(t.sim.devicePath(), 9600), "reopening the open port failed");
    QVERIFY(t.link.isOpen());
    QCOMPARE(t.port()->baudRate(), 9600);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
    QCOMPARE(averageCountNow(t), simulatorAverageCount);
}

void TestSerialLogicTransport::commandWithPortClosed_reportsAndEmitsNothingElse_data()
{
    QTest::addColumn<LinkCall>("call");
    QTest::addColumn<QString>("command");

    QTest::newRow("query") << LinkCall([](SerialLogic &l) { l.queryIDN(); })
                           << QStringLiteral("*IDN?\n");
    QTest::newRow("setting") << LinkCall([](SerialLogic &l) { l.setOffset(2.0); })
                             << QStringLiteral("OFFS 2.00\n");
    QTest::newRow("measurement") << LinkCall([](SerialLogic &l) { l.readMesureData(); })
                                 << QStringLiteral("GET?\n");
    QTest::newRow("zero") << LinkCall([](SerialLogic &l) { l.setZero(); })
                          << QStringLiteral("CAL:ZERO\n");
}

void TestSerialLogicTransport::commandWithPortClosed_reportsAndEmitsNothingElse()
{
    QFETCH(LinkCall, call);
    QFETCH(QString, command);
    SerialLogic link;
    LinkSignals emitted(&link);
    QSignalSpy errors(&link, SIGNAL(errors(QString)));
    QSignalSpy logs(&link, SIGNAL(displayLog(QString)));
    LinkLog log;

    call(link);
    QVERIFY(waitUntilIdle(link));

    QCOMPARE(logs.count(), 1);
    QCOMPARE(logs.at(0).at(0).toString(), command);
    QVERIFY2(log.contains(QStringLiteral("send cmd: ")), "the send was not logged");
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Please open the serial port first."));
    const QStringList others = emitted.emittedExcept(
        {QStringLiteral("errors(QString)"), QStringLiteral("displayLog(QString)")});
    QVERIFY2(others.isEmpty(), qPrintable("also emitted: " + others.join(", ")));
}

void TestSerialLogicTransport::closePort_closesOneSecondLater()
{
    SimulatedLink t;
    QVERIFY(t.open());
    QSignalSpy logs(&t.link, SIGNAL(displayLog(QString)));
    QSignalSpy errors(&t.link, SIGNAL(errors(QString)));

    t.link.closePort();
    QCOMPARE(logs.value(0).value(0).toString(), QStringLiteral("Close serial port"));
    QVERIFY2(t.link.isOpen(), "the port closed at once instead of a second later");
    QCOMPARE(averageCountNow(t), simulatorAverageCount);

    QTRY_VERIFY2_WITH_TIMEOUT(!t.link.isOpen(), "the port is still open after the delayed close",
                              3000);
    QVERIFY(errors.isEmpty());
}

void TestSerialLogicTransport::closePortWithNothingOpen_isHarmless()
{
    SerialLogic link;
    LinkSignals emitted(&link);
    QSignalSpy logs(&link, SIGNAL(displayLog(QString)));

    link.closePort();
    // Past the delayed close: every timer of the link has run out.
    const QList<QTimer *> timers
        = link.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(!timers.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(
        std::none_of(timers.begin(), timers.end(), [](QTimer *t) { return t->isActive(); }), 3000);

    QCOMPARE(logs.count(), 1);
    QCOMPARE(logs.at(0).at(0).toString(), QStringLiteral("Close serial port"));
    const QStringList others = emitted.emittedExcept({QStringLiteral("displayLog(QString)")});
    QVERIFY2(others.isEmpty(), qPrintable("also emitted: " + others.join(", ")));
}

void TestSerialLogicTransport::openWithinCloseDelay_keepsNewPortOpen()
{
    SimulatedLink t;
    QVERIFY(t.open());

    t.link.closePort();
    QVERIFY(t.link.openPort(t.sim.devicePath(), 115200));
    QTest::qWait(1200); // past the delayed close of the first session

    QVERIFY2(t.link.isOpen(), "the close requested before the new open closed the new port");
    QCOMPARE(averageCountNow(t), simulatorAverageCount);
}

void TestSerialLogicTransport::replyFraming_data()
{
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<double>("offset");

    QTest::newRow("one line") << QStringList{"reply RETURN:OFFS 1.25dB\\n"} << 1.25;
    // "RETURN:OFFS 1." and then "25dB\n".
    QTest::newRow("two chunks, cut inside the number")
        << QStringList{"split 14 100", "reply RETURN:OFFS 1.25dB\\n"} << 1.25;
    QTest::newRow("two lines in one chunk")
        << QStringList{"double", "reply RETURN:OFFS 1.25dB\\n"} << 1.25;
    QTest::newRow("line followed by the start of another")
        << QStringList{"reply RETURN:OFFS 1.25dB\\nRETURN:OF"} << 1.25;
    // "RETURN:OFFS 1\0zz" and then "2dB\n": the NUL ends the first chunk's text.
    QTest::newRow("NUL ends the text of its chunk")
        << QStringList{"split 16 100", "reply RETURN:OFFS 1\\0zz2dB\\n"} << 12.0;
    // Flow control anywhere, NULs, blanks and a prompt before a line carry no value.
    QTest::newRow("XOFF and XON inside a line")
        << QStringList{"reply RETURN:OF\\x13FS 1.2\\x115dB\\n"} << 1.25;
    QTest::newRow("NULs before the line")
        << QStringList{"reply \\0\\0RETURN:OFFS 1.25dB\\n"} << 1.25;
    QTest::newRow("NUL where the second line begins")
        << QStringList{"reply OK\\n\\0RETURN:OFFS 1.25dB\\n"} << 1.25;
    QTest::newRow("NULs before the line, in the chunk after a line end")
        << QStringList{"split 3 100", "reply OK\\n\\0RETURN:OFFS 1.25dB\\n"} << 1.25;
    QTest::newRow("blanks and a prompt before the header")
        << QStringList{"reply  > RETURN:OFFS 1.25dB\\n"} << 1.25;
    QTest::newRow("a prompt, then NULs before the header")
        << QStringList{"reply > \\0RETURN:OFFS 1.25dB\\n"} << 1.25;
}

void TestSerialLogicTransport::replyFraming()
{
    QFETCH(QStringList, instructions);
    QFETCH(double, offset);
    SimulatedLink t;
    QVERIFY(t.open());
    QVERIFY(t.control(instructions));
    QSignalSpy offsets(&t.link, SIGNAL(updateOffset(double)));
    LinkLog log;

    QVERIFY(t.run([](SerialLogic &l) { l.queryOffset(); }));

    QVERIFY2(offsets.count() == 1, qPrintable("no single offset; log:\n" + log.all()));
    QCOMPARE(offsets.at(0).at(0).toDouble(), offset);
    // Whatever followed the first line must not spoil the next exchange.
    QCOMPARE(averageCountNow(t), simulatorAverageCount);
}

void TestSerialLogicTransport::staleInput_isNotTakenAsNextReply_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<bool>("firstQueryTimesOut");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("settleMs");
    QTest::addColumn<QString>("discarded");

    QTest::newRow("partial line of a timed-out read")
        << QStringList{"reply RETURN:OFFS 7"} << true << QStringList{} << 0
        << QStringLiteral("RETURN:OFFS 7");
    QTest::newRow("reply arriving after its read timed out")
        << QStringList{"delay 500"} << true << QStringList{"delay 0"} << 400
        << QStringLiteral("RETURN:OFFS");
    // Bytes that decoded to no text are stale input too: half a character must not spoil the
    // next reply's first one, nor NULs count against its bound when it comes in two pieces.
    QTest::newRow("half a character of a timed-out read")
        << QStringList{"reply \\xC3"} << true << QStringList{} << 0 << QString();
    QTest::newRow("NULs of a timed-out read")
        << QStringList{"reply "
                       + QStringLiteral("\\0").repeated(SerialLogic::receiveBufferLimit - 6)}
        << true << QStringList{"split 10 50"} << 0 << QString();
    QTest::newRow("line nobody asked for")
        << QStringList{"send RETURN:OFFS 9.00dB\\n"} << false << QStringList{} << 100
        << QStringLiteral("RETURN:OFFS 9.00dB");
}

void TestSerialLogicTransport::staleInput_isNotTakenAsNextReply()
{
    QFETCH(QStringList, before);
    QFETCH(bool, firstQueryTimesOut);
    QFETCH(QStringList, after);
    QFETCH(int, settleMs);
    QFETCH(QString, discarded);
    SimulatedLink t;
    QVERIFY(t.open());
    LinkLog log;

    QVERIFY(t.control(before));
    if (firstQueryTimesOut) {
        QSignalSpy offsets(&t.link, SIGNAL(updateOffset(double)));
        QVERIFY(t.run([](SerialLogic &l) { l.queryOffset(); }));
        QVERIFY2(log.contains(QStringLiteral("Read time out")), "the first query did not time out");
        QVERIFY2(offsets.isEmpty(), "a query whose read failed still emitted a value");
    }
    QVERIFY(t.control(after));
    QTest::qWait(settleMs);

    QCOMPARE(averageCountNow(t), simulatorAverageCount);
    QVERIFY2(log.contains(QStringLiteral("discard unread input")) && log.contains(discarded),
             qPrintable("the stale text was not logged as discarded; log:\n" + log.all()));
}

void TestSerialLogicTransport::textWithoutLineEnd_failsReadAtBufferLimit_data()
{
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<bool>("nextQueryAnswered");

    const int beyondLimit = SerialLogic::receiveBufferLimit + 1000;
    QTest::newRow("reply longer than the buffer")
        << QStringList{"reply " + QString(beyondLimit, QLatin1Char('x'))} << true;
    // Its line end comes too late however the port splits the line: no part of it is a reply.
    QTest::newRow("reply longer than the buffer, then its line end")
        << QStringList{"reply " + QString(beyondLimit, QLatin1Char('x')) + "\\n"} << true;
    // Far more than one buffer is waiting already: the draining before the command stops at the
    // bound and the read fails at it, instead of either going on for the whole stream.
    QTest::newRow("stream already waiting")
        << QStringList{QStringLiteral("stream %1").arg(5 * SerialLogic::receiveBufferLimit)}
        << false;
}

void TestSerialLogicTransport::textWithoutLineEnd_failsReadAtBufferLimit()
{
    QFETCH(QStringList, instructions);
    QFETCH(bool, nextQueryAnswered);
    SimulatedLink t;
    // A read time-out long enough that a read waiting for a line end would show in the log.
    QVERIFY(t.open({}, 1000));
    QVERIFY(t.control(instructions));
    QSignalSpy offsets(&t.link, SIGNAL(updateOffset(double)));
    LinkLog log;

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("receive buffer overflow")));
    QVERIFY(t.run([](SerialLogic &l) { l.queryOffset(); }));

    QVERIFY2(offsets.isEmpty(), "a read that overflowed the buffer still produced a value");
    QVERIFY2(!log.contains(QStringLiteral("Read time out")),
             "the read went on past the buffer limit until it timed out");
    if (!nextQueryAnswered)
        return;
    QTest::qWait(100); // any tail the driver still held reaches the port and is discarded
    QCOMPARE(averageCountNow(t), simulatorAverageCount);
}

void TestSerialLogicTransport::lateRepliesBeyondTheBound_arePassedOver()
{
    SimulatedLink t;
    QVERIFY(t.open({}, 1000));
    // Lines that end within the bound, together far more than the bound, before the reply: each
    // is passed over as late, and none of them counts against the bound of the next.
    const QString late = QStringLiteral("RETURN:GET -23.57dBm,-23.57 dBm\\n");
    const int lines = 3 * SerialLogic::receiveBufferLimit / (late.size() - 1);
    QVERIFY(t.control({"reply " + late.repeated(lines) + "RETURN:OFFS 1.25dB\\n"}));
    QSignalSpy offsets(&t.link, SIGNAL(updateOffset(double)));

    QVERIFY(t.run([](SerialLogic &l) { l.queryOffset(); }));

    QCOMPARE(offsets.count(), 1);
    QCOMPARE(offsets.at(0).at(0).toDouble(), 1.25);
}

void TestSerialLogicTransport::endlessTrickle_endsReadAtDeadlineOrBound_data()
{
    QTest::addColumn<QString>("trickle");
    QTest::addColumn<int>("readTimeoutMs");
    QTest::addColumn<bool>("overflows");

    // Each piece comes well within the read wait, for far longer than one wait.
    QTest::newRow("a NUL now and then") << QStringLiteral("trickle 20 300 \\0") << 300 << false;
    QTest::newRow("a byte now and then, no line end")
        << QStringLiteral("trickle 20 300 x") << 300 << false;
    // NULs add no text, but they are bytes received: the bound ends the read long before the
    // wait.
    QTest::newRow("a flood of NULs")
        << "trickle 1 3000 " + QString("\\0").repeated(64) << 3000 << true;
}

void TestSerialLogicTransport::endlessTrickle_endsReadAtDeadlineOrBound()
{
    QFETCH(QString, trickle);
    QFETCH(int, readTimeoutMs);
    QFETCH(bool, overflows);
    SimulatedLink t;
    QVERIFY(t.open({}, readTimeoutMs));
    QVERIFY(t.sim.control(QStringLiteral("mute on"))); // no reply, only the trickle
    QVERIFY(t.sim.control(trickle));
    QSignalSpy offsets(&t.link, SIGNAL(updateOffset(double)));
    LinkLog log;
    if (overflows)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("receive buffer overflow")));

    QVERIFY(t.run([](SerialLogic &l) { l.queryOffset(); }));

    QVERIFY2(offsets.isEmpty(), "a read that never saw a line produced a value");
    QCOMPARE(log.contains(QStringLiteral("Read time out")), !overflows);
    // The read gave up while the device was still sending, not once it fell silent.
    QVERIFY2(t.port()->bytesAvailable() > 0 || t.port()->waitForReadyRead(1000),
             "the read lasted as long as the trickle");
    QVERIFY(t.control({QStringLiteral("trickle off"), QStringLiteral("mute off")}));
    QTest::qWait(100);
    QCOMPARE(averageCountNow(t), simulatorAverageCount);
}

void TestSerialLogicTransport::lateReply_isNotTakenForNextCommand_data()
{
    QTest::addColumn<int>("readTimeoutMs");
    QTest::addColumn<LinkCall>("first");
    QTest::addColumn<int>("firstLateMs");
    QTest::addColumn<LinkCall>("next");
    QTest::addColumn<int>("nextLateMs");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariant>("value");

    const LinkCall offset = [](SerialLogic &l) {
        l.queryOffset();
    };
    const LinkCall reading = [](SerialLogic &l) {
        l.readMesureData();
    };
    const LinkCall averageCount = [](SerialLogic &l) {
        l.queryAverageCount();
    };
    const LinkCall setOffset = [](SerialLogic &l) {
        l.setOffset(2.0);
    };
    const QByteArray counts = SIGNAL(updateAverageCount(int));
    const QByteArray offsets = SIGNAL(updateOffset(double));

    // The next reply is due right behind the late one: as a rule both come in one chunk.
    QTest::newRow("late offset, then the count, one chunk")
        << 600 << offset << 900 << averageCount << 0 << counts << QVariant(simulatorAverageCount);
    // The late reply comes after the next command went out, its own reply a while later.
    QTest::newRow("late offset, then the count, apart")
        << 800 << offset << 1000 << averageCount << 500 << counts
        << QVariant(simulatorAverageCount);
    QTest::newRow("late reading, then the count")
        << 600 << reading << 900 << averageCount << 0 << counts << QVariant(simulatorAverageCount);
    // A setting has no header of its own: a query's reply is still not its confirmation.
    QTest::newRow("late offset, then a setting")
        << 600 << offset << 900 << setOffset << 0 << offsets << QVariant(2.0);
}

void TestSerialLogicTransport::lateReply_isNotTakenForNextCommand()
{
    QFETCH(int, readTimeoutMs);
    QFETCH(LinkCall, first);
    QFETCH(int, firstLateMs);
    QFETCH(LinkCall, next);
    QFETCH(int, nextLateMs);
    QFETCH(QByteArray, signal);
    QFETCH(QVariant, value);
    SimulatedLink t;
    QVERIFY(t.open({}, readTimeoutMs));
    LinkLog log;

    QVERIFY(t.sim.control(QStringLiteral("late %1").arg(firstLateMs)));
    QVERIFY(t.run(first));
    QVERIFY2(log.contains(QStringLiteral("Read time out")), "the first command did not time out");

    QVERIFY(t.sim.control(QStringLiteral("late %1").arg(nextLateMs)));
    QSignalSpy values(&t.link, signal.constData());
    QVERIFY(t.run(next));

    QVERIFY2(values.count() == 1, qPrintable("no single value; log:\n" + log.all()));
    QCOMPARE(values.at(0).at(0), value);
    QVERIFY2(log.contains(QStringLiteral("pass over stale line")),
             qPrintable("the late reply was not logged as passed over; log:\n" + log.all()));
}

void TestSerialLogicTransport::lineWithoutOwnHeader_isPassedOverByQuery_data()
{
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<bool>("offsetFirst"); // an offset query that times out goes first
    QTest::addColumn<QString>("unit");

    // Bare lines before the reply: a setting's answers and text nobody asked for.
    QTest::newRow("bare lines")
        << QStringList{"reply OK\\nRETURN:ERR\\n25dB\\nRETURN:UNIT:POW W\\n"} << false << "W";
    // A header that only begins like the query's own is another one.
    QTest::newRow("longer header")
        << QStringList{"reply RETURN:UNIT:POWER W\\nRETURN:UNIT:POW W\\n"} << false << "W";
    // An offset reply cut at its read's deadline: its tail comes while the unit is asked.
    QTest::newRow("tail of a reply cut at the deadline")
        << QStringList{"reply RETURN:OFFS 1.25dB\\n", "split 14 450"} << true << "dBm";
}

void TestSerialLogicTransport::lineWithoutOwnHeader_isPassedOverByQuery()
{
    QFETCH(QStringList, instructions);
    QFETCH(bool, offsetFirst);
    QFETCH(QString, unit);
    SimulatedLink t;
    QVERIFY(t.open({}, 300));
    QVERIFY(t.control(instructions));
    LinkLog log;
    if (offsetFirst) {
        QSignalSpy offsets(&t.link, SIGNAL(updateOffset(double)));
        QVERIFY(t.run([](SerialLogic &l) { l.queryOffset(); }));
        QVERIFY2(offsets.isEmpty(), "half an offset reply gave a value");
    }

    QSignalSpy units(&t.link, SIGNAL(updatePowUnit(QString)));
    QVERIFY(t.run([](SerialLogic &l) { l.queryPowerUnit(); }));

    QVERIFY2(units.count() == 1, qPrintable("no single unit; log:\n" + log.all()));
    QCOMPARE(units.at(0).at(0).toString(), unit);
    QVERIFY2(log.contains(QStringLiteral("pass over stale line")),
             qPrintable("nothing was passed over; log:\n" + log.all()));
}

void TestSerialLogicTransport::timedOutSend_dropsUnsentBytes_data()
{
    QTest::addColumn<LinkCall>("call");
    QTest::addColumn<QByteArray>("command");

    QTest::newRow("setting") << LinkCall([](SerialLogic &l) { l.setOffset(5.0); })
                             << QByteArray("OFFS 5.00");
    // A zero reads no reply, but it too is done only once written, and dropped if it cannot be.
    QTest::newRow("zero") << LinkCall([](SerialLogic &l) { l.setZero(); })
                          << QByteArray("CAL:ZERO");
}

void TestSerialLogicTransport::timedOutSend_dropsUnsentBytes()
{
    QFETCH(LinkCall, call);
    QFETCH(QByteArray, command);
    SimulatedLink t;
    QVERIFY(t.open());
    // A device that stops reading: fill the line until a write stalls, with empty lines that
    // the instrument ignores, so whatever of them still gets through does no harm.
    QVERIFY(t.sim.control(QStringLiteral("deaf on")));
    t.port()->write(QByteArray(1 << 20, '\n'));
    while (t.port()->waitForBytesWritten(200)) { }
    QSignalSpy errors(&t.link, SIGNAL(errors(QString)));

    QVERIFY(t.run(call));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Failed to send cmd."));

    // The device reads again: a setting reported as not sent must not take effect now.
    QVERIFY(t.sim.control(QStringLiteral("deaf off")));
    QTest::qWait(300);
    QSignalSpy offsets(&t.link, SIGNAL(updateOffset(double)));
    QVERIFY(t.run([](SerialLogic &l) { l.queryOffset(); }));
    QCOMPARE(offsets.count(), 1);
    QCOMPARE(offsets.at(0).at(0).toDouble(), 0.0);
    QVERIFY2(!t.sim.received().contains(command), "the command went out after its failure");
}

void TestSerialLogicTransport::operationsAskedMeanwhile_goOutOneAtATimeInOrder()
{
    SimulatedLink t;
    QVERIFY(t.open());
    // Every reply held: while the first waits, nothing asked after it may go out.
    QVERIFY(t.sim.control(QStringLiteral("hold on")));
    QStringList ended;
    QByteArray receivedAtFirstEnd;
    const auto note = [&](const QString &name) {
        return LinkDone([&, name](const LinkResult &result) {
            if (ended.isEmpty())
                receivedAtFirstEnd = t.sim.received();
            ended << name + (result.confirmed() ? " confirmed" : " not confirmed");
        });
    };
    t.link.queryOffset(note(QStringLiteral("offset")));
    t.link.setAverageCount(64, note(QStringLiteral("averaging")));
    t.link.readMesureData(note(QStringLiteral("reading")));
    QVERIFY(t.link.isBusy());
    QVERIFY2(t.sim.waitForReceived("OFFS?\n"), t.sim.received().constData());

    QVERIFY(t.sim.control(QStringLiteral("hold off")));
    QVERIFY(waitUntilIdle(t.link));

    QCOMPARE(ended, (QStringList{"offset confirmed", "averaging confirmed", "reading confirmed"}));
    QCOMPARE(receivedAtFirstEnd, QByteArray("OFFS?\n"));
    QCOMPARE(t.sim.received(), QByteArray("OFFS?\nAVER:COUN 64\nAVER:COUN?\nGET?\n"));
}

void TestSerialLogicTransport::stop_endsWhatIsInFlightAndTakesNoValue_data()
{
    QTest::addColumn<LinkCall>("stop");
    QTest::newRow("stopAll") << LinkCall([](SerialLogic &l) { l.stopAll(); });
    // The port stays open a second longer: the reply still comes to it.
    QTest::newRow("closePort") << LinkCall([](SerialLogic &l) { l.closePort(); });
    QTest::newRow("openPort again")
        << LinkCall([](SerialLogic &l) { l.openPort(l.portName(), 115200); });
}

void TestSerialLogicTransport::stop_endsWhatIsInFlightAndTakesNoValue()
{
    QFETCH(LinkCall, stop);
    SimulatedLink t;
    QVERIFY(t.open());
    QVERIFY(t.sim.control(QStringLiteral("hold on")));
    QList<LinkResult::Outcome> outcomes;
    const LinkDone note = [&](const LinkResult &result) {
        outcomes << result.outcome;
    };
    t.link.queryOffset(note);
    t.link.queryAverageCount(note);
    QVERIFY(t.sim.waitForReceived("OFFS?\n"));
    QSignalSpy idle(&t.link, SIGNAL(idle()));

    stop(t.link);

    QCOMPARE(outcomes, (QList<LinkResult::Outcome>{LinkResult::Stopped, LinkResult::Stopped}));
    QVERIFY(!t.link.isBusy());
    QCOMPARE(idle.count(), 1);
    // The held reply reaches the port, the link's own slot seeing it first: nothing is taken.
    LinkSignals emitted(&t.link);
    QSignalSpy arrived(t.port(), &QSerialPort::readyRead);
    QVERIFY(t.sim.control(QStringLiteral("hold off")));
    QVERIFY(arrived.wait(5000));
    QCOMPARE(emitted.emittedExcept(), QStringList{});
    QCOMPARE(t.receivedUpToNow(), QByteArray("OFFS?\n"));
}

void TestSerialLogicTransport::characterSplitBetweenChunks_isDecodedWhole_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<QString>("text");

    const QString micro(QChar(0xB5));
    // The instrument's own reading in W: tens of microwatts.
    QTest::newRow("the instrument's reading")
        << QStringList{} << QStringList{"micro on", "split utf8 100"}
        << "^\\d+(\\.\\d+)? " + micro + "W$";
    QTest::newRow("a given reply")
        << QStringList{}
        << QStringList{"split utf8 100", "reply RETURN:GET -23.57dBm,4.40 \\xC2\\xB5W\\n"}
        << "^4\\.40 " + micro + "W$";
    // A timed-out read ended inside a character: its first byte must not spoil the next reply.
    QTest::newRow("after a read that ended inside a character")
        << QStringList{"reply RETURN:GET -23.57dBm,4.40 \\xC2"}
        << QStringList{"reply RETURN:GET -10.00dBm,100 \\xC2\\xB5W\\n"} << "^100 " + micro + "W$";
}

void TestSerialLogicTransport::characterSplitBetweenChunks_isDecodedWhole()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, instructions);
    QFETCH(QString, text);
    SimulatedLink t;
    QVERIFY(t.open());
    QSignalSpy units(&t.link, SIGNAL(updatePowUnit(QString)));
    QVERIFY(t.run([](SerialLogic &l) { l.setPowerUnit(QStringLiteral("W")); }));
    QCOMPARE(units.count(), 1);
    QSignalSpy readings(&t.link, SIGNAL(updatePower(double, QString)));
    const LinkCall measure = [](SerialLogic &l) {
        l.readMesureData();
    };
    if (!before.isEmpty()) {
        QVERIFY(t.control(before));
        QVERIFY(t.run(measure));
    }
    QVERIFY(t.control(instructions));
    readings.clear();
    LinkLog log;

    QVERIFY(t.run(measure));

    QVERIFY2(readings.count() == 1, qPrintable(log.all()));
    QVERIFY2(readings.at(0).at(0).toDouble() < 0.0, qPrintable(log.all()));
    const QString display = readings.at(0).at(1).toString();
    QVERIFY2(QRegularExpression(text).match(display).hasMatch(), qPrintable(display));
}

void TestSerialLogicTransport::fillersAroundLines_carryNoValue_data()
{
    QTest::addColumn<QStringList>("instructions");

    // The instrument's own lines, each led by bytes that carry nothing, or followed by a prompt
    // that the next line finds in front of it.
    QTest::newRow("XON") << QStringList{"lead \\x11"};
    QTest::newRow("XOFF and XON") << QStringList{"lead \\x13\\x11"};
    QTest::newRow("a blank") << QStringList{"lead \\x20"};
    QTest::newRow("NULs") << QStringList{"lead \\0\\0"};
    QTest::newRow("XON, lines in CR LF") << QStringList{"crlf on", "lead \\x11"};
    QTest::newRow("a prompt") << QStringList{"prompt 10 >\\x20"};
    QTest::newRow("a prompt right after the reply") << QStringList{"prompt 0 >"};
    QTest::newRow("a prompt, then NUL-led lines") << QStringList{"prompt 10 >\\x20", "lead \\0"};
    QTest::newRow("a prompt, then XON-led lines") << QStringList{"prompt 10 >\\x20", "lead \\x11"};
}

void TestSerialLogicTransport::fillersAroundLines_carryNoValue()
{
    QFETCH(QStringList, instructions);
    SimulatedLink t;
    QVERIFY(t.open());
    QVERIFY(t.control(instructions));
    QSignalSpy offsets(&t.link, SIGNAL(updateOffset(double)));
    QSignalSpy readings(&t.link, SIGNAL(updatePower(double, QString)));
    QStringList answers;
    const LinkDone note = [&](const LinkResult &result) {
        answers << (result.confirmed() ? result.answer : QStringLiteral("not confirmed"));
    };
    LinkLog log;

    // A setting and its read-back, a reading and a query, one right after the other.
    t.link.setOffset(1.25, note);
    t.link.readMesureData(note);
    t.link.queryAverageCount(note);
    QVERIFY(waitUntilIdle(t.link));

    QVERIFY2(answers.size() == 3, qPrintable(log.all()));
    QCOMPARE(answers.at(0), QStringLiteral("OK"));
    QVERIFY2(answers.at(1).startsWith(QStringLiteral("RETURN:GET -")), qPrintable(answers.at(1)));
    QCOMPARE(answers.at(2), QStringLiteral("RETURN:AVER:COUN 16"));
    QCOMPARE(offsets.count(), 1);
    QCOMPARE(offsets.at(0).at(0).toDouble(), 1.25);
    QCOMPARE(readings.count(), 1);
    QVERIFY2(readings.at(0).at(0).toDouble() < 0.0, qPrintable(log.all()));
    QVERIFY2(readings.at(0).at(1).toString().endsWith(QStringLiteral(" dBm")),
             qPrintable(readings.at(0).at(1).toString()));
}

QTEST_GUILESS_MAIN(TestSerialLogicTransport)
#include "tst_seriallogic_transport.moc"
