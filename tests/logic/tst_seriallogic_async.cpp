// The zero and calibration results that arrive on their own, and a serial port that fails while
// open (the adapter pulled out), against the simulated instrument.

#include "simulatedlink.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <ctime>

// Runs a SerialLogic against a SimulatedLink and checks which signals come out when a zero or
// calibration result arrives late, split, mixed with other text or after the wait has ended, and
// when the device vanishes while the port is open. A test tells the simulator how to behave by
// control text, runs a command on the link, then compares what the recorders and spies caught.
// Slots ending in _data fill the table from which Qt Test runs the slot of the same name once per
// row. Each test builds its own SimulatedLink, so no connection state passes between them. Order
// matters inside a test: a recorder sees only what is emitted after it was attached.
class TestSerialLogicAsync : public QObject
{
    Q_OBJECT

private slots:
    void procedureResult_data();
    void procedureResult();
    void resultLine_data();
    void resultLine();
    void resultInTwoChunks_isJoined();
    void streamWhileAwaitingResult_isBoundedAndResultStillCounts();
    void failedSend_endsWaitForResult_data();
    void failedSend_endsWaitForResult();
    void otherCommand_endsWaitForResult();
    void earlierConnectionsResult_isNotTaken_data();
    void earlierConnectionsResult_isNotTaken();
    void unplug_closesPortOnceWithoutSpinning_data();
    void unplug_closesPortOnceWithoutSpinning();
    void unplugDuringExchange_endsExchangeAtOnce();
    void unplugWithOperationsQueued_endsEachOnce();
};

static const QStringList resultSignals{
    QStringLiteral("updateSetZeroSuccess()"), QStringLiteral("updateSetZeroFailed()"),
    QStringLiteral("updateCalibrationSuccess()"), QStringLiteral("updateCalibrationFailed()")};

// Held as a LinkCall so that a table row can carry the command as a value and one test body can
// serve both procedures.
static const LinkCall zero = [](SerialLogic &l) {
    l.setZero();
};
static const LinkCall calibration = [](SerialLogic &l) {
    l.calibrate();
};

// Quick procedures, so a result comes within a few event-loop turns.
static const QStringList quickProcedures{QStringLiteral("--zero-ms"), QStringLiteral("20"),
                                         QStringLiteral("--cal-ms"), QStringLiteral("20")};

// CPU time used by the whole process, not time passed: 2 s and 500000000 ns give 2.5. Only the
// difference of two readings is of use. An event loop asleep between events adds next to nothing
// to it, while a busy loop adds nearly one second per second.
static double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void TestSerialLogicAsync::procedureResult_data()
{
    // The values streamed into a row must follow the order of these columns, and QFETCH finds them
    // again by column name and type.
    QTest::addColumn<LinkCall>("call");
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<QString>("result");

    QTest::newRow("zero ok") << zero << QStringList{"zero ok"} << "updateSetZeroSuccess()";
    QTest::newRow("zero fail") << zero << QStringList{"zero fail"} << "updateSetZeroFailed()";
    QTest::newRow("calibration ok")
        << calibration << QStringList{"cal ok"} << "updateCalibrationSuccess()";
    QTest::newRow("calibration fail")
        << calibration << QStringList{"cal fail"} << "updateCalibrationFailed()";
    // Only a reply decides: the command sent back, progress lines and what stands before the
    // result are no answer.
    QTest::newRow("zero, echoed") << zero << QStringList{"echo on"} << "updateSetZeroSuccess()";
    QTest::newRow("calibration, echoed")
        << calibration << QStringList{"echo on", "cal fail"} << "updateCalibrationFailed()";
    QTest::newRow("zero with progress lines")
        << zero << QStringList{"progress zero 5 ZEROING", "zero fail"} << "updateSetZeroFailed()";
    // No outcome is instructed here, so the expected success rests on the simulator's default
    // result, as in the other rows that name neither ok nor fail.
    QTest::newRow("calibration with progress lines")
        << calibration << QStringList{"progress cal 5 CAL IN PROGRESS"}
        << "updateCalibrationSuccess()";
    QTest::newRow("zero after a warning")
        << zero << QStringList{"stray WARNING: TEMP HIGH"} << "updateSetZeroSuccess()";
    QTest::newRow("zero in lower case, echoed, with progress lines")
        << zero << QStringList{"case lower", "echo on", "progress zero 5 zeroing"}
        << "updateSetZeroSuccess()";
    QTest::newRow("calibration in upper case")
        << calibration << QStringList{"case upper"} << "updateCalibrationSuccess()";
    // The doubled backslashes keep the escapes as plain text within the instruction. A real NUL in
    // the literal would end the string there and lose the rest.
    QTest::newRow("zero, lines led by XON and NUL, then a prompt")
        << zero << QStringList{"lead \\x11\\0", "prompt 0 >\\x20", "progress zero 5 ZEROING"}
        << "updateSetZeroSuccess()";
}

void TestSerialLogicAsync::procedureResult()
{
    QFETCH(LinkCall, call);
    QFETCH(QStringList, instructions);
    QFETCH(QString, result);
    SimulatedLink t;
    QVERIFY(t.open(quickProcedures));
    QVERIFY(t.control(instructions));
    // Attached before the command, unlike in resultLine(), so that a result reported too early is
    // caught as well. The log signal is therefore filtered out in the comparisons.
    LinkSignals emitted(&t.link);

    QVERIFY(t.run(call));
    QVERIFY2(emitted.emittedExcept({QStringLiteral("displayLog(QString)")}).isEmpty(),
             "a result was reported before the instrument sent one");

    // Runs the event loop until the list matches or the macro's timeout passes. The whole list is
    // compared, so an extra signal of another kind beside the expected one fails the row.
    QTRY_COMPARE(emitted.emittedExcept({QStringLiteral("displayLog(QString)")}),
                 QStringList{result});
}

void TestSerialLogicAsync::resultLine_data()
{
    QTest::addColumn<LinkCall>("call");
    QTest::addColumn<QString>("line");
    // Each row's line is followed by a zero success line from the test body. A row that expects
    // updateSetZeroSuccess() for a line that is no result gets it from that second line, which
    // proves that the wait went on, even after a calibrate command.
    QTest::addColumn<QStringList>("results");

    // The texts are looked for in a fixed order, whichever procedure was started.
    QTest::newRow("calibration ok") << calibration << "RETURN:CAL:OK\\n"
                                    << QStringList{"updateCalibrationSuccess()"};
    QTest::newRow("zero result after calibrate") << calibration << "RETURN:CAL:ZERO:OK\\n"
                                                 << QStringList{"updateSetZeroSuccess()"};
    QTest::newRow("zero fail") << zero << "RETURN:CAL:ZERO:FAIL\\n"
                               << QStringList{"updateSetZeroFailed()"};
    // The known text is matched anywhere in the line, so the marks around it do no harm.
    QTest::newRow("text inside a longer line") << zero << "#RETURN:CAL:FAIL#\\n"
                                               << QStringList{"updateCalibrationFailed()"};
    // Both texts are in the line and the zero success stands first, yet the calibration failure is
    // reported: the order of the search decides, not the position in the line.
    QTest::newRow("first text in the order wins") << zero << "RETURN:CAL:ZERO:OK RETURN:CAL:FAIL\\n"
                                                  << QStringList{"updateCalibrationFailed()"};
    QTest::newRow("two lines together: only the first")
        << zero << "RETURN:CAL:ZERO:FAIL\\nRETURN:CAL:ZERO:OK\\n"
        << QStringList{"updateSetZeroFailed()"};
    // Unlike the lines further down that are passed over, this one ends the wait: it is reported
    // as unrecognised, and the zero success sent after it brings no signal.
    QTest::newRow("no known text") << zero << "RETURN:ERR\\n"
                                   << QStringList{"updateProcedureUnrecognised(QString)"};
    // "OK" alone acknowledges the command (an instrument that confirms it at once, or twice a
    // setting before it): the wait goes on for the result.
    QTest::newRow("an acknowledgement") << calibration << "OK\\n"
                                        << QStringList{"updateSetZeroSuccess()"};
    // The space and CR after the word and its lower case must not keep it from counting as an
    // acknowledgement.
    QTest::newRow("an acknowledgement, CR LF and lower case")
        << zero << "ok \\r\\n"
        << QStringList{"updateSetZeroSuccess()"};
    // Both lines come in one send. The first is passed over and the second, already received with
    // it, must still be taken as the result.
    QTest::newRow("acknowledgement and result together")
        << zero << "OK\\r\\nRETURN:CAL:ZERO:FAIL\\r\\n"
        << QStringList{"updateSetZeroFailed()"};
    QTest::newRow("result in lower case") << zero << "return:cal:zero:fail\\r\\n"
                                          << QStringList{"updateSetZeroFailed()"};
    // Lines the instrument sends of its own while it works: the wait goes on.
    QTest::newRow("a progress line") << zero << "ZEROING...\\r\\n"
                                     << QStringList{"updateSetZeroSuccess()"};
    QTest::newRow("a busy line") << calibration << "BUSY 3\\n"
                                 << QStringList{"updateSetZeroSuccess()"};
    QTest::newRow("a line of its own") << zero << "Please wait 25%\\n"
                                       << QStringList{"updateSetZeroSuccess()"};
    QTest::newRow("a warning") << zero << "WARNING: SENSOR WARM\\n"
                               << QStringList{"updateSetZeroSuccess()"};
    QTest::newRow("the command sent back") << zero << "CAL:ZERO\\n"
                                           << QStringList{"updateSetZeroSuccess()"};
    // A query's reply that came after its read gave up is passed over: the wait goes on.
    QTest::newRow("late reply of a query") << zero << "RETURN:GET -20.00dBm,-20.00 dBm\\n"
                                           << QStringList{"updateSetZeroSuccess()"};
}

void TestSerialLogicAsync::resultLine()
{
    QFETCH(LinkCall, call);
    QFETCH(QString, line);
    QFETCH(QStringList, results);
    SimulatedLink t;
    QVERIFY(t.open());
    // With both procedures silent, the lines sent below are the only possible source of a result.
    QVERIFY(t.control({QStringLiteral("zero silent"), QStringLiteral("cal silent")}));
    QVERIFY(t.run(call));
    LinkSignals emitted(&t.link);

    QVERIFY(t.sendUnasked(line));
    // Any line ends the wait, matched or not: a result line after it is not dispatched.
    QVERIFY(t.sendUnasked(QStringLiteral("RETURN:CAL:ZERO:OK\\n")));

    QCOMPARE(emitted.emittedExcept(), results);
}

void TestSerialLogicAsync::resultInTwoChunks_isJoined()
{
    SimulatedLink t;
    QVERIFY(t.open());
    QVERIFY(t.sim.control(QStringLiteral("zero silent")));
    QVERIFY(t.run(zero));
    LinkSignals emitted(&t.link);

    // No line end yet, so the text has to stay buffered. With the rest sent below, "RETURN:CAL:ZE"
    // and "RO:OK" make up the line RETURN:CAL:ZERO:OK.
    QVERIFY(t.sendUnasked(QStringLiteral("RETURN:CAL:ZE")));
    QVERIFY2(emitted.emittedExcept().isEmpty(), "half a line was dispatched");
    QVERIFY(t.sim.control(QStringLiteral("send RO:OK\\n")));

    QTRY_COMPARE(emitted.emittedExcept(), QStringList{"updateSetZeroSuccess()"});
}

void TestSerialLogicAsync::streamWhileAwaitingResult_isBoundedAndResultStillCounts()
{
    SimulatedLink t;
    QVERIFY(t.open());
    QVERIFY(t.sim.control(QStringLiteral("zero silent")));
    QVERIFY(t.run(zero));
    LinkSignals emitted(&t.link);

    // The text is dropped at the bound, at least once; the wait for the result goes on.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("receive buffer overflow")));
    // Three times the limit, so that the bound is crossed whatever its value. The expected warning
    // is registered beforehand because ignoreMessage() only covers messages that come after it,
    // and the test fails if none does.
    QVERIFY(t.sim.control(QStringLiteral("stream %1").arg(3 * SerialLogic::receiveBufferLimit)));
    // Lets the event loop take in the stream before the result is sent. Sent right behind it, the
    // result could be dropped along with the streamed text.
    QTest::qWait(200);
    QVERIFY(t.sim.control(QStringLiteral("send RETURN:CAL:ZERO:OK\\n")));

    QTRY_COMPARE(emitted.emittedExcept(), QStringList{"updateSetZeroSuccess()"});
}

void TestSerialLogicAsync::failedSend_endsWaitForResult_data()
{
    QTest::addColumn<LinkCall>("call");
    QTest::newRow("zero") << zero;
    QTest::newRow("calibration") << calibration;
}

void TestSerialLogicAsync::failedSend_endsWaitForResult()
{
    QFETCH(LinkCall, call);
    SimulatedLink t;
    // Starts the simulator only and leaves the link closed, so that the device exists for the
    // later openPort() while the first command has no port to go to.
    QVERIFY(t.sim.start());
    QSignalSpy errors(&t.link, SIGNAL(errors(QString)));

    QVERIFY(t.run(call)); // no port open: the send fails
    QCOMPARE(errors.count(), 1);

    // The instrument's next line, whatever it is, must not be taken for the result.
    QVERIFY(t.link.openPort(t.sim.devicePath(), 115200));
    // Attached after the port is opened, so that only signals caused by the unasked line are
    // recorded.
    LinkSignals emitted(&t.link);
    QVERIFY(t.sendUnasked(QStringLiteral("RETURN:CAL:ZERO:OK\\n")));
    QVERIFY2(emitted.emittedExcept().isEmpty(), "a result came of a command that was never sent");
}

void TestSerialLogicAsync::otherCommand_endsWaitForResult()
{
    SimulatedLink t;
    QVERIFY(t.open());
    QVERIFY(t.sim.control(QStringLiteral("zero silent")));
    QSignalSpy counts(&t.link, SIGNAL(updateAverageCount(int)));

    QVERIFY(t.run(zero));
    // The silent zero is still pending here, so the query has to end that wait and get its own
    // reply, the count of 16, through to its own signal.
    QVERIFY(t.run([](SerialLogic &l) { l.queryAverageCount(); }));
    QVERIFY2(counts.count() == 1 && counts.at(0).at(0).toInt() == 16,
             "the query's reply was swallowed by the wait for the zero result");

    LinkSignals emitted(&t.link);
    QVERIFY(t.sendUnasked(QStringLiteral("RETURN:CAL:ZERO:OK\\n")));
    QVERIFY2(emitted.emittedExcept().isEmpty(), "a zero result was still awaited after the query");
}

void TestSerialLogicAsync::earlierConnectionsResult_isNotTaken_data()
{
    QTest::addColumn<LinkCall>("leave");
    QTest::addColumn<int>("zeroMs");
    // True where the leave step does not open the port again, so the test must do so itself before
    // the second zeroing.
    QTest::addColumn<bool>("closing");

    // The port stays open for a second after the close is asked for; the result comes then.
    QTest::newRow("close asked for")
        << LinkCall([](SerialLogic &l) { l.closePort(); }) << 200 << true;
    QTest::newRow("closed and opened again") << LinkCall([](SerialLogic &l) {
        // The name is read while the port is still open, as it is needed to open the same device
        // again.
        const QString device = l.portName();
        l.closePort();
        l.delayClose();
        l.openPort(device, 115200);
    }) << 300 << false;
    // Opens the port again with no close asked for in between, so opening alone has to end the
    // earlier wait.
    QTest::newRow("opened again at once")
        << LinkCall([](SerialLogic &l) { l.openPort(l.portName(), 115200); }) << 300 << false;
}

void TestSerialLogicAsync::earlierConnectionsResult_isNotTaken()
{
    QFETCH(LinkCall, leave);
    QFETCH(int, zeroMs);
    QFETCH(bool, closing);
    SimulatedLink t;
    QVERIFY(t.open());
    QVERIFY(t.sim.control(QStringLiteral("zero ok %1").arg(zeroMs)));
    QVERIFY(t.run(zero));
    LinkSignals emitted(&t.link);
    // Watches the port object itself, because the link is expected to emit no result that could
    // show when the old one has arrived.
    QSignalSpy arrived(t.port(), &QSerialPort::readyRead);

    QVERIFY(t.run(leave));
    // The old result reached the port, the link's own slot seeing it first.
    QVERIFY(!arrived.isEmpty() || arrived.wait(zeroMs + 5000));
    QCOMPARE(emitted.emittedExcept({QStringLiteral("displayLog(QString)")}), QStringList{});

    // A new zeroing reports its own outcome only, not the old one still unread in the port.
    if (closing)
        QVERIFY(t.link.openPort(t.sim.devicePath(), 115200));
    // The old result was a success and the new one is a failure, so a success signal here could
    // only stem from the earlier connection.
    QVERIFY(t.sim.control(QStringLiteral("zero fail 50")));
    QVERIFY(t.run(zero));
    QTRY_COMPARE(emitted.emittedExcept({QStringLiteral("displayLog(QString)")}),
                 QStringList{"updateSetZeroFailed()"});
}

void TestSerialLogicAsync::unplug_closesPortOnceWithoutSpinning_data()
{
    QTest::addColumn<bool>("awaitingZero");
    QTest::newRow("idle") << false;
    QTest::newRow("awaiting a zero result") << true;
}

void TestSerialLogicAsync::unplug_closesPortOnceWithoutSpinning()
{
    QFETCH(bool, awaitingZero);
    SimulatedLink t;
    QVERIFY(t.open());
    if (awaitingZero) {
        QVERIFY(t.sim.control(QStringLiteral("zero silent")));
        QVERIFY(t.run(zero));
    }
    // Taken before the unplug, so that the check of the message does not depend on what the link
    // reports as its name once closed.
    const QString name = t.link.portName();
    LinkSignals emitted(&t.link);
    QSignalSpy errors(&t.link, SIGNAL(errors(QString)));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("serial port failed")));

    // Read before the device vanishes, so that the cost of handling the failure itself counts
    // towards the limit too.
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer sinceUnplug;
    sinceUnplug.start();
    QVERIFY(t.sim.control(QStringLiteral("vanish")));

    // Spin the event loop for a second, noting when the port went.
    qint64 closedAfterMs = -1;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Only the first sighting is kept. With a 5 ms timer the time noted may be a few
        // milliseconds late, which is little against the 500 ms allowed.
        if (closedAfterMs < 0 && !t.link.isOpen())
            closedAfterMs = sinceUnplug.elapsed();
    });
    watch.start();
    QEventLoop loop;
    // The loop runs the full second even when the port closes early, so that repeated errors or a
    // spinning notifier after the close still show in the counts.
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpuSeconds = processCpuSeconds() - cpuBefore;

    QVERIFY2(closedAfterMs >= 0 && closedAfterMs <= 500,
             qPrintable(QStringLiteral("port closed after %1 ms").arg(closedAfterMs)));
    QVERIFY2(
        cpuSeconds < 0.1,
        qPrintable(QStringLiteral("%1 s of CPU in the second after the unplug").arg(cpuSeconds)));
    QCOMPARE(errors.count(), 1);
    const QString message = errors.at(0).at(0).toString();
    QVERIFY2(!name.isEmpty() && message.contains(name),
             qPrintable("the message does not name port " + name + ": " + message));
    // With a zero pending, the unplug must not be turned into a zero result: apart from the error,
    // no recorded signal may appear.
    QCOMPARE(emitted.emittedExcept({QStringLiteral("errors(QString)")}), QStringList{});
}

void TestSerialLogicAsync::unplugDuringExchange_endsExchangeAtOnce()
{
    SimulatedLink t;
    // A read wait far longer than the bound below, so an exchange that waits it out shows.
    QVERIFY(t.open({}, 4000));
    // Half a reply, then nothing: the read waits for the rest when the adapter goes.
    QVERIFY(t.sim.control(QStringLiteral("reply RETURN:GET -1")));
    bool unplugged = false;
    // Pulls the device from inside the read wait, as soon as the first bytes arrive. The flag is
    // set before the control call, so a further readyRead cannot ask for it twice.
    QObject::connect(t.port(), &QSerialPort::readyRead, [&] {
        if (!unplugged) {
            unplugged = true;
            t.sim.control(QStringLiteral("vanish"));
        }
    });
    QSignalSpy errors(&t.link, SIGNAL(errors(QString)));
    QSignalSpy readings(&t.link, SIGNAL(updatePower(double, QString)));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("serial port failed")));

    QElapsedTimer exchange;
    exchange.start();
    QVERIFY(t.run([](SerialLogic &l) { l.readMesureData(); }));
    const qint64 exchangeMs = exchange.elapsed();

    // Without this check a read that failed early for some other reason would pass the time limit
    // below.
    QVERIFY2(unplugged, "the half reply never arrived");
    QVERIFY2(
        exchangeMs < 2000,
        qPrintable(
            QStringLiteral("the exchange went on for %1 ms after the unplug").arg(exchangeMs)));
    QVERIFY(!t.link.isOpen());
    QCOMPARE(errors.count(), 1);
    QCOMPARE(readings.count(), 1);
    // The broken exchange still yields one reading, 100.0 with an empty unit, and not the -1 from
    // the half reply.
    QCOMPARE(readings.at(0), (QVariantList{100.0, QString()}));
}

void TestSerialLogicAsync::unplugWithOperationsQueued_endsEachOnce()
{
    SimulatedLink t;
    QVERIFY(t.open({}, 4000));
    // Keeps the first request unanswered, so that it is still in flight and the other two are
    // still queued when the device goes.
    QVERIFY(t.sim.control(QStringLiteral("hold on")));
    QList<LinkResult::Outcome> outcomes;
    // One callback serves all three operations, so the list shows both how often they ended and
    // with what outcome.
    const LinkDone note = [&](const LinkResult &result) {
        outcomes << result.outcome;
    };
    t.link.readMesureData(note);
    t.link.queryOffset(note);
    t.link.setZero(note);
    QVERIFY(t.sim.waitForReceived("GET?\n")); // in flight, the others queued behind it
    QSignalSpy idle(&t.link, SIGNAL(idle()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("serial port failed")));

    QVERIFY(t.sim.control(QStringLiteral("vanish")));

    // Waits for the number first, then compares the values. An operation that ended twice would
    // make the list too long, and one never ended would leave it short.
    QTRY_COMPARE(outcomes.size(), 3);
    QCOMPARE(outcomes,
             (QList<LinkResult::Outcome>{LinkResult::LinkLost, LinkResult::LinkLost,
                                         LinkResult::LinkLost}));
    // Whoever waits for the link to fall idle hears it.
    QVERIFY(!t.link.isBusy());
    // One signal for the whole queue, not one for each operation that ended.
    QCOMPARE(idle.count(), 1);
}

// Runs on a QCoreApplication, which gives the event loop that serial ports and timers need without
// a display. The moc output is included below because the Q_OBJECT class is declared in a source
// file.
QTEST_GUILESS_MAIN(TestSerialLogicAsync)
#include "tst_seriallogic_async.moc"
