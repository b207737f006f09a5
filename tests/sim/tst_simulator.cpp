// The simulated meter as a client sees it: through QSerialPort on its pseudo-terminal.

#include "sentreplies.h"
#include "simulatedinstrument.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <memory>

namespace {

// The longest that the line, byte and mark helpers wait. It has to stay above the longest silence
// a test provokes before such a read, for example the 1600 ms of a slow reading over 32 samples.
constexpr int replyTimeoutMs = 3000;

struct Statistics
{
    double mean = 0.0;
    // The sample standard deviation, divided by n - 1.
    double deviation = 0.0;
};

// A byte string with the NUL bytes it holds.
template<int size> QByteArray bytes(const char (&text)[size])
{
    // The array's size counts the terminating NUL, which is dropped. Constructing from a plain
    // pointer would instead stop at the first NUL: "\0\x11ok\r\n" would come out empty, not as 6
    // bytes.
    return QByteArray(text, size - 1);
}

// Needs at least two values, because the deviation divides by n - 1. For -20.1 and -19.9 the mean
// is -20.0, the squares add up to 0.02 and the deviation is about 0.14. One NaN among the values
// makes both results NaN.
Statistics statistics(const QVector<double> &values)
{
    Statistics result;
    for (double value : values)
        result.mean += value;
    result.mean /= values.size();
    for (double value : values)
        result.deviation += (value - result.mean) * (value - result.mean);
    result.deviation = std::sqrt(result.deviation / (values.size() - 1));
    return result;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every one
// starts with a new simulator at its defaults. Tests steer the simulator through m_sim->control()
// and talk to it through m_port. The read helpers share m_pending, so bytes one of them took from
// the port but did not return are seen by the next.
class TestSimulator : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy can record an argument only if its type is known to the meta-type system;
    // vanishHangsUpTheOpenPort() spies on a signal that carries this one.
    void initTestCase() { qRegisterMetaType<QSerialPort::SerialPortError>(); }
    void init();
    void cleanup();

    void answersEachRequest_data();
    void answersEachRequest();
    void holdsSettingsAndReadsThemBack_data();
    void holdsSettingsAndReadsThemBack();
    void servesAgainAfterTheClientClosed();

    void levelFallsWithFrequency();
    void averagingNarrowsTheNoise();
    void offsetIsAddedToTheReading();
    void relativeModeMeasuresAgainstTheCapturedLevel();
    void wattDisplayHasSiPrefix_data();
    void wattDisplayHasSiPrefix();

    void zeroAndCalibrationAnswerLater_data();
    void zeroAndCalibrationAnswerLater();
    void procedureDurationForTheNextOnly();

    void muteSilencesReplies();
    void muteAfterAnswersTheFirstRequestsOnly();
    void delayHoldsBackRepliesInOrder();
    void lateHoldsBackTheNextReplyOnly();
    void holdKeepsRepliesUntilReleased();
    void heldRepliesGoOutAsMade_data();
    void heldRepliesGoOutAsMade();
    void heldReplyCountsItsDelayFromRelease();
    void replyReplacesTheNextAnswers_data();
    void replyReplacesTheNextAnswers();
    void splitCutsTheNextReply_data();
    void splitCutsTheNextReply();
    void splitInsideTheMicroSign();
    void doubleAddsASecondLineToTheSameWrite();
    void dialectWritesTheMetersOwnLines_data();
    void dialectWritesTheMetersOwnLines();
    void twiceConfirmsAgainAndAcknowledgesProcedures();
    void restartRestoresDefaultsAfterASilence();
    void echoSendsEachLineBackBeforeItsReply_data();
    void echoSendsEachLineBackBeforeItsReply();
    void strayLineGoesJustBeforeTheNextReply_data();
    void strayLineGoesJustBeforeTheNextReply();
    void procedureReportsProgressUntilItsResult_data();
    void procedureReportsProgressUntilItsResult();
    void promptFollowsEachReplyInAWriteOfItsOwn();
    void rangeAnswersReadingsBeyondTheSensor_data();
    void rangeAnswersReadingsBeyondTheSensor();
    void slowReadingTakesItsAveragingTime_data();
    void slowReadingTakesItsAveragingTime();
    void openingThePortRestartsAndGreets_data();
    void openingThePortRestartsAndGreets();
    void habitsKeepTheRecordsExact();
    void unconfirmedRefusesSettings();
    void sendAndStreamGoOutUnasked();
    void trickleSendsPiecesApartUntilDoneOrOff();
    void deafLeavesRequestsUnread();
    void sentFileHoldsWhatTheLineTook();
    void statesFileTellsWhatTheMeterHeldForEachReply();
    void vanishHangsUpTheOpenPort();
    void refusesMalformedInstructions_data();
    void refusesMalformedInstructions();

    void endsWhenAsked_data();
    void endsWhenAsked();

private:
    // Sends a request and returns the reply line, newline included (empty after a time-out).
    // A fresh simulator, and the client port opened on it.
    void startSimulator(const QStringList &extraArguments);
    QByteArray ask(const QByteArray &request);
    QByteArray readLine();
    // Everything that arrives within the time.
    QByteArray readFor(int ms);
    QByteArray readBytes(int count);
    // What the meter wrote before a mark it is told to send now (unasked bytes are never held
    // and go out after everything already written): empty proves nothing else went out.
    QByteArray sentBeforeMark();
    double reading();
    QVector<double> readings(int count);
    void set(const QByteArray &setting);

    // Declared before the port so that it is destroyed after it: members go in reverse order, and
    // the client closes before its device disappears.
    std::unique_ptr<SimulatedInstrument> m_sim;
    std::unique_ptr<QSerialPort> m_port;
    // Bytes taken from the port and not yet returned by a helper. Tests that call
    // m_port->readAll() themselves bypass it, so they do so only where the preceding reads have
    // left it empty.
    QByteArray m_pending;
};

void TestSimulator::init()
{
    startSimulator({});
}

// Also called by tests that need further options, where it replaces the simulator init() made. A
// failed check in here returns from this function only, so such tests look at currentTestFailed()
// before they go on.
void TestSimulator::startSimulator(const QStringList &extraArguments)
{
    // The client lets go of the old device before the simulator behind it is replaced.
    m_port.reset();
    m_sim = std::make_unique<SimulatedInstrument>();
    // Short procedure times keep the tests quick. Several tests are timed against them: a window
    // of 150 ms must lie inside both, and one of 450 ms must lie beyond the zeroing time.
    QVERIFY2(m_sim->start(QStringList{"--zero-ms", "300", "--cal-ms", "400"} + extraArguments),
             "the simulator did not start or named no device");
    // The device path exists only once the simulator has started and named it.
    m_port = std::make_unique<QSerialPort>(m_sim->devicePath());
    QVERIFY2(m_port->open(QIODevice::ReadWrite), qPrintable(m_port->errorString()));
    m_port->setBaudRate(QSerialPort::Baud115200);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    // Leftovers of an earlier simulator must not be taken for replies of this one.
    m_pending.clear();
}

// Runs after a failed test too, so no simulator outlives the test it was started for. The port
// closes first here as well.
void TestSimulator::cleanup()
{
    m_port.reset();
    m_sim.reset();
}

// The request must bring its own newline. What comes back is the next unread line, which is not
// necessarily the answer to this request: anything still pending is returned first, and some tests
// count on that.
QByteArray TestSimulator::ask(const QByteArray &request)
{
    m_port->write(request);
    m_port->waitForBytesWritten(replyTimeoutMs);
    return readLine();
}

// Returns one line and keeps what follows it. With "OK\nRETURN:R" pending, it returns "OK\n" and
// leaves "RETURN:R" for the next read.
QByteArray TestSimulator::readLine()
{
    const QDeadlineTimer deadline(replyTimeoutMs);
    while (!m_pending.contains('\n') && !deadline.hasExpired()) {
        // waitForReadyRead() waits for new data, so it is called only when the port holds nothing.
        // Otherwise bytes that are already there could sit unread until the time-out.
        if (m_port->bytesAvailable() == 0)
            m_port->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        m_pending += m_port->readAll();
    }
    const int end = m_pending.indexOf('\n');
    // A part of a line stays in m_pending, where the next helper finds it.
    if (end < 0)
        return QByteArray();
    const QByteArray line = m_pending.left(end + 1);
    m_pending.remove(0, end + 1);
    return line;
}

// Keeps listening until the time is up, even after data came. An empty result therefore shows
// silence for this window only, and the windows in the tests are chosen against the delay being
// tested.
QByteArray TestSimulator::readFor(int ms)
{
    QByteArray bytes = m_pending;
    m_pending.clear();
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        // No look at bytesAvailable() is needed here: the whole window is waited out anyway, and
        // readAll() picks up earlier bytes after the wait.
        m_port->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        bytes += m_port->readAll();
    }
    return bytes;
}

// For output that does not end in a newline, or that must be cut at an exact byte. It returns
// fewer bytes after a time-out, and a count of 0 returns empty at once, which rows with nothing to
// follow rely on.
QByteArray TestSimulator::readBytes(int count)
{
    const QDeadlineTimer deadline(replyTimeoutMs);
    while (m_pending.size() < count && !deadline.hasExpired()) {
        if (m_port->bytesAvailable() == 0)
            m_port->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        // Takes no more than is missing, so the rest stays in the port's own buffer and can still
        // be read directly.
        m_pending += m_port->read(count - m_pending.size());
    }
    const QByteArray bytes = m_pending.left(count);
    m_pending.remove(0, count);
    return bytes;
}

// Proves silence without waiting out a window: whatever the meter had already written must arrive
// ahead of the mark. On failure it returns a text that is not empty, so a comparison with an empty
// array fails and shows the reason.
QByteArray TestSimulator::sentBeforeMark()
{
    static const QByteArray mark = "mark\n";
    // The raw string sends a backslash and an n, which the simulator turns into the newline that
    // the mark ends with.
    if (!m_sim->control(R"(send mark\n)"))
        return "(no ack for the mark)";
    const QDeadlineTimer deadline(replyTimeoutMs);
    while (!m_pending.contains(mark) && !deadline.hasExpired()) {
        if (m_port->bytesAvailable() == 0)
            m_port->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        m_pending += m_port->readAll();
    }
    const int at = m_pending.indexOf(mark);
    if (at < 0)
        return m_pending + "(and no mark)";
    const QByteArray before = m_pending.left(at);
    // Bytes behind the mark are kept. From "OK\nmark\nREL" the caller gets "OK\n", and "REL" stays
    // pending.
    m_pending.remove(0, at + mark.size());
    return before;
}

// Returns the dBm field of one reading. A malformed reply gives NaN, for which every ordering
// comparison is false, so the range checks of the calling tests fail instead of passing on a
// made-up number.
double TestSimulator::reading()
{
    static const QRegularExpression form(R"(^RETURN:GET (-?\d+\.\d\d)dBm,[^,\n]+\n$)");
    const QByteArray reply = ask("GET?\n");
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(reply));
    if (!match.hasMatch()) {
        qWarning("malformed reading: \"%s\"", reply.constData());
        return qQNaN();
    }
    return match.captured(1).toDouble();
}

QVector<double> TestSimulator::readings(int count)
{
    QVector<double> values;
    for (int i = 0; i < count; ++i)
        values << reading();
    return values;
}

// Takes the setting without its newline. A failed check marks the test as failed but returns only
// from here, so the caller still runs on to its next line.
void TestSimulator::set(const QByteArray &setting)
{
    const QByteArray reply = ask(setting + '\n');
    QVERIFY2(reply == "OK\n",
             qPrintable(QString("%1 was answered \"%2\"").arg(QString(setting), QString(reply))));
}

void TestSimulator::answersEachRequest_data()
{
    // The reply column is a regular expression without the newline; the test adds that and anchors
    // the pattern at both ends.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("reply");

    QTest::newRow("identity") << QByteArray("*IDN?\n")
                              << R"(RETURN:IDN OMX731 RF Power Meter,SIM-\d+,FW [^\n]+)";
    QTest::newRow("carriage return ignored")
        << QByteArray("*IDN?\r\n") << R"(RETURN:IDN OMX731 .+)";
    QTest::newRow("frequency") << QByteArray("FREQ?\n") << "RETURN:FREQ 50MHz";
    QTest::newRow("offset") << QByteArray("OFFS?\n") << R"(RETURN:OFFS 0\.00dB)";
    QTest::newRow("power unit") << QByteArray("UNIT:POW?\n") << "RETURN:UNIT:POW dBm";
    QTest::newRow("relative") << QByteArray("REL?\n") << "RETURN:REL OFF";
    QTest::newRow("averaging") << QByteArray("AVER:COUN?\n") << "RETURN:AVER:COUN 16";
    // The back reference demands the same number in both fields, as in "-20.13dBm,-20.13 dBm".
    QTest::newRow("reading") << QByteArray("GET?\n") << R"(RETURN:GET (-\d+\.\d\d)dBm,\1 dBm)";

    const QString error = "RETURN:ERR";
    QTest::newRow("unknown query") << QByteArray("VOLT?\n") << error;
    QTest::newRow("unknown setting") << QByteArray("VOLT 5\n") << error;
    QTest::newRow("query with argument") << QByteArray("FREQ? 5\n") << error;
    QTest::newRow("setting without argument") << QByteArray("OFFS\n") << error;
    QTest::newRow("frequency unit") << QByteArray("FREQ 50XHz\n") << error;
    // The limits are probed just outside the accepted range: 40.01 GHz here, then 500 Hz, 100.01
    // dB, and 0 and 1025 samples. The accepted ends are rows of holdsSettingsAndReadsThemBack().
    QTest::newRow("frequency above 40 GHz") << QByteArray("FREQ 40.01GHz\n") << error;
    QTest::newRow("frequency below 1 kHz") << QByteArray("FREQ 0.5KHz\n") << error;
    QTest::newRow("older form rounded to 0") << QByteArray("FREQ 0.00\n") << error;
    QTest::newRow("offset above 100 dB") << QByteArray("OFFS 100.01\n") << error;
    QTest::newRow("offset with exponent") << QByteArray("OFFS 1e1\n") << error;
    QTest::newRow("offset not a number") << QByteArray("OFFS nan\n") << error;
    QTest::newRow("averaging 0") << QByteArray("AVER:COUN 0\n") << error;
    QTest::newRow("averaging 1025") << QByteArray("AVER:COUN 1025\n") << error;
    QTest::newRow("averaging fraction") << QByteArray("AVER:COUN 16.5\n") << error;
    QTest::newRow("power unit V") << QByteArray("UNIT:POW V\n") << error;
    QTest::newRow("relative maybe") << QByteArray("REL MAYBE\n") << error;
}

void TestSimulator::answersEachRequest()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, reply);

    const QByteArray answer = ask(request);
    // Anchoring matters for the error rows: "RETURN:ERR" must be the whole line and not just the
    // start of a longer one.
    const QRegularExpression form(QRegularExpression::anchoredPattern(reply + "\n"));
    QVERIFY2(form.match(QString::fromLatin1(answer)).hasMatch(),
             qPrintable(QString("\"%1\" does not match %2").arg(QString(answer), reply)));
    // The record is written before the reply goes out, so it is complete by now.
    QCOMPARE(m_sim->received(), request);
}

void TestSimulator::holdsSettingsAndReadsThemBack_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QByteArray>("confirmation");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("value");

    const QByteArray ok = "OK\n";
    const QByteArray error = "RETURN:ERR\n";
    QTest::newRow("GHz") << QByteArray("FREQ 2.4GHz") << ok << QByteArray("FREQ?")
                         << QByteArray("RETURN:FREQ 2.4GHz");
    QTest::newRow("MHz") << QByteArray("FREQ 500MHz") << ok << QByteArray("FREQ?")
                         << QByteArray("RETURN:FREQ 500MHz");
    QTest::newRow("KHz") << QByteArray("FREQ 1KHz") << ok << QByteArray("FREQ?")
                         << QByteArray("RETURN:FREQ 1KHz");
    // The unit comes back as it was sent: 40000MHz is not rewritten as 40GHz.
    QTest::newRow("40 GHz in MHz") << QByteArray("FREQ 40000MHz") << ok << QByteArray("FREQ?")
                                   << QByteArray("RETURN:FREQ 40000MHz");
    // A frequency without a unit counts in GHz, and its trailing zero is gone when it is read
    // back.
    QTest::newRow("older form in GHz")
        << QByteArray("FREQ 2.40") << ok << QByteArray("FREQ?") << QByteArray("RETURN:FREQ 2.4GHz");
    // After a refusal the query must still give the default, which shows that the value was
    // checked before it was stored.
    QTest::newRow("refused frequency kept")
        << QByteArray("FREQ 41GHz") << error << QByteArray("FREQ?")
        << QByteArray("RETURN:FREQ 50MHz");
    QTest::newRow("offset") << QByteArray("OFFS -1.50") << ok << QByteArray("OFFS?")
                            << QByteArray("RETURN:OFFS -1.50dB");
    QTest::newRow("offset limit") << QByteArray("OFFS 100") << ok << QByteArray("OFFS?")
                                  << QByteArray("RETURN:OFFS 100.00dB");
    QTest::newRow("refused offset kept") << QByteArray("OFFS -100.50") << error
                                         << QByteArray("OFFS?") << QByteArray("RETURN:OFFS 0.00dB");
    QTest::newRow("watts") << QByteArray("UNIT:POW W") << ok << QByteArray("UNIT:POW?")
                           << QByteArray("RETURN:UNIT:POW W");
    QTest::newRow("relative on") << QByteArray("REL ON") << ok << QByteArray("REL?")
                                 << QByteArray("RETURN:REL ON");
    QTest::newRow("averaging") << QByteArray("AVER:COUN 1024") << ok << QByteArray("AVER:COUN?")
                               << QByteArray("RETURN:AVER:COUN 1024");
}

// The confirmation alone would not show that the value was kept, so the second exchange reads it
// back. For refused settings the same query shows the untouched default.
void TestSimulator::holdsSettingsAndReadsThemBack()
{
    QFETCH(QByteArray, setting);
    QFETCH(QByteArray, confirmation);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, value);

    QCOMPARE(ask(setting + '\n'), confirmation);
    QCOMPARE(ask(query + '\n'), value + '\n');
}

void TestSimulator::servesAgainAfterTheClientClosed()
{
    set("OFFS 3.00");
    m_port->close();
    // Gives the simulator time to notice that the other end of the pseudo-terminal was closed;
    // without the pause the reopening could hide an exit that was still on its way.
    QTest::qWait(100);
    QVERIFY2(m_sim->isRunning(), "the simulator ended when its client closed the port");
    QVERIFY2(m_port->open(QIODevice::ReadWrite), qPrintable(m_port->errorString()));
    // The offset set before the close is still there, so the same process went on with its state.
    QCOMPARE(ask("OFFS?\n"), QByteArray("RETURN:OFFS 3.00dB\n"));
}

void TestSimulator::levelFallsWithFrequency()
{
    set("AVER:COUN 1024");
    // With the highest averaging the noise is small against the steps between the frequencies, so
    // the mean of five readings is enough to order them.
    QVector<double> levels;
    for (const QByteArray frequency : {"1MHz", "1GHz", "10GHz", "40GHz"}) {
        set("FREQ " + frequency);
        levels << statistics(readings(5)).mean;
    }
    QVERIFY2(levels.first() > -21.0 && levels.first() < -19.0,
             qPrintable(QString("level at 1 MHz is %1 dBm, not about -20").arg(levels.first())));
    for (int i = 1; i < levels.size(); ++i) {
        // Each level must lie strictly below the one before it, which works only because the
        // frequencies are listed in rising order.
        QVERIFY2(levels[i] < levels[i - 1],
                 qPrintable(QString("level does not fall with frequency: %1 then %2")
                                .arg(levels[i - 1])
                                .arg(levels[i])));
    }
    const double drop = levels.first() - levels.last();
    QVERIFY2(drop > 2.0 && drop < 8.0,
             qPrintable(QString("level at 40 GHz is %1 dB below the low end").arg(drop)));
}

// Averaging n independent samples narrows noise by the square root of n, which is 32 for 1024.
// Only a factor of 8 is demanded, which leaves room for the scatter of an estimate from 40
// readings and for the rounding to 0.01 dB. A single-sample deviation of 0.4 dB thus needs an
// averaged one below 0.05 dB.
void TestSimulator::averagingNarrowsTheNoise()
{
    set("AVER:COUN 1");
    const Statistics single = statistics(readings(40));
    set("AVER:COUN 1024");
    const Statistics averaged = statistics(readings(40));

    QVERIFY2(single.deviation > 0.1 && single.deviation < 1.0,
             qPrintable(QString("single-sample noise %1 dB is implausible").arg(single.deviation)));
    // Without this check a constant level would pass the comparison below, since any noise is more
    // than 8 times zero.
    QVERIFY2(averaged.deviation > 0.0, "averaged readings carry no noise at all");
    QVERIFY2(single.deviation > 8 * averaged.deviation,
             qPrintable(QString("averaging 1024 samples narrows the noise only from %1 to %2 dB")
                            .arg(single.deviation)
                            .arg(averaged.deviation)));
    QVERIFY2(std::fabs(single.mean - averaged.mean) < 0.3, "averaging moves the level");
}

void TestSimulator::offsetIsAddedToTheReading()
{
    set("AVER:COUN 256");
    const double plain = statistics(readings(10)).mean;
    set("OFFS 12.50");
    const double raised = statistics(readings(10)).mean;
    // Compares two means, so the level itself does not matter: from -20.05 dBm the reading has to
    // rise to about -7.55 dBm.
    QVERIFY2(std::fabs(raised - plain - 12.5) < 0.1,
             qPrintable(QString("offset 12.50 dB moves the reading by %1 dB").arg(raised - plain)));
}

void TestSimulator::relativeModeMeasuresAgainstTheCapturedLevel()
{
    set("AVER:COUN 256");
    // The power before the switch stands in for the reference, which the meter does not report.
    // Both carry a little noise, hence the tolerances below.
    const double before = statistics(readings(10)).mean;
    set("REL ON");
    // The first field stays the power in dBm; the relative value is the display text.
    static const QRegularExpression form(R"(^RETURN:GET (-?\d+\.\d\d)dBm,([+-]\d+\.\d\d) dB\n$)");
    // QVERIFY cannot be used in a lambda that returns a value, since it expands to a plain return.
    // The match is handed back instead, and each caller checks hasMatch().
    const auto relativeReading = [&] {
        const QByteArray reply = ask("GET?\n");
        const QRegularExpressionMatch match = form.match(QString::fromLatin1(reply));
        if (!match.hasMatch())
            qWarning("malformed relative reading: \"%s\"", reply.constData());
        return match;
    };
    const QRegularExpressionMatch match = relativeReading();
    QVERIFY(match.hasMatch());
    QVERIFY2(std::fabs(match.captured(1).toDouble() - before) < 0.2,
             "the first field is no longer the power in dBm");
    QVERIFY2(std::fabs(match.captured(2).toDouble()) < 0.2, "relative reading far from 0 dB");

    // The reference stays the level captured at switch-on while the level itself changes.
    set("FREQ 40GHz");
    double relative = 0.0;
    double power = 0.0;
    for (int i = 0; i < 5; ++i) {
        const QRegularExpressionMatch at40 = relativeReading();
        QVERIFY(at40.hasMatch());
        // Adding a fifth of each of the five readings gives their mean.
        power += at40.captured(1).toDouble() / 5;
        relative += at40.captured(2).toDouble() / 5;
    }
    QVERIFY2(relative < -2.0,
             qPrintable(QString("relative reading at 40 GHz is %1").arg(relative)));
    // Ties the two fields together: with -20.0 dBm before and -25.1 dBm now, the display must say
    // about -5.1 dB. A reference captured anew at the frequency change would show about 0 dB.
    QVERIFY2(std::fabs(power - before - relative) < 0.1,
             qPrintable(
                 QString("%1 dBm is not %2 dB from %3 dBm").arg(power).arg(relative).arg(before)));
    set("REL OFF");
    const double absolute = statistics(readings(5)).mean;
    // The frequency is still 40 GHz, so the limits are the -20 dBm of the low end less the drop of
    // 2 to 8 dB that levelFallsWithFrequency() allows.
    QVERIFY2(absolute < -22.0 && absolute > -28.0,
             qPrintable(QString("absolute reading after relative mode is %1").arg(absolute)));
}

void TestSimulator::wattDisplayHasSiPrefix_data()
{
    QTest::addColumn<QByteArray>("offset");
    QTest::addColumn<QString>("prefix");

    // The source gives about -20 dBm (10 uW) at 50 MHz.
    QTest::newRow("uW") << QByteArray("0") << "u";
    // Each offset moves the level well inside the range of one prefix: 5 dBm is about 3.2 mW, 40
    // dBm is 10 W, -50 dBm is 10 nW and -65 dBm is about 316 pW.
    QTest::newRow("mW") << QByteArray("25") << "m";
    QTest::newRow("W") << QByteArray("60") << "";
    QTest::newRow("nW") << QByteArray("-30") << "n";
    QTest::newRow("pW") << QByteArray("-45") << "p";
}

void TestSimulator::wattDisplayHasSiPrefix()
{
    QFETCH(QByteArray, offset);
    QFETCH(QString, prefix);

    set("UNIT:POW W");
    set("OFFS " + offset);
    // The second field is captured as mantissa and prefix. The prefix may be empty, which stands
    // for plain watts and has its own entry in the scale table.
    static const QRegularExpression form(
        R"(^RETURN:GET (-?\d+\.\d\d)dBm,(\d+(?:\.\d+)?) ([pnum]?)W\n$)");
    static const QHash<QString, double> scale{
        {"p", 1e-12}, {"n", 1e-9}, {"u", 1e-6}, {"m", 1e-3}, {"", 1.0}};
    for (int i = 0; i < 5; ++i) {
        const QByteArray reply = ask("GET?\n");
        const QRegularExpressionMatch match = form.match(QString::fromLatin1(reply));
        QVERIFY2(match.hasMatch(), qPrintable("watt reading \"" + reply + "\""));
        QCOMPARE(match.captured(3), prefix);
        const QString mantissa = match.captured(2);
        // A decimal point is not a digit, so it is taken off the length: "9.98" counts 4 - 1 = 3,
        // and "316" counts 3.
        QCOMPARE(mantissa.size() - (mantissa.contains('.') ? 1 : 0), 3); // significant digits
        const double watts = mantissa.toDouble() * scale.value(prefix);
        const double dbm = 10.0 * std::log10(watts / 1e-3);
        // The tolerance covers the rounding of both fields. Three digits are off by at most 0.005
        // in 1.00, which is about 0.022 dB, and the dBm field adds up to 0.005 dB, so the sum
        // stays below 0.03.
        QVERIFY2(std::fabs(dbm - match.captured(1).toDouble()) < 0.03,
                 qPrintable("display does not show the dBm value: \"" + reply + "\""));
    }
}

void TestSimulator::zeroAndCalibrationAnswerLater_data()
{
    // An empty instruction leaves the simulator as it is, and an empty result means that no answer
    // may come at all.
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("instruction");
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("zero by default")
        << QByteArray("CAL:ZERO\n") << "" << QByteArray("RETURN:CAL:ZERO:OK\n");
    QTest::newRow("zero fails") << QByteArray("CAL:ZERO\n") << "zero fail"
                                << QByteArray("RETURN:CAL:ZERO:FAIL\n");
    QTest::newRow("zero silent") << QByteArray("CAL:ZERO\n") << "zero silent" << QByteArray();
    QTest::newRow("cal by default") << QByteArray("CAL\n") << "" << QByteArray("RETURN:CAL:OK\n");
    QTest::newRow("cal fails") << QByteArray("CAL\n") << "cal fail"
                               << QByteArray("RETURN:CAL:FAIL\n");
    QTest::newRow("cal silent") << QByteArray("CAL\n") << "cal silent" << QByteArray();
}

void TestSimulator::zeroAndCalibrationAnswerLater()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, instruction);
    QFETCH(QByteArray, result);

    if (!instruction.isEmpty())
        QVERIFY(m_sim->control(instruction));
    m_port->write(command);
    // Zeroing takes 300 ms and calibration 400 ms here: nothing may come at once.
    QCOMPARE(readFor(150), QByteArray());
    if (result.isEmpty())
        QCOMPARE(readFor(1000), QByteArray());
    else
        QCOMPARE(readLine(), result);

    // The outcome was for that one procedure; the next succeeds again.
    const QByteArray success = command == "CAL\n" ? "RETURN:CAL:OK\n" : "RETURN:CAL:ZERO:OK\n";
    // For the silent rows this also shows that the procedure came to an end, since the meter takes
    // the command again.
    QCOMPARE(ask(command), success);
}

void TestSimulator::procedureDurationForTheNextOnly()
{
    // The number after the outcome replaces the 300 ms given at the start.
    QVERIFY(m_sim->control("zero fail 700"));
    m_port->write("CAL:ZERO\n");
    // Past the usual 300 ms, and still nothing.
    QCOMPARE(readFor(450), QByteArray());
    QCOMPARE(readLine(), QByteArray("RETURN:CAL:ZERO:FAIL\n"));

    m_port->write("CAL:ZERO\n");
    QCOMPARE(readFor(150), QByteArray());
    QCOMPARE(readLine(), QByteArray("RETURN:CAL:ZERO:OK\n"));
}

void TestSimulator::muteSilencesReplies()
{
    QVERIFY(m_sim->control("mute on"));
    m_port->write("*IDN?\n");
    // Silence means something only once the request has arrived; otherwise the window below might
    // end before the simulator had read it.
    QVERIFY2(m_sim->waitForReceived("*IDN?\n"), "the muted request did not arrive");
    QCOMPARE(readFor(300), QByteArray());

    QVERIFY(m_sim->control("mute off"));
    // Only the new request is answered: the muted one left nothing behind.
    QCOMPARE(ask("FREQ?\n"), QByteArray("RETURN:FREQ 50MHz\n"));
    QCOMPARE(readFor(100), QByteArray());
}

void TestSimulator::muteAfterAnswersTheFirstRequestsOnly()
{
    // An instrument that tells who it is and then falls silent.
    QVERIFY(m_sim->control("mute after 1"));
    QVERIFY(ask("*IDN?\n").startsWith("RETURN:IDN "));
    m_port->write("FREQ?\nAVER:COUN?\n");
    // The record runs from the start of the simulator, so the expected text includes the first
    // request, which was answered.
    QVERIFY(m_sim->waitForReceived("*IDN?\nFREQ?\nAVER:COUN?\n"));
    QCOMPARE(readFor(300), QByteArray());
    QVERIFY(m_sim->control("mute off"));
    QCOMPARE(ask("AVER:COUN?\n"), QByteArray("RETURN:AVER:COUN 16\n"));
}

void TestSimulator::delayHoldsBackRepliesInOrder()
{
    QVERIFY(m_sim->control("delay 400"));
    // Sent in one write, so all three replies are under way together. The last one shows that the
    // setting between the two queries was carried out in its turn.
    m_port->write("FREQ?\nOFFS 2\nOFFS?\n");
    // Half the delay: the first reply must not be out yet.
    QCOMPARE(readFor(200), QByteArray());
    QCOMPARE(readLine(), QByteArray("RETURN:FREQ 50MHz\n"));
    QCOMPARE(readLine(), QByteArray("OK\n"));
    QCOMPARE(readLine(), QByteArray("RETURN:OFFS 2.00dB\n"));
}

void TestSimulator::lateHoldsBackTheNextReplyOnly()
{
    QVERIFY(m_sim->control("late 400"));
    m_port->write("OFFS?\n");
    QCOMPARE(readFor(200), QByteArray());
    // A request sent meanwhile is answered after it, not before.
    m_port->write("FREQ?\n");
    QCOMPARE(readLine(), QByteArray("RETURN:OFFS 0.00dB\n"));
    QCOMPARE(readLine(), QByteArray("RETURN:FREQ 50MHz\n"));

    m_port->write("FREQ?\n");
    // This window is shorter than the 400 ms, so the reply fits into it only if the instruction
    // was used up by the first one.
    QCOMPARE(readFor(200), QByteArray("RETURN:FREQ 50MHz\n"));
}

void TestSimulator::holdKeepsRepliesUntilReleased()
{
    QTemporaryDir dir;
    const QString statesPath = dir.filePath("states.txt");
    // Starts over, because the states file has to be named when the program starts.
    startSimulator({"--states", statesPath});
    if (QTest::currentTestFailed())
        return;

    QVERIFY(m_sim->control("hold on"));
    const QByteArray requests = "GET?\nFREQ 2.4GHz\nFREQ?\n";
    m_port->write(requests);
    QVERIFY2(m_sim->waitForReceived(requests), "the held requests were not read");
    // The requests have been read by now, so their replies exist; the mark must still overtake all
    // three.
    QCOMPARE(sentBeforeMark(), QByteArray());

    // Taken before the release, which makes it a lower limit for the time at which the first reply
    // may be stamped.
    const qint64 releasedUs = monotonicMicroseconds();
    QVERIFY(m_sim->control("release 1"));
    const QByteArray reading = readLine();
    QVERIFY2(reading.startsWith("RETURN:GET "), reading.constData());
    QCOMPARE(sentBeforeMark(), QByteArray());

    // Two are held: asking for three releases none.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("instruction refused"));
    QVERIFY(!m_sim->control("release 3"));
    QCOMPARE(sentBeforeMark(), QByteArray());

    // The setting took effect while its confirmation was held.
    QVERIFY(m_sim->control("hold off"));
    QCOMPARE(readLine(), QByteArray("OK\n"));
    QCOMPARE(readLine(), QByteArray("RETURN:FREQ 2.4GHz\n"));
    QCOMPARE(ask("OFFS?\n"), QByteArray("RETURN:OFFS 0.00dB\n"));

    QVector<SentReply> entries;
    // Another process writes the file, so the test polls until enough entries are there. The exact
    // count below then catches an entry too many, such as one for a mark.
    QVERIFY(QTest::qWaitFor([&] { return (entries = readSentReplies(statesPath)).size() >= 4; },
                            replyTimeoutMs));
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries[0].request, QByteArray("GET?"));
    QCOMPARE(entries[0].reply, reading);
    // Stamped when it left, in the state of its request.
    QVERIFY(entries[0].sentUs >= releasedUs);
    // The new frequency was already in force when this reply left, yet the entry carries the one
    // that held when the reading was requested.
    QCOMPARE(entries[0].frequency, QString("50MHz"));
    QCOMPARE(entries[2].request, QByteArray("FREQ?"));
    QCOMPARE(entries[2].frequency, QString("2.4GHz"));
}

void TestSimulator::heldRepliesGoOutAsMade_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QByteArray>("requests");
    // Instructions given while the replies are held; they must not change what was already made.
    QTest::addColumn<QStringList>("meanwhile");
    QTest::addColumn<QByteArray>("held");

    // A duration of 0 makes the result due at once, so only the hold can keep it back.
    QTest::newRow("zero result") << QStringList{"zero ok 0"} << QByteArray("CAL:ZERO\n")
                                 << QStringList() << QByteArray("RETURN:CAL:ZERO:OK\n");
    QTest::newRow("replaced calibration result")
        << QStringList{R"(reply done\n)"} << QByteArray("CAL\n") << QStringList()
        << QByteArray("done\n");
    // The extra line belongs to the first reply only, and the reply to the second request follows
    // it unchanged.
    QTest::newRow("doubled replacement, then a query")
        << QStringList{R"(reply first\n)", "double"} << QByteArray("OFFS?\nAVER:COUN?\n")
        << QStringList() << QByteArray("first\nRETURN:EXTRA\nRETURN:AVER:COUN 16\n");
    QTest::newRow("letter case of the request")
        << QStringList{"case lower"} << QByteArray("FREQ?\n") << QStringList{"case off"}
        << QByteArray("return:freq 50mhz\n");
    QTest::newRow("stray line with its reply")
        << QStringList{"stray WARN"} << QByteArray("REL?\n") << QStringList()
        << QByteArray("WARN\nRETURN:REL OFF\n");
    QTest::newRow("prompt as it was")
        << QStringList{"prompt 0 >"} << QByteArray("REL?\n") << QStringList{"prompt off"}
        << QByteArray("RETURN:REL OFF\n>");
}

void TestSimulator::heldRepliesGoOutAsMade()
{
    QFETCH(QStringList, before);
    QFETCH(QByteArray, requests);
    QFETCH(QStringList, meanwhile);
    QFETCH(QByteArray, held);

    for (const QString &instruction : before)
        QVERIFY(m_sim->control(instruction));
    QVERIFY(m_sim->control("hold on"));
    m_port->write(requests);
    QVERIFY(m_sim->waitForReceived(requests));
    for (const QString &instruction : meanwhile)
        QVERIFY(m_sim->control(instruction));
    QCOMPARE(sentBeforeMark(), QByteArray());

    QVERIFY(m_sim->control("hold off"));
    // Read by count and not by line, because one row ends in a prompt without a newline.
    QCOMPARE(readBytes(held.size()), held);
    // Nothing else was held, and nothing is any more.
    QCOMPARE(ask("FREQ?\n"), QByteArray("RETURN:FREQ 50MHz\n"));
}

void TestSimulator::heldReplyCountsItsDelayFromRelease()
{
    QVERIFY(m_sim->control("delay 500"));
    QVERIFY(m_sim->control("hold on"));
    m_port->write("FREQ?\n");
    QVERIFY(m_sim->waitForReceived("FREQ?\n"));
    QTest::qWait(600); // past the delay: only the release can start it now
    QVERIFY(m_sim->control("hold off"));
    // A delay counted from the request would be over by now, and the reply would leave with the
    // release, ahead of the mark.
    QCOMPARE(sentBeforeMark(), QByteArray());
    QCOMPARE(readLine(), QByteArray("RETURN:FREQ 50MHz\n"));
}

void TestSimulator::replyReplacesTheNextAnswers_data()
{
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<QByteArrayList>("answers");

    QTest::newRow("line") << QStringList{R"(reply RETURN:GET -10.25dBm,-10.25 dBm\n)"}
                          << QByteArrayList{"RETURN:GET -10.25dBm,-10.25 dBm\n"};
    // An octal escape takes up to three digits, so "\0002" is a NUL followed by the character 2.
    // The explicit length keeps the NUL: 12 bytes before it, itself, and 4 after it make 17.
    QTest::newRow("NUL byte") << QStringList{R"(reply RETURN:GET 1\02,3\n)"}
                              << QByteArrayList{QByteArray("RETURN:GET 1\0002,3\n", 17)};
    QTest::newRow("no newline") << QStringList{"reply RETURN:GET -1"}
                                << QByteArrayList{"RETURN:GET -1"};
    // The instruction spells out O and K in hex, in either letter case, then a backslash, a
    // carriage return and a newline: 5 bytes in all.
    QTest::newRow("hex and backslash")
        << QStringList{R"(reply \x4f\x4B\\\r\n)"} << QByteArrayList{"OK\\\r\n"};
    QTest::newRow("queued") << QStringList{R"(reply first\n)", R"(reply second\n)"}
                            << QByteArrayList{"first\n", "second\n"};
}

void TestSimulator::replyReplacesTheNextAnswers()
{
    QFETCH(QStringList, instructions);
    QFETCH(QByteArrayList, answers);

    for (const QString &instruction : instructions)
        QVERIFY(m_sim->control(instruction));
    for (const QByteArray &answer : answers) {
        // One request per queued replacement: they must be used in the order they were given, one
        // for each reply.
        m_port->write("GET?\n");
        // A replacement may lack a newline, so its length decides how much is read.
        QCOMPARE(readBytes(answer.size()), answer);
    }
    // Then the meter answers for itself again, with nothing left over from the replacements.
    const QByteArray genuine = ask("FREQ?\n");
    QCOMPARE(genuine, QByteArray("RETURN:FREQ 50MHz\n"));
}

void TestSimulator::splitCutsTheNextReply_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("query") << QByteArray("FREQ?\n") << QByteArray("RETURN:FREQ 50MHz\n");
    // The result of a procedure counts as the next reply too, though it comes long after the
    // command.
    QTest::newRow("zero result") << QByteArray("CAL:ZERO\n") << QByteArray("RETURN:CAL:ZERO:OK\n");
}

void TestSimulator::splitCutsTheNextReply()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);

    QVERIFY(m_sim->control("split 8 300"));
    m_port->write(request);
    // Takes exactly the first piece, here "RETURN:F" for the query; the rest is due 300 ms later,
    // so the window below has to stay empty.
    QCOMPARE(readBytes(8), reply.left(8));
    QCOMPARE(readFor(100), QByteArray());
    QCOMPARE(readLine(), reply.mid(8));
    // For that reply only: the next one comes in one piece.
    m_port->write("FREQ?\n");
    // Waits for one arrival and reads the port directly: a reply cut again would give only its
    // first piece here.
    QVERIFY(m_port->waitForReadyRead(replyTimeoutMs));
    QCOMPARE(m_port->readAll(), QByteArray("RETURN:FREQ 50MHz\n"));
}

void TestSimulator::splitInsideTheMicroSign()
{
    QVERIFY(m_sim->control("micro on"));
    set("UNIT:POW W");
    QVERIFY(m_sim->control("split utf8 300"));
    m_port->write("GET?\n");

    // About -20 dBm: tens of microwatts, written with the micro sign in UTF-8.
    const QByteArray first = readFor(150);
    QVERIFY2(first.startsWith("RETURN:GET ") && first.endsWith(" \xC2"), first.constData());
    QCOMPARE(readLine(), QByteArray("\xB5W\n"));

    QVERIFY(m_sim->control("micro off"));
    QVERIFY(ask("GET?\n").endsWith(" uW\n"));
}

void TestSimulator::doubleAddsASecondLineToTheSameWrite()
{
    QVERIFY(m_sim->control("double"));
    m_port->write("OFFS?\n");
    QVERIFY(m_port->waitForReadyRead(replyTimeoutMs));
    // One write, so the client gets both lines in one read.
    QCOMPARE(m_port->readAll(), QByteArray("RETURN:OFFS 0.00dB\nRETURN:EXTRA\n"));
    // The second line was for one reply only, so this one has to come alone, and nothing may
    // follow it.
    QCOMPARE(ask("OFFS?\n"), QByteArray("RETURN:OFFS 0.00dB\n"));
    QCOMPARE(readFor(100), QByteArray());
}

void TestSimulator::dialectWritesTheMetersOwnLines_data()
{
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("CR LF") << QStringList{"crlf on"} << QByteArray("OFFS?\n")
                           << QByteArray("RETURN:OFFS 0.00dB\r\n");
    QTest::newRow("trailing blanks")
        << QStringList{"pad 3"} << QByteArray("REL?\n") << QByteArray("RETURN:REL OFF   \n");
    QTest::newRow("lower case") << QStringList{"case lower"} << QByteArray("FREQ?\n")
                                << QByteArray("return:freq 50mhz\n");
    QTest::newRow("upper case") << QStringList{"case upper"} << QByteArray("UNIT:POW?\n")
                                << QByteArray("RETURN:UNIT:POW DBM\n");
    QTest::newRow("a setting's confirmation")
        << QStringList{"case lower", "crlf on"} << QByteArray("OFFS 1\n") << QByteArray("ok\r\n");
    QTest::newRow("bare hertz") << QStringList{"hertz on"} << QByteArray("FREQ?\n")
                                << QByteArray("RETURN:FREQ 50000000Hz\n");
    // The changes combine in one line: the trailing blank goes before the carriage return, which
    // stays next to the newline.
    QTest::newRow("all at once") << QStringList{"hertz on", "case lower", "pad 1", "crlf on"}
                                 << QByteArray("FREQ?\n")
                                 << QByteArray("return:freq 50000000hz \r\n");
    // A replacement bypasses the dialect, so neither the letter case nor the line end may be
    // touched.
    QTest::newRow("replacements go as they stand")
        << QStringList{"crlf on", "case lower", "reply RETURN:OFFS 1.00dB\\n"}
        << QByteArray("OFFS?\n") << QByteArray("RETURN:OFFS 1.00dB\n");
    QTest::newRow("XON before the line") << QStringList{R"(lead \x11)"} << QByteArray("FREQ?\n")
                                         << QByteArray("\x11RETURN:FREQ 50MHz\n");
    QTest::newRow("a blank before the line")
        << QStringList{R"(lead \x20)"} << QByteArray("REL?\n") << QByteArray(" RETURN:REL OFF\n");
    // Built with bytes(), because the expected reply starts with a NUL that a plain conversion
    // would take for its end.
    QTest::newRow("NUL and XON before a confirmation in dialect")
        << QStringList{R"(lead \0\x11)", "crlf on", "case lower"} << QByteArray("OFFS 1\n")
        << bytes("\0\x11ok\r\n");
    QTest::newRow("no lead before a replacement") << QStringList{R"(lead \x11)", R"(reply as is\n)"}
                                                  << QByteArray("OFFS?\n") << QByteArray("as is\n");
    QTest::newRow("lead off") << QStringList{R"(lead \x11)", "lead off"} << QByteArray("FREQ?\n")
                              << QByteArray("RETURN:FREQ 50MHz\n");
}

void TestSimulator::dialectWritesTheMetersOwnLines()
{
    QFETCH(QStringList, instructions);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    for (const QString &instruction : instructions)
        QVERIFY(m_sim->control(instruction));
    QCOMPARE(ask(request), reply);

    // The display text of a reading keeps its case.
    const QByteArray measured = ask("GET?\n");
    QVERIFY2(measured.contains(" dBm"), measured.constData());
}

void TestSimulator::twiceConfirmsAgainAndAcknowledgesProcedures()
{
    QVERIFY(m_sim->control("twice 50"));
    QCOMPARE(ask("OFFS 1\n"), QByteArray("OK\n"));
    // The second confirmation goes out after the first, before any later reply.
    QCOMPARE(ask("OFFS?\n"), QByteArray("OK\n"));
    QCOMPARE(readLine(), QByteArray("RETURN:OFFS 1.00dB\n"));
    QVERIFY(m_sim->control("zero ok 200"));
    // Normally a procedure answers only with its result. Here it is acknowledged at once, and the
    // result follows after the 200 ms set above.
    QCOMPARE(ask("CAL:ZERO\n"), QByteArray("OK\n"));
    QCOMPARE(readLine(), QByteArray("RETURN:CAL:ZERO:OK\n"));
    QVERIFY(m_sim->control("twice off"));
    // With the habit off, one confirmation comes and the next line is already the answer to the
    // query.
    QCOMPARE(ask("OFFS 2\n"), QByteArray("OK\n"));
    QCOMPARE(ask("OFFS?\n"), QByteArray("RETURN:OFFS 2.00dB\n"));
}

void TestSimulator::restartRestoresDefaultsAfterASilence()
{
    set("FREQ 2.4GHz");
    set("OFFS 5");
    set("AVER:COUN 64");
    set("UNIT:POW W");
    set("REL ON");
    QVERIFY(m_sim->control("restart 400"));
    // Heard by no one while it starts: not answered, nor taken.
    m_port->write("OFFS 7\n");
    QCOMPARE(readFor(300), QByteArray());
    // Together with the window above this makes 450 ms, just past the 400 ms that the restart
    // takes.
    QTest::qWait(150);
    for (const char *const reply :
         {"RETURN:FREQ 50MHz\n", "RETURN:OFFS 0.00dB\n", "RETURN:AVER:COUN 16\n",
          "RETURN:UNIT:POW dBm\n", "RETURN:REL OFF\n"}) {
        const QByteArray line(reply);
        // Derives the query from the expected reply: 7 skips "RETURN:", and the name ends at the
        // first blank, so "RETURN:FREQ 50MHz" gives "FREQ?". The offset must read 0.00, which
        // rules out both the 5 set before and the 7 sent during the restart.
        const QByteArray query = line.mid(7, line.indexOf(' ') - 7) + "?\n";
        QCOMPARE(ask(query), line);
    }
}

void TestSimulator::echoSendsEachLineBackBeforeItsReply_data()
{
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<QByteArray>("requests");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("query") << QStringList() << QByteArray("FREQ?\n")
                           << QByteArray("FREQ?\nRETURN:FREQ 50MHz\n");
    QTest::newRow("carriage return kept")
        << QStringList() << QByteArray("OFFS?\r\n") << QByteArray("OFFS?\r\nRETURN:OFFS 0.00dB\n");
    // An empty line is echoed but gets no reply.
    QTest::newRow("empty line") << QStringList() << QByteArray("\nREL?\n")
                                << QByteArray("\nREL?\nRETURN:REL OFF\n");
    // Only the reply is in the dialect; the echo repeats the bytes as they came.
    QTest::newRow("as received, whatever the dialect")
        << QStringList{"crlf on", "case lower", R"(lead \x11)"} << QByteArray("FREQ?\n")
        << QByteArray("FREQ?\n\x11return:freq 50mhz\r\n");
    // Behind a delayed reply, never inside or ahead of it.
    QTest::newRow("pipelined under a delay")
        << QStringList{"delay 200"} << QByteArray("FREQ?\nOFFS?\n")
        << QByteArray("FREQ?\nRETURN:FREQ 50MHz\nOFFS?\nRETURN:OFFS 0.00dB\n");
    QTest::newRow("a procedure, then its result")
        << QStringList{"zero ok 200"} << QByteArray("CAL:ZERO\n")
        << QByteArray("CAL:ZERO\nRETURN:CAL:ZERO:OK\n");
}

void TestSimulator::echoSendsEachLineBackBeforeItsReply()
{
    QFETCH(QStringList, instructions);
    QFETCH(QByteArray, requests);
    QFETCH(QByteArray, sent);

    for (const QString &instruction : instructions)
        QVERIFY(m_sim->control(instruction));
    QVERIFY(m_sim->control("echo on"));
    m_port->write(requests);
    QCOMPARE(readBytes(sent.size()), sent);
    QCOMPARE(sentBeforeMark(), QByteArray()); // each line echoed once

    QVERIFY(m_sim->control("echo off"));
    const QByteArray reply = ask("AVER:COUN?\n");
    // The row's instructions are still in force, so the reply may be in lower case and have a byte
    // in front; the check allows for both.
    QVERIFY2(reply.toUpper().contains("RETURN:AVER:COUN 16"), reply.constData());
}

void TestSimulator::strayLineGoesJustBeforeTheNextReply_data()
{
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<QByteArray>("requests");
    // What went out as soon as the requests were read, and what followed later.
    QTest::addColumn<QByteArray>("atOnce");
    QTest::addColumn<QByteArray>("later");

    QTest::newRow("a warning") << QStringList{"stray WARNING: TEMP HIGH"} << QByteArray("OFFS?\n")
                               << QByteArray("WARNING: TEMP HIGH\nRETURN:OFFS 0.00dB\n")
                               << QByteArray();
    // Each stray line is used by one reply, in the order given.
    QTest::newRow("one before each reply")
        << QStringList{"stray A", "stray B"} << QByteArray("FREQ?\nREL?\n")
        << QByteArray("A\nRETURN:FREQ 50MHz\nB\nRETURN:REL OFF\n") << QByteArray();
    // The stray line gets the lead byte and the line end of the dialect, just like a reply.
    QTest::newRow("in the dialect")
        << QStringList{"crlf on", R"(lead \0)", "stray warm"} << QByteArray("REL?\n")
        << bytes("\0warm\r\n\0RETURN:REL OFF\r\n") << QByteArray();
    // The stray line is not sent ahead on its own: it waits and leaves together with the delayed
    // reply.
    QTest::newRow("with a late reply") << QStringList{"late 300", "stray W"} << QByteArray("REL?\n")
                                       << QByteArray() << QByteArray("W\nRETURN:REL OFF\n");
    QTest::newRow("with a zeroing result")
        << QStringList{"zero ok 200", "stray W"} << QByteArray("CAL:ZERO\n") << QByteArray()
        << QByteArray("W\nRETURN:CAL:ZERO:OK\n");
}

void TestSimulator::strayLineGoesJustBeforeTheNextReply()
{
    QFETCH(QStringList, instructions);
    QFETCH(QByteArray, requests);
    QFETCH(QByteArray, atOnce);
    QFETCH(QByteArray, later);

    for (const QString &instruction : instructions)
        QVERIFY(m_sim->control(instruction));
    m_port->write(requests);
    QVERIFY(m_sim->waitForReceived(requests));
    // The requests have been read, so the replies due at once are already written ahead of the
    // mark. For the delayed rows this has to be empty.
    QCOMPARE(sentBeforeMark(), atOnce);
    QCOMPARE(readBytes(later.size()), later);
    // Used up: the next reply comes alone.
    const QByteArray next = ask("FREQ?\n");
    // A search and not a comparison, because the dialect of the row still adds its lead byte and
    // carriage return.
    QVERIFY2(next.contains("RETURN:FREQ 50MHz"), next.constData());
}

void TestSimulator::procedureReportsProgressUntilItsResult_data()
{
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("sent");

    // The first line at once, then one every interval while the procedure runs.
    QTest::newRow("zeroing") << QStringList{"progress zero 100 ZEROING", "zero ok 250"}
                             << QByteArray("CAL:ZERO\n")
                             << QByteArray("ZEROING\nZEROING\nZEROING\nRETURN:CAL:ZERO:OK\n");
    // The literal is split because a hex escape takes all the hex digits that follow: "\x11CA"
    // would be read as one number.
    const QByteArray calibrating = "\x11"
                                   "CALIBRATING\r\n";
    QTest::newRow("calibration in the dialect")
        << QStringList{"progress cal 150 CALIBRATING", "cal fail 400", R"(lead \x11)", "crlf on"}
        << QByteArray("CAL\n")
        << calibrating + calibrating + calibrating + "\x11RETURN:CAL:FAIL\r\n";
    QTest::newRow("until a silent end") << QStringList{"progress zero 100 Z", "zero silent 250"}
                                        << QByteArray("CAL:ZERO\n") << QByteArray("Z\nZ\nZ\n");
    // Progress is set for each procedure on its own, so the one for calibration must not show
    // during zeroing.
    QTest::newRow("the other procedure's")
        << QStringList{"progress cal 100 C", "zero ok 250"} << QByteArray("CAL:ZERO\n")
        << QByteArray("RETURN:CAL:ZERO:OK\n");
    QTest::newRow("off") << QStringList{"progress zero 100 Z", "progress zero off", "zero ok 250"}
                         << QByteArray("CAL:ZERO\n") << QByteArray("RETURN:CAL:ZERO:OK\n");
}

void TestSimulator::procedureReportsProgressUntilItsResult()
{
    QFETCH(QStringList, instructions);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, sent);

    for (const QString &instruction : instructions)
        QVERIFY(m_sim->control(instruction));
    m_port->write(request);
    QCOMPARE(readBytes(sent.size()), sent);
    QTest::qWait(200); // past the moment a line too many would be due
    QCOMPARE(sentBeforeMark(), QByteArray());
}

void TestSimulator::promptFollowsEachReplyInAWriteOfItsOwn()
{
    // The prompt comes 300 ms after the reply and is "> ", with a blank but no newline, so it is
    // read by count below.
    QVERIFY(m_sim->control(R"(prompt 300 >\x20)"));
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    QCOMPARE(ask("FREQ?\n"), QByteArray("RETURN:FREQ 50MHz\n"));
    // Sent before the prompt: answered after it. The mark, sent at once, overtakes them both, so
    // the prompt did not go out with the reply.
    m_port->write("REL?\n");
    QVERIFY(m_sim->waitForReceived("FREQ?\nREL?\n"));
    QCOMPARE(sentBeforeMark(), QByteArray());
    QCOMPARE(readBytes(2), QByteArray("> "));
    // The clock started before the request was sent, so a prompt that keeps its 300 ms cannot come
    // earlier than this.
    QVERIFY2(sinceAsked.elapsed() >= 300, qPrintable(QString::number(sinceAsked.elapsed())));
    // The line is 15 bytes and its prompt 2. The count reaches across the gap between the two
    // writes.
    QCOMPARE(readBytes(17), QByteArray("RETURN:REL OFF\n> "));

    QVERIFY(m_sim->control("prompt off"));
    QCOMPARE(ask("REL?\n"), QByteArray("RETURN:REL OFF\n"));
    // Longer than the prompt's 300 ms, so one that was still scheduled would have gone out.
    QTest::qWait(400);
    QCOMPARE(sentBeforeMark(), QByteArray());
}

void TestSimulator::rangeAnswersReadingsBeyondTheSensor_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("reply");
    // What the --states file says the meter held for it.
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("display");

    QTest::newRow("SCPI overload")
        << "scpi" << QByteArray("RETURN:GET 9.9E37dBm,OVER\n") << "9.9E37"
        << "OVER";
    QTest::newRow("over") << "over" << QByteArray("RETURN:GET OVER,OVER\n") << "OVER"
                          << "OVER";
    QTest::newRow("dashes") << "dashes" << QByteArray("RETURN:GET ----,----\n") << "----"
                            << "----";
    QTest::newRow("under") << "under" << QByteArray("RETURN:GET -9.9E37dBm,UNDER\n") << "-9.9E37"
                           << "UNDER";
}

void TestSimulator::rangeAnswersReadingsBeyondTheSensor()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, reply);
    QFETCH(QString, reading);
    QFETCH(QString, display);

    QTemporaryDir dir;
    const QString statesPath = dir.filePath("states.txt");
    startSimulator({"--states", statesPath});
    if (QTest::currentTestFailed())
        return;

    set("FREQ 2.4GHz");
    QVERIFY(m_sim->control("range " + form));
    QCOMPARE(ask("GET?\n"), reply);
    // The range instruction replaces readings only; other queries get their normal answer.
    QCOMPARE(ask("FREQ?\n"), QByteArray("RETURN:FREQ 2.4GHz\n"));
    QVERIFY(m_sim->control("range off"));
    const QByteArray inRange = ask("GET?\n");
    QVERIFY2(inRange.startsWith("RETURN:GET -"), inRange.constData());

    QVector<SentReply> entries;
    QVERIFY(QTest::qWaitFor([&] { return (entries = readSentReplies(statesPath)).size() >= 4; },
                            replyTimeoutMs));
    QCOMPARE(entries.size(), 4);
    // Entry 0 is the confirmation of the frequency, so the replaced reading is entry 1, the
    // frequency query 2 and the normal reading 3.
    QCOMPARE(entries[1].request, QByteArray("GET?"));
    QCOMPARE(entries[1].reply, reply);
    QCOMPARE(entries[1].reading, reading);
    QCOMPARE(entries[1].display, display);
    QCOMPARE(entries[1].frequency, QString("2.4GHz"));
    // A reply that is not a reading has no level in its record.
    QCOMPARE(entries[2].reading, QString());
    QCOMPARE(entries[3].reply, inRange);
    // The number starts after the 11 characters of "RETURN:GET " and ends before "dBm":
    // "RETURN:GET -20.05dBm" gives "-20.05".
    QCOMPARE(entries[3].reading, QString::fromLatin1(inRange.mid(11, inRange.indexOf("dBm") - 11)));
}

void TestSimulator::slowReadingTakesItsAveragingTime_data()
{
    QTest::addColumn<int>("averaging");
    QTest::addColumn<QByteArray>("requests");
    // The replies ("L") against a mark sent at once and another one 1000 ms later ("|").
    QTest::addColumn<QByteArray>("shape");
    QTest::addColumn<QByteArrayList>("replies");

    // 50 ms a sample: 200 ms for 4, 1600 ms for 32.
    QTest::newRow("few samples") << 4 << QByteArray("GET?\n") << QByteArray("|L|")
                                 << QByteArrayList{"RETURN:GET "};
    // The 1600 ms end after the second mark at 1000 ms, so both marks come first; with 4 samples
    // the reply falls between them.
    QTest::newRow("many samples") << 32 << QByteArray("GET?\n") << QByteArray("||L")
                                  << QByteArrayList{"RETURN:GET "};
    QTest::newRow("other replies stay prompt")
        << 32 << QByteArray("AVER:COUN?\n") << QByteArray("|L|")
        << QByteArrayList{"RETURN:AVER:COUN 32\n"};
    // The second request could be answered at once, but its reply may not overtake the slow
    // reading.
    QTest::newRow("a request meanwhile waits")
        << 32 << QByteArray("GET?\nREL?\n") << QByteArray("||LL")
        << QByteArrayList{"RETURN:GET ", "RETURN:REL OFF\n"};
}

void TestSimulator::slowReadingTakesItsAveragingTime()
{
    QFETCH(int, averaging);
    QFETCH(QByteArray, requests);
    QFETCH(QByteArray, shape);
    QFETCH(QByteArrayList, replies);

    set("AVER:COUN " + QByteArray::number(averaging));
    QVERIFY(m_sim->control("slow 50"));
    // Marks go out at once and again after 1000 ms. They serve as a clock on the line itself, so
    // the order of arrival tells early from late without measuring time in the client. Started
    // before the requests, so that the first mark leads.
    QVERIFY(m_sim->control("trickle 1000 2 |"));
    m_port->write(requests);

    QByteArray seen;
    QByteArrayList lines;
    QByteArray line;
    // Goes on until both marks and all the replies are in, since either may come last.
    while (seen.count('|') < 2 || lines.size() < replies.size()) {
        const QByteArray byte = readBytes(1);
        // An empty read means that 3000 ms passed without a byte. The comparison of the shapes
        // then fails and reports what had come.
        if (byte.isEmpty())
            break;
        // A mark is not part of any reply, so it goes into the shape only and never into the line
        // being collected.
        if (byte == "|") {
            seen += '|';
        } else if ((line += byte).endsWith('\n')) {
            seen += 'L';
            lines << line;
            line.clear();
        }
    }
    // Must stay ahead of the loop below: the shapes hold one L for each expected reply, so a match
    // also guarantees that lines[i] exists.
    QCOMPARE(seen, shape);
    for (int i = 0; i < replies.size(); ++i)
        QVERIFY2(lines[i].startsWith(replies[i]), lines[i].constData());
}

void TestSimulator::openingThePortRestartsAndGreets_data()
{
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<QByteArray>("greeting");

    QTest::newRow("banner") << QStringList() << QByteArray("OMX731 READY\n");
    // The banner is treated like a reply: lead byte, the dialect's line end, then the prompt.
    QTest::newRow("in the dialect, then the prompt")
        << QStringList{"crlf on", R"(lead \x11)", "prompt 0 >"}
        << QByteArray("\x11OMX731 READY\r\n>");
}

void TestSimulator::openingThePortRestartsAndGreets()
{
    QFETCH(QStringList, instructions);
    QFETCH(QByteArray, greeting);

    set("OFFS 3");
    for (const QString &instruction : instructions)
        QVERIFY(m_sim->control(instruction));
    QVERIFY(m_sim->control("dtr 300 OMX731 READY"));
    m_port->close();
    QVERIFY2(m_port->open(QIODevice::ReadWrite), qPrintable(m_port->errorString()));
    // Sent while it boots: neither answered nor taken.
    m_sim->clearReceived();
    m_port->write("OFFS 7\n");
    // The bytes do reach the simulator while it boots; the offset of 0.00 read afterwards shows
    // that they were thrown away, and that the 3 set before is gone too.
    QVERIFY(m_sim->waitForReceived("OFFS 7\n"));
    QCOMPARE(readBytes(greeting.size()), greeting);
    const QByteArray restarted = ask("OFFS?\n");
    // In one row the prompt has no newline and so ends up at the front of the next line read. The
    // checks here and below look for the text anywhere in the line.
    QVERIFY2(restarted.contains("RETURN:OFFS 0.00dB"), restarted.constData());

    // Off: a client opening the port finds the meter as it left it.
    QVERIFY(ask("OFFS 4\n").contains("OK"));
    QVERIFY(m_sim->control("dtr off"));
    m_port->close();
    QVERIFY2(m_port->open(QIODevice::ReadWrite), qPrintable(m_port->errorString()));
    const QByteArray kept = ask("OFFS?\n");
    QVERIFY2(kept.contains("RETURN:OFFS 4.00dB"), kept.constData());
}

void TestSimulator::habitsKeepTheRecordsExact()
{
    QTemporaryDir dir;
    const QString statesPath = dir.filePath("states.txt");
    const QString sentPath = dir.filePath("sent.bin");
    startSimulator({"--states", statesPath, "--sent", sentPath});
    if (QTest::currentTestFailed())
        return;

    set("AVER:COUN 2");
    for (const char *const instruction :
         {"echo on", R"(lead \x11)", "stray WARN", R"(prompt 0 >\x20)", "slow 100", "range over"})
        QVERIFY(m_sim->control(instruction));
    const qint64 askedUs = monotonicMicroseconds();
    m_port->write("GET?\nOFFS 5\n");
    // The setting's echo waits behind the slow reading, its prompt included.
    const QByteArray seen = "GET?\n\x11WARN\n\x11RETURN:GET OVER,OVER\n> OFFS 5\n\x11OK\n> ";
    QCOMPARE(readBytes(seen.size()), seen);
    const qint64 answeredUs = monotonicMicroseconds();

    QFile sent(sentPath);
    // The 3 extra bytes are the "OK\n" that confirmed the averaging setting before the habits were
    // switched on.
    QVERIFY(QTest::qWaitFor([&] { return sent.size() >= 3 + seen.size(); }, replyTimeoutMs));
    QVERIFY(sent.open(QIODevice::ReadOnly));
    QCOMPARE(sent.readAll(), "OK\n" + seen);

    // The reply's own bytes only, the lead included; the state each request found.
    QVector<SentReply> entries;
    QVERIFY(QTest::qWaitFor([&] { return (entries = readSentReplies(statesPath)).size() >= 3; },
                            replyTimeoutMs));
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[1].request, QByteArray("GET?"));
    // Echo, stray line and prompt are on the line but not in this record.
    QCOMPARE(entries[1].reply, QByteArray("\x11RETURN:GET OVER,OVER\n"));
    QCOMPARE(entries[1].reading, QString("OVER"));
    QCOMPARE(entries[1].averaging, QString("2"));
    QCOMPARE(entries[1].offset, QString("0.00"));
    // Two samples of 100 ms.
    QVERIFY(entries[1].sentUs >= askedUs + 200000 && entries[1].sentUs <= answeredUs);
    QCOMPARE(entries[2].request, QByteArray("OFFS 5"));
    QCOMPARE(entries[2].reply, QByteArray("\x11OK\n"));
    // The entry for a setting already shows the new value, while the reading before it was
    // recorded with 0.00.
    QCOMPARE(entries[2].offset, QString("5.00"));
}

void TestSimulator::unconfirmedRefusesSettings()
{
    QVERIFY(m_sim->control("unconfirmed on"));
    const QByteArray refusal = ask("OFFS 5\n");
    // An empty answer would be a time-out; the meter has to reply, only not with a confirmation.
    QVERIFY2(!refusal.isEmpty() && !refusal.contains("OK"),
             qPrintable("an unconfirmed setting was answered \"" + refusal + "\""));
    QCOMPARE(ask("OFFS?\n"), QByteArray("RETURN:OFFS 0.00dB\n"));

    QVERIFY(m_sim->control("unconfirmed off"));
    set("OFFS 5");
    QCOMPARE(ask("OFFS?\n"), QByteArray("RETURN:OFFS 5.00dB\n"));
}

void TestSimulator::sendAndStreamGoOutUnasked()
{
    QVERIFY(m_sim->control(R"(send RETURN:CAL:ZERO:OK\nRETURN:C)"));
    // The text ends in the middle of a line, so it is collected for a time and not read line by
    // line.
    QCOMPARE(readFor(200), QByteArray("RETURN:CAL:ZERO:OK\nRETURN:C"));

    // Far more than the pseudo-terminal buffers: the rest must follow as the client reads.
    const int count = 200000;
    QVERIFY(m_sim->control(QString("stream %1").arg(count)));
    // The whole stream has to arrive within the 3000 ms of readBytes().
    const QByteArray stream = readBytes(count);
    QCOMPARE(stream.size(), count);
    // Together with the size this shows that each byte is an x: nothing was lost, and nothing else
    // got in between.
    QCOMPARE(stream.count('x'), count);
    QCOMPARE(readFor(100), QByteArray());
    // A pseudo-terminal with terminal echo on would return the stream to the simulator as input;
    // an empty record shows that this did not happen.
    QVERIFY2(m_sim->received().isEmpty(), "the simulator received bytes nobody sent");
}

void TestSimulator::trickleSendsPiecesApartUntilDoneOrOff()
{
    QVERIFY(m_sim->control(R"(trickle 300 3 a\0)"));
    QCOMPARE(readBytes(2), QByteArray("a\0", 2)); // the first piece at once
    QCOMPARE(readFor(150), QByteArray());
    // The second and third pieces, due 300 and 600 ms after the first. The window after them is
    // longer than one interval, so a fourth piece would be seen.
    QCOMPARE(readBytes(4), QByteArray("a\0a\0", 4));
    QCOMPARE(readFor(450), QByteArray());

    // At 20 ms each, 100000 pieces would take over half an hour, so only the off instruction can
    // end them here.
    QVERIFY(m_sim->control("trickle 20 100000 x"));
    QVERIFY(m_sim->control("trickle off"));
    readFor(100); // what was sent before the off
    QCOMPARE(readFor(200), QByteArray());
}

void TestSimulator::deafLeavesRequestsUnread()
{
    QVERIFY(m_sim->control("deaf on"));
    m_port->write("FREQ?\n");
    // Only shows that the client handed the bytes to the pseudo-terminal, where they wait while
    // the meter does not read.
    QVERIFY(m_port->waitForBytesWritten(replyTimeoutMs));
    QCOMPARE(readFor(200), QByteArray());
    QVERIFY2(m_sim->received().isEmpty(), "a deaf meter read the request");

    QVERIFY(m_sim->control("deaf off"));
    // The waiting request is read and answered now, without being sent again.
    QCOMPARE(readLine(), QByteArray("RETURN:FREQ 50MHz\n"));
}

void TestSimulator::sentFileHoldsWhatTheLineTook()
{
    QTemporaryDir dir;
    const QString sentPath = dir.filePath("sent.bin");
    startSimulator({"--sent", sentPath});
    if (QTest::currentTestFailed())
        return;

    // A reply, a split one, an unasked line and a reply with a NUL: in the order they went out.
    QByteArray seen = ask("GET?\n");
    QVERIFY(m_sim->control("split 5 100"));
    // Two writes with 100 ms between them, which the file has to hold as one unbroken line.
    seen += ask("FREQ?\n");
    QVERIFY(m_sim->control("send unasked\\n"));
    seen += readLine();
    QVERIFY(m_sim->control("reply RETURN:IDN a\\0b\\n"));
    seen += ask("*IDN?\n");
    // The explicit length of 4 keeps the NUL in the expected ending.
    QVERIFY2(seen.startsWith("RETURN:GET ") && seen.endsWith(QByteArray("a\0b\n", 4)),
             seen.constData());

    QFile sent(sentPath);
    QVERIFY(QTest::qWaitFor([&] { return sent.size() >= seen.size(); }, 3000));
    QVERIFY(sent.open(QIODevice::ReadOnly));
    QCOMPARE(sent.readAll(), seen);
}

void TestSimulator::statesFileTellsWhatTheMeterHeldForEachReply()
{
    QTemporaryDir dir;
    const QString statesPath = dir.filePath("states.txt");
    startSimulator({"--states", statesPath});
    if (QTest::currentTestFailed())
        return;

    // What the client saw, in order, and when it asked and when it had the answer.
    struct Seen
    {
        QByteArray request;
        QByteArray reply;
        qint64 askedUs;
        qint64 answeredUs;
    };
    QVector<Seen> seen;
    // Takes the time on either side of the exchange, so that the simulator's own stamp can be
    // checked to lie in between. That needs both programs to read the same clock.
    const auto exchange = [&](const QByteArray &request) {
        const qint64 asked = monotonicMicroseconds();
        const QByteArray reply = ask(request + '\n');
        seen.push_back({request, reply, asked, monotonicMicroseconds()});
    };

    exchange("GET?");
    exchange("FREQ 2.4GHz");
    QVERIFY(m_sim->control("unconfirmed on"));
    exchange("OFFS 3");
    QVERIFY(m_sim->control("unconfirmed off"));
    // A late reading goes out after the setting sent meanwhile is in force; it still carries
    // the offset it was measured at.
    QVERIFY(m_sim->control("late 300"));
    // Both requests go out in one write and so share one start time.
    const qint64 lateAsked = monotonicMicroseconds();
    m_port->write("GET?\nOFFS 5\n");
    QVERIFY(m_port->waitForBytesWritten(replyTimeoutMs));
    const QByteArray lateReading = readLine();
    const QByteArray lateConfirmation = readLine();
    seen.push_back({"GET?", lateReading, lateAsked, monotonicMicroseconds()});
    seen.push_back({"OFFS 5", lateConfirmation, lateAsked, monotonicMicroseconds()});
    // After the compiler has taken its share of the backslashes, the simulator gets the escapes
    // for a tab, a NUL, a backslash and a newline.
    QVERIFY(m_sim->control("reply RETURN:GET ERR,\\t\\0\\\\\\n"));
    exchange("GET?");
    QVERIFY(m_sim->control("split 5 100"));
    QVERIFY(m_sim->control("double"));
    exchange("UNIT:POW?");
    QCOMPARE(readLine(), QByteArray("RETURN:EXTRA\n"));
    // The extra line was part of the same reply, so it is added to the last exchange and not kept
    // as one of its own.
    seen.last().reply += "RETURN:EXTRA\n";
    // Nothing went out, so nothing is recorded.
    QVERIFY(m_sim->control("mute on"));
    m_port->write("GET?\n");
    QVERIFY(m_port->waitForBytesWritten(replyTimeoutMs));
    QCOMPARE(readFor(300), QByteArray());
    QVERIFY(m_sim->control("mute off"));
    QVERIFY(m_sim->control("zero ok 100"));
    const qint64 zeroAsked = monotonicMicroseconds();
    m_port->write("CAL:ZERO\n");
    QVERIFY(m_port->waitForBytesWritten(replyTimeoutMs));
    // The order inside the braces matters: a braced list is evaluated from left to right, so the
    // reply is read before the second time is taken.
    seen.push_back({"CAL:ZERO", readLine(), zeroAsked, monotonicMicroseconds()});

    bool ok = false;
    QVector<SentReply> entries;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The flag is set anew on every poll, and the last value is checked once the waiting
            // is over.
            entries = readSentReplies(statesPath, &ok);
            return entries.size() >= seen.size();
        },
        3000));
    QVERIFY(ok);
    QCOMPARE(entries.size(), seen.size());
    for (int i = 0; i < seen.size(); ++i) {
        const QByteArray which = seen[i].request;
        QCOMPARE(entries[i].request, seen[i].request);
        QCOMPARE(entries[i].reply, seen[i].reply);
        QVERIFY2(entries[i].sentUs >= seen[i].askedUs && entries[i].sentUs <= seen[i].answeredUs,
                 which.constData());
        // These three are never changed in this test, so each entry must show the default.
        QCOMPARE(entries[i].relative, QString("OFF"));
        QCOMPARE(entries[i].averaging, QString("16"));
        QCOMPARE(entries[i].unit, QString("dBm"));
        // Both sides are truth values: the reading is empty exactly when the request was not for
        // one.
        QCOMPARE(entries[i].reading.isEmpty(), which != "GET?");
    }
    const auto reading = [](const QByteArray &reply) {
        return QString::fromLatin1(reply.mid(11, reply.indexOf("dBm") - 11));
    };
    // The entries in order: reading, frequency, refused offset, late reading, offset 5, replaced
    // reading, unit query and zeroing. The muted reading has none.
    QCOMPARE(entries[0].frequency, QString("50MHz"));
    QCOMPARE(entries[0].reading, reading(seen[0].reply));
    // The display field has to equal what follows the comma in the reply, less the newline that is
    // added here for the comparison.
    QCOMPARE(entries[0].display + '\n',
             QString::fromLatin1(seen[0].reply.mid(seen[0].reply.indexOf(',') + 1)));
    QCOMPARE(entries[1].frequency, QString("2.4GHz"));
    QCOMPARE(seen[2].reply, QByteArray("RETURN:ERR\n"));
    // A refused setting leaves the recorded state as it was.
    QCOMPARE(entries[2].offset, QString("0.00"));
    QCOMPARE(entries[3].offset, QString("0.00"));
    QCOMPARE(entries[3].reading, reading(seen[3].reply));
    QCOMPARE(entries[4].offset, QString("5.00"));
    // A replaced reply keeps the level the meter measured for the request.
    QCOMPARE(seen[5].reply, QByteArray("RETURN:GET ERR,\t\0\\\n", 19));
    QVERIFY(!entries[5].reading.isEmpty());
    QCOMPARE(entries[6].frequency, QString("2.4GHz"));
    QCOMPARE(seen[7].reply, QByteArray("RETURN:CAL:ZERO:OK\n"));
}

void TestSimulator::vanishHangsUpTheOpenPort()
{
    // Set up before the instruction, so that an error raised at once is not missed.
    QSignalSpy errors(m_port.get(), &QSerialPort::errorOccurred);
    QVERIFY(m_sim->control("vanish"));
    QTRY_VERIFY2_WITH_TIMEOUT(!m_sim->isRunning(), "the simulator runs on after vanish", 3000);
    // The waiting macros run the event loop, which the port needs to notice the hang-up and emit
    // its signal.
    QTRY_VERIFY2_WITH_TIMEOUT(!errors.isEmpty(), "the open port saw no error after the unplug",
                              3000);
    const QSerialPort::SerialPortError error = m_port->error();
    // Either code may report the loss of the device; any other one fails the test.
    QVERIFY2(error == QSerialPort::ResourceError || error == QSerialPort::ReadError,
             qPrintable(QString("unexpected error %1 after the unplug").arg(int(error))));
}

void TestSimulator::refusesMalformedInstructions_data()
{
    QTest::addColumn<QString>("instruction");

    QTest::newRow("unknown") << "unplug";
    QTest::newRow("mute without state") << "mute";
    QTest::newRow("mute after nothing") << "mute after 0";
    QTest::newRow("negative delay") << "delay -1";
    QTest::newRow("split without time") << "split 3";
    QTest::newRow("unknown escape") << R"(reply \q)";
    QTest::newRow("short hex escape") << R"(send \x4)";
    QTest::newRow("zero outcome") << "zero maybe";
    QTest::newRow("stream count") << "stream many";
    QTest::newRow("letter case") << "case mixed";
    QTest::newRow("padding count") << "pad some";
    QTest::newRow("restart without time") << "restart";
    QTest::newRow("twice without gap") << "twice";
    QTest::newRow("trickle without text") << "trickle 10 5";
    QTest::newRow("trickle every 0 ms") << "trickle 0 5 x";
    QTest::newRow("split at a word") << "split here 5";
    QTest::newRow("late without time") << "late";
    QTest::newRow("zero duration") << "zero ok soon";
    QTest::newRow("hold without state") << "hold";
    QTest::newRow("release none") << "release 0";
    // Well formed, but refused because no reply is being held.
    QTest::newRow("release with nothing held") << "release 1";
    QTest::newRow("echo without state") << "echo";
    QTest::newRow("lead without bytes") << "lead";
    QTest::newRow("prompt without text") << "prompt 10";
    QTest::newRow("progress of no procedure") << "progress volt 10 x";
    QTest::newRow("progress every 0 ms") << "progress zero 0 x";
    QTest::newRow("range form") << "range high";
    QTest::newRow("slow without time") << "slow";
    QTest::newRow("dtr without banner") << "dtr 100";
}

void TestSimulator::refusesMalformedInstructions()
{
    QFETCH(QString, instruction);

    // Registered before the instruction, and the test fails if no such warning comes, so a refusal
    // has to be logged as well as answered.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("instruction refused"));
    QVERIFY2(!m_sim->control(instruction), "a malformed instruction was acknowledged");
    // It changed nothing: the meter still answers normally.
    QCOMPARE(ask("FREQ?\n"), QByteArray("RETURN:FREQ 50MHz\n"));
}

void TestSimulator::endsWhenAsked_data()
{
    QTest::addColumn<int>("signal");

    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    // 0 is not a signal to send; it selects the row that closes the program's standard input
    // instead.
    QTest::newRow("end of input") << 0;
}

void TestSimulator::endsWhenAsked()
{
    QFETCH(int, signal);

    // A process of its own beside the one init() started, so that its exit status can be looked at
    // directly.
    QProcess sim;
    sim.start(SimulatedInstrument::programPath(), QStringList());
    QVERIFY(sim.waitForStarted());
    QVERIFY(sim.waitForReadyRead());
    // Waiting for the device line makes sure that the program is up before it is told to end.
    QVERIFY(sim.readLine().startsWith("/dev/"));
    if (signal == 0)
        sim.closeWriteChannel();
    else
        ::kill(pid_t(sim.processId()), signal);
    QVERIFY2(sim.waitForFinished(3000), "the simulator does not end");
    // A program killed by a signal it does not handle is reported as CrashExit, so this check and
    // the code 0 show that it ended by itself.
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
