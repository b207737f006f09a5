// The meter control alone, on the simulated instrument: the open and what each reply puts into
// the state, the silence rule and the doubt a lost reply leaves, the read-back before a row, the
// readings against the simulator's own account, and how operations queue, end and stop.
#include "metercontrol.h"
#include "meterstate.h"
#include "sentreplies.h"
#include "simulatedlink.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// A watchdog for waits that end on an event; no measure of speed.
constexpr int watchdogMs = 20000;

// Quick procedures, so that a result comes within a few event-loop turns.
const QStringList quickProcedures{QStringLiteral("--zero-ms"), QStringLiteral("20"),
                                  QStringLiteral("--cal-ms"), QStringLiteral("20")};

// What the callers of operations heard, in order.
struct Heard
{
    QList<LinkResult> results;
    LinkDone done()
    {
        return [this](const LinkResult &result) {
            results << result;
        };
    }
    bool wait(int count = 1)
    {
        return QTest::qWaitFor([&] { return results.size() >= count; }, watchdogMs);
    }
};

// A control opened on a freshly started simulated instrument, with waits short enough for
// tests. Nothing is polled unless a test asks for it.
struct SimulatedMeter
{
    SimulatedInstrument sim;
    MeterControl control;
    QString openFailure; // the reason of the last openFailed()

    SimulatedMeter()
    {
        control.setTimeouts(1000, 300);
        QObject::connect(
            &control, &MeterControl::openFailed,
            [this](MeterControl::OpenEnd, const QString &reason) { openFailure = reason; });
    }

    // Starts the simulator and opens the control on it: true once opened() came.
    bool open(const QStringList &simArguments = {},
              const MeterControl::IdentityCheck &check = MeterControl::IdentityCheck())
    {
        return sim.start(simArguments) && openAgain(check);
    }
    bool openAgain(const MeterControl::IdentityCheck &check = MeterControl::IdentityCheck())
    {
        QSignalSpy opened(&control, &MeterControl::opened);
        QSignalSpy failed(&control, &MeterControl::openFailed);
        if (!control.open(sim.devicePath(), 115200, check))
            return false;
        const bool ended
            = QTest::qWaitFor([&] { return !opened.isEmpty() || !failed.isEmpty(); }, watchdogMs);
        return ended && !opened.isEmpty() && control.isOpen();
    }

    const MeterState &state() const { return control.state(); }
    QSerialPort *port() { return control.link()->findChild<QSerialPort *>(); }

    // One "GET?" and whatever follows from it (the settings asked again); how it ended.
    LinkResult pollOnce()
    {
        std::optional<LinkResult> polled;
        const QMetaObject::Connection once
            = QObject::connect(&control, &MeterControl::polled, [&](const LinkResult &result) {
                  control.stopPolling();
                  polled = result;
              });
        control.startPolling(0);
        const bool ended = QTest::qWaitFor([&] { return polled && !control.isBusy(); }, watchdogMs);
        QObject::disconnect(once);
        return ended ? *polled : LinkResult{LinkResult::Stopped, QStringLiteral("no poll")};
    }
};

// The state's value for the setting a question asks, as a text a row can name.
QString held(const MeterState &state, const QString &command)
{
    const auto text = [](bool known, const QString &value) {
        return known ? value : QStringLiteral("unknown");
    };
    if (command == QLatin1String("FREQ?"))
        return text(bool(state.frequency()),
                    state.frequency()
                        ? state.frequency()->valueText() + state.frequency()->unitText()
                        : QString());
    if (command == QLatin1String("OFFS?"))
        return text(bool(state.offset()), QString::number(state.offset().value_or(0.0)));
    if (command == QLatin1String("AVER:COUN?"))
        return text(bool(state.averageCount()), QString::number(state.averageCount().value_or(0)));
    if (command == QLatin1String("REL?"))
        return text(bool(state.relative()),
                    state.relative().value_or(false) ? QStringLiteral("ON")
                                                     : QStringLiteral("OFF"));
    return text(bool(state.dBmUnit()),
                state.dBmUnit().value_or(false) ? QStringLiteral("dBm") : QStringLiteral("W"));
}

QStringList allQuestions()
{
    QStringList commands;
    for (const InstrumentSession::Question &q : InstrumentSession::settingQuestions)
        commands << QLatin1String(q.command);
    return commands;
}

// The replies to "GET?" a --states file holds, in the order they went out.
QVector<SentReply> readingsSent(const QString &states)
{
    QVector<SentReply> sent;
    for (const SentReply &reply : readSentReplies(states)) {
        if (reply.request == "GET?")
            sent << reply;
    }
    return sent;
}

// Every poll's end, with how many "GET?" the instrument had read by then: the simulator's own
// account then tells which request each reading answered.
class PollLog
{
public:
    struct Poll
    {
        LinkResult result;
        int requests = 0;
        qint64 atUs = 0;
        std::optional<MeterReading> reading;
    };

    explicit PollLog(SimulatedMeter &m)
    {
        connection = QObject::connect(
            &m.control, &MeterControl::polled, [this, &m](const LinkResult &result) {
                polls << Poll{result, int(m.sim.received().count("GET?\n")),
                              monotonicMicroseconds(), m.state().reading()};
            });
    }
    ~PollLog() { QObject::disconnect(connection); }
    PollLog(const PollLog &) = delete;
    PollLog &operator=(const PollLog &) = delete;

    QList<Poll> polls;

    QList<LinkResult::Outcome> outcomes(int from = 0) const
    {
        QList<LinkResult::Outcome> outcomes;
        for (int i = from; i < polls.size(); ++i)
            outcomes << polls.at(i).result.outcome;
        return outcomes;
    }
    bool waitFor(int count) const
    {
        return QTest::qWaitFor([&] { return polls.size() >= count; }, watchdogMs);
    }

    // Each reading answers the latest "GET?": its reply went out before the reading was taken,
    // and the line and the reading are what it said. Empty when so, else the first that is not.
    QString mismatch(const QString &states) const
    {
        int needed = 0;
        for (const Poll &poll : polls)
            needed = qMax(needed, poll.requests);
        QVector<SentReply> sent;
        const bool allSent = QTest::qWaitFor(
            [&] {
                sent = readingsSent(states);
                return sent.size() >= needed;
            },
            watchdogMs);
        if (!allSent)
            return QStringLiteral("%1 GET? read, %2 answered").arg(needed).arg(sent.size());
        for (int i = 0; i < polls.size(); ++i) {
            const Poll &poll = polls.at(i);
            if (!poll.result.confirmed())
                continue;
            if (poll.requests < 1 || poll.requests > sent.size())
                return QStringLiteral("poll %1: GET? %2 got no reply").arg(i).arg(poll.requests);
            const SentReply &reply = sent.at(poll.requests - 1);
            // As the link takes it: without the bytes that lead a line and carry nothing.
            QByteArray bytes = reply.reply;
            for (const char filler : {'\0', '\x11', '\x13'})
                bytes.replace(QByteArray(1, filler), QByteArray());
            const QString line = QString::fromUtf8(bytes).trimmed();
            if (reply.sentUs > poll.atUs || poll.result.answer != line || !poll.reading
                || poll.reading->powerText() != reply.reading
                || poll.reading->display != reply.display)
                return QStringLiteral("poll %1 took \"%2\", GET? %3 was answered \"%4\"")
                    .arg(i)
                    .arg(poll.result.answer, QString::number(poll.requests), line);
        }
        return QString();
    }

private:
    QMetaObject::Connection connection;
};

} // namespace

class TestMeterControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void openEnd_data();
    void openEnd();
    void openOnNoPort_fails();
    void replyIntoState_data();
    void replyIntoState();
    void lostReplyLeavesDoubtUntilAskedAgain();
    void twoUnansweredPolls_areSilent();
    void readBackAsksWhatNothingConfirmed();
    void readingIsWhatTheInstrumentSent();
    void heldReply_blocksNothingAndWhatIsAskedFollowsIt();
    void readingInFlightAtAChange_isNotTaken_data();
    void relativeReference_isTheReadingBeforeRelOn();
    void readingInFlightAtAChange_isNotTaken();
    void procedureOutcome_data();
    void procedureOutcome();
    void settingOutcome_data();
    void settingOutcome();
    void whileZeroWaits_nothingElseGoesOut();
    void close_stopsWhatIsInFlight_data();
    void close_stopsWhatIsInFlight();
    void unplug_endsEveryOperationLinkLost();
    void labInstrument_isDrivenAsAnyOther_data();
    void labInstrument_isDrivenAsAnyOther();
    void overRange_isNoReading_data();
    void overRange_isNoReading();
    void slowReadings_areAwaited_data();
    void slowReadings_areAwaited();
    void missedReading_itsLateReplyAnswersNoLaterPoll_data();
    void missedReading_itsLateReplyAnswersNoLaterPoll();
    void restartOnOpen_opensOnTheFirstTry_data();
    void restartOnOpen_opensOnTheFirstTry();
    void changeNobodySaw_isPairedWithNoReading_data();
    void changeNobodySaw_isPairedWithNoReading();
};

void TestMeterControl::initTestCase()
{
    qRegisterMetaType<MeterControl::OpenEnd>();
}

void TestMeterControl::openEnd_data()
{
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<QString>("refusal"); // what the identity check says; empty: it lets go on
    QTest::addColumn<MeterControl::OpenEnd>("end"); // unused when opened
    QTest::addColumn<QString>("failure"); // empty: opened
    QTest::addColumn<QByteArray>("bytes"); // several times over when askedAgain
    QTest::addColumn<bool>("askedAgain");

    using End = MeterControl::OpenEnd;
    const QByteArray all = "*IDN?\nFREQ?\nAVER:COUN?\nREL?\nOFFS?\nUNIT:POW?\n";
    QTest::newRow("answered") << QStringList{} << QString() << End::NoAnswer << QString() << all
                              << false;
    // While it may still be booting, an instrument that does not answer is asked again.
    QTest::newRow("no identity") << QStringList{"mute on"} << QString() << End::NoAnswer
                                 << "no identity" << QByteArray("*IDN?\n") << true;
    QTest::newRow("blank identity")
        << QStringList{"reply RETURN:IDN  \\n"} << QString() << End::NoAnswer << "no identity"
        << QByteArray("*IDN?\n") << false;
    QTest::newRow("identity refused by the check")
        << QStringList{} << "not the meter asked for" << End::Refused << "not the meter asked for"
        << QByteArray("*IDN?\n") << false;
    // The first question without a usable reply ends the open there.
    QTest::newRow("a question unanswered")
        << QStringList{"mute after 3"} << QString() << End::NoAnswer << "no usable reply to REL?"
        << QByteArray("*IDN?\nFREQ?\nAVER:COUN?\nREL?\n") << false;
}

void TestMeterControl::openEnd()
{
    QFETCH(QStringList, instructions);
    QFETCH(QString, refusal);
    QFETCH(MeterControl::OpenEnd, end);
    QFETCH(QString, failure);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, askedAgain);
    SimulatedMeter m;
    QVERIFY(m.sim.start());
    for (const QString &instruction : instructions)
        QVERIFY(m.sim.control(instruction));
    QSignalSpy opened(&m.control, &MeterControl::opened);
    QSignalSpy failed(&m.control, &MeterControl::openFailed);
    QString identitySeen;
    const auto check = [&](const QString &identity) {
        identitySeen = identity;
        return refusal;
    };

    QCOMPARE(m.openAgain(check), failure.isEmpty());

    QCOMPARE(opened.count(), failure.isEmpty() ? 1 : 0);
    QCOMPARE(failed.count(), failure.isEmpty() ? 0 : 1);
    if (!failure.isEmpty())
        QCOMPARE(failed.at(0).at(0).value<MeterControl::OpenEnd>(), end);
    QCOMPARE(m.openFailure, failure);
    if (!refusal.isEmpty())
        QCOMPARE(identitySeen,
                 QStringLiteral("OMX731 RF Power Meter,SIM-000731,FW 1.0 (simulated)"));
    // A failed open lets go of the port at once.
    QCOMPARE(m.control.link()->isOpen(), failure.isEmpty());
    const QByteArray received = m.sim.received();
    const int tries = askedAgain ? received.count(bytes) : 1;
    QVERIFY2(tries > 1 || !askedAgain, received.constData());
    QCOMPARE(received, bytes.repeated(tries));
    if (failure.isEmpty()) {
        QCOMPARE(m.state().identity(),
                 QStringLiteral("OMX731 RF Power Meter,SIM-000731,FW 1.0 (simulated)"));
        QCOMPARE(held(m.state(), QStringLiteral("FREQ?")), QStringLiteral("50MHz"));
    }
}

void TestMeterControl::openOnNoPort_fails()
{
    MeterControl control;
    QSignalSpy failed(&control, &MeterControl::openFailed);
    const QString name = QStringLiteral("/dev/omx731-no-such-port");

    QVERIFY(!control.open(name, 115200));

    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).value<MeterControl::OpenEnd>(),
             MeterControl::OpenEnd::PortNotOpened);
    QVERIFY2(failed.at(0).at(1).toString().startsWith(QStringLiteral("Failed to open ") + name),
             qPrintable(failed.at(0).at(1).toString()));
    QVERIFY(!control.isOpen() && !control.isOpening());
}

void TestMeterControl::replyIntoState_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reply"); // a control line's escapes
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("expected");

    QTest::newRow("frequency") << "FREQ?"
                               << "RETURN:FREQ 2.4GHz\\n"
                               << true << "2.4GHz";
    QTest::newRow("frequency in kHz, CR LF") << "FREQ?"
                                             << "RETURN:FREQ 500kHz\\r\\n"
                                             << true << "500KHz";
    QTest::newRow("bare number: answered, not known") << "FREQ?"
                                                      << "RETURN:FREQ 2400000000\\n"
                                                      << true << "unknown";
    QTest::newRow("garbage") << "FREQ?"
                             << "#%&!\\n"
                             << false << "unknown";
    QTest::newRow("offset") << "OFFS?"
                            << "return:offs -3.50dB\\n"
                            << true << "-3.5";
    QTest::newRow("offset nan") << "OFFS?"
                                << "RETURN:OFFS nan\\n"
                                << false << "unknown";
    QTest::newRow("averaging") << "AVER:COUN?"
                               << "RETURN:AVER:COUN 64\\n"
                               << true << "64";
    QTest::newRow("relative 1") << "REL?"
                                << "RETURN:REL 1\\n"
                                << true << "ON";
    QTest::newRow("relative unreadable: answered, not OFF") << "REL?"
                                                            << "RETURN:REL MAYBE\\n"
                                                            << true << "unknown";
    QTest::newRow("unit in lower case") << "UNIT:POW?"
                                        << "RETURN:UNIT:POW w\\n"
                                        << true << "W";
    QTest::newRow("unit unreadable") << "UNIT:POW?"
                                     << "RETURN:UNIT:POW mW\\n"
                                     << true << "unknown";
}

void TestMeterControl::replyIntoState()
{
    QFETCH(QString, command);
    QFETCH(QString, reply);
    QFETCH(bool, answered);
    QFETCH(QString, expected);
    // The open asks the identity and the questions in their order; the replies before the one
    // under test are usable ones.
    const QStringList usable{"RETURN:IDN OMX731,SN1,FW 1", "RETURN:FREQ 50MHz",
                             "RETURN:AVER:COUN 16", "RETURN:REL OFF", "RETURN:OFFS 0.00dB"};
    const int index = int(allQuestions().indexOf(command));
    QVERIFY(index >= 0);
    SimulatedMeter m;
    QVERIFY(m.sim.start());
    for (int i = 0; i <= index; ++i)
        QVERIFY(m.sim.control(QStringLiteral("reply ") + usable.at(i) + QStringLiteral("\\n")));
    QVERIFY(m.sim.control(QStringLiteral("reply ") + reply));
    QSignalSpy failed(&m.control, &MeterControl::openFailed);
    // What the state held when the open ended, before a failed one forgot it.
    QString heldAtEnd;
    const auto note = [&] {
        heldAtEnd = held(m.state(), command);
    };
    QObject::connect(&m.control, &MeterControl::opened, note);

    QCOMPARE(m.openAgain(), answered);

    if (answered) {
        QCOMPARE(heldAtEnd, expected);
        QCOMPARE(held(m.state(), command), expected);
    } else {
        QCOMPARE(m.openFailure, "no usable reply to " + command);
        QCOMPARE(held(m.state(), command), expected);
    }
}

void TestMeterControl::lostReplyLeavesDoubtUntilAskedAgain()
{
    SimulatedMeter m;
    QVERIFY(m.open());
    Heard offset;
    m.control.setOffset(3.0, offset.done());
    QVERIFY(offset.wait());
    QSignalSpy askedAgain(&m.control, &MeterControl::settingsAskedAgain);
    QCOMPARE(m.pollOnce().outcome, LinkResult::Confirmed);
    QVERIFY(m.state().reading());
    QVERIFY(!m.control.session().settingsInDoubt());

    // One lost reply: not yet silent, but nothing is known of what the instrument holds.
    QVERIFY(m.sim.control(QStringLiteral("mute on")));
    QCOMPARE(m.pollOnce().outcome, LinkResult::Unanswered);
    QVERIFY(m.control.isOpen());
    QVERIFY(m.control.session().settingsInDoubt());
    QVERIFY(!m.state().reading());
    for (const QString &command : allQuestions())
        QCOMPARE(held(m.state(), command), QStringLiteral("unknown"));
    QCOMPARE(askedAgain.count(), 0);

    // Back, and restarted meanwhile: only asking again after its next answered poll tells what
    // it holds.
    QVERIFY(m.sim.control(QStringLiteral("mute off")));
    QVERIFY(m.sim.control(QStringLiteral("restart 0")));
    m.sim.clearReceived();
    QCOMPARE(m.pollOnce().outcome, LinkResult::Confirmed);
    QCOMPARE(askedAgain.count(), 1);
    QVERIFY(!m.control.session().settingsInDoubt());
    QCOMPARE(m.sim.received(), QByteArray("GET?\nFREQ?\nAVER:COUN?\nREL?\nOFFS?\nUNIT:POW?\n"));
    QCOMPARE(held(m.state(), QStringLiteral("FREQ?")), QStringLiteral("50MHz"));
    QCOMPARE(held(m.state(), QStringLiteral("OFFS?")), QStringLiteral("0"));

    // A question without a usable answer keeps the doubt, and stops the asking there.
    QVERIFY(m.sim.control(QStringLiteral("mute on")));
    QCOMPARE(m.pollOnce().outcome, LinkResult::Unanswered);
    QVERIFY(m.sim.control(QStringLiteral("mute off")));
    QVERIFY(m.sim.control(QStringLiteral("reply RETURN:GET -20.00dBm,-20.00 dBm\\n")));
    QVERIFY(m.sim.control(QStringLiteral("reply #%&!\\n")));
    m.sim.clearReceived();
    QCOMPARE(m.pollOnce().outcome, LinkResult::Confirmed);
    QCOMPARE(askedAgain.count(), 2);
    QVERIFY(m.control.session().settingsInDoubt());
    QCOMPARE(m.sim.received(), QByteArray("GET?\nFREQ?\n"));
    QVERIFY(!m.state().frequency());

    // The next answered poll asks once more.
    m.sim.clearReceived();
    QCOMPARE(m.pollOnce().outcome, LinkResult::Confirmed);
    QCOMPARE(askedAgain.count(), 3);
    QVERIFY(!m.control.session().settingsInDoubt());
    QCOMPARE(m.sim.received(), QByteArray("GET?\nFREQ?\nAVER:COUN?\nREL?\nOFFS?\nUNIT:POW?\n"));
}

void TestMeterControl::twoUnansweredPolls_areSilent()
{
    SimulatedMeter m;
    QVERIFY(m.open());
    QSignalSpy silent(&m.control, &MeterControl::silent);
    QSignalSpy lost(&m.control, &MeterControl::lost);
    // One reading timed first: until then the wait is the instrument's own, however short the
    // link's.
    QSignalSpy answered(&m.control, &MeterControl::polled);
    m.control.startPolling(0);
    QVERIFY(answered.wait(watchdogMs));
    QList<LinkResult::Outcome> polls;
    QObject::connect(&m.control, &MeterControl::polled,
                     [&](const LinkResult &result) { polls << result.outcome; });
    QVERIFY(m.sim.control(QStringLiteral("mute on")));
    m.sim.clearReceived();

    QVERIFY(silent.wait(watchdogMs));
    QCOMPARE(polls, (QList<LinkResult::Outcome>{LinkResult::Unanswered, LinkResult::Unanswered}));
    QVERIFY(lost.isEmpty());
    // Closed at once, for every face alike: nothing more goes out.
    QVERIFY(!m.control.isOpen());
    QVERIFY(!m.control.link()->isOpen());
    QCOMPARE(m.sim.received(), QByteArray("GET?\nGET?\n"));
}

void TestMeterControl::readBackAsksWhatNothingConfirmed()
{
    SimulatedMeter m;
    QVERIFY(m.open());
    Heard settings;
    m.control.setFrequency(QStringLiteral("2.4"), QStringLiteral("GHz"), settings.done());
    m.control.setOffset(3.0, settings.done());
    QVERIFY(settings.wait(2));
    m.control.rowTaken();
    int rows = 0;
    const auto row = [&] {
        ++rows;
    };

    // Nothing confirmed since the row: both are read back.
    m.sim.clearReceived();
    m.control.readBackForRow(true, row);
    QTRY_COMPARE(rows, 1);
    QCOMPARE(m.sim.received(), QByteArray("FREQ?\nOFFS?\n"));
    m.control.rowTaken();

    // The frequency was confirmed since; the offset read back is not what was held (a restart
    // nobody saw), so the frequency is read back as well.
    m.control.setFrequency(QStringLiteral("1"), QStringLiteral("GHz"), settings.done());
    QVERIFY(settings.wait(3));
    QVERIFY(m.sim.control(QStringLiteral("restart 0")));
    m.sim.clearReceived();
    m.control.readBackForRow(true, row);
    QTRY_COMPARE(rows, 2);
    QCOMPARE(m.sim.received(), QByteArray("OFFS?\nFREQ?\n"));
    QCOMPARE(held(m.state(), QStringLiteral("FREQ?")), QStringLiteral("50MHz"));
    QCOMPARE(held(m.state(), QStringLiteral("OFFS?")), QStringLiteral("0"));
    m.control.rowTaken();

    // Nothing may be asked now: what nothing confirmed is unknown for the row. The setting asked
    // afterwards is the first line the instrument got.
    m.sim.clearReceived();
    m.control.readBackForRow(false, row);
    QCOMPARE(rows, 3);
    QVERIFY(!m.state().frequency());
    QVERIFY(!m.state().offset());
    m.control.setAverageCount(8, settings.done());
    QVERIFY(settings.wait(4));
    QCOMPARE(m.sim.received(), QByteArray("AVER:COUN 8\nAVER:COUN?\n"));
}

void TestMeterControl::readingIsWhatTheInstrumentSent()
{
    QTemporaryDir dir;
    const QString states = dir.filePath(QStringLiteral("states"));
    SimulatedMeter m;
    QVERIFY(m.open({QStringLiteral("--states"), states}));
    Heard settings;
    m.control.setRelative(true, settings.done());
    m.control.setPowerUnit(false, settings.done());
    QVERIFY(settings.wait(2));
    int taken = 0;
    int ended = 0;
    QObject::connect(&m.state(), &MeterState::readingTaken, [&] { ++taken; });
    QObject::connect(&m.state(), &MeterState::readingEnded, [&] { ++ended; });

    for (int i = 0; i < 3; ++i) {
        QCOMPARE(m.pollOnce().outcome, LinkResult::Confirmed);
        const std::optional<MeterReading> &reading = m.state().reading();
        QVERIFY(reading);
        const SentReply sent = readSentReplies(states).last();
        QCOMPARE(sent.request, QByteArray("GET?"));
        QCOMPARE(reading->powerText(), sent.reading);
        QCOMPARE(reading->display, sent.display);
        QCOMPARE(reading->relative, std::optional<bool>(sent.relative == QLatin1String("ON")));
        QCOMPARE(reading->dBmUnit, std::optional<bool>(sent.unit == QLatin1String("dBm")));
        QCOMPARE(reading->sequence, quint64(i + 1));
    }
    QCOMPARE(taken, 3);

    // "nan" converts to a number but measures nothing.
    QVERIFY(m.sim.control(QStringLiteral("reply RETURN:GET nan,nan dBm\\n")));
    QCOMPARE(m.pollOnce().outcome, LinkResult::Refused);
    QVERIFY(!m.state().reading());
    QCOMPARE(ended, 1);
}

void TestMeterControl::heldReply_blocksNothingAndWhatIsAskedFollowsIt()
{
    SimulatedMeter m;
    QVERIFY(m.open());
    QByteArray atPoll;
    QObject::connect(&m.control, &MeterControl::polled,
                     [&] { atPoll = atPoll.isNull() ? m.sim.received() : atPoll; });
    m.sim.clearReceived();
    QVERIFY(m.sim.control(QStringLiteral("hold on")));
    m.control.startPolling(0);
    QVERIFY(m.sim.waitForReceived("GET?\n")); // read, and its reply held

    // Meanwhile the thread serves everyone else: a setting asked returns at once, and a timer
    // of another face runs.
    Heard offset;
    m.control.setOffset(2.5, offset.done());
    QVERIFY(offset.results.isEmpty());
    QVERIFY(m.control.isBusy());
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    QTRY_VERIFY(timerRan);
    QVERIFY(atPoll.isNull());

    // The setting goes out right after the held exchange, before the next poll.
    QVERIFY(m.sim.control(QStringLiteral("release 1")));
    QVERIFY(m.sim.waitForReceived("GET?\nOFFS 2.50\n"));
    QCOMPARE(atPoll, QByteArray("GET?\n"));
    QVERIFY(m.sim.control(QStringLiteral("hold off")));
    QVERIFY(offset.wait());
    QCOMPARE(offset.results.at(0).outcome, LinkResult::Confirmed);
    QCOMPARE(m.state().offset(), std::optional<double>(2.5));
    QTRY_VERIFY2_WITH_TIMEOUT(m.sim.received().startsWith("GET?\nOFFS 2.50\nOFFS?\nGET?\n"),
                              m.sim.received().constData(), watchdogMs);
}

void TestMeterControl::procedureOutcome_data()
{
    QTest::addColumn<bool>("zeroing");
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<LinkResult::Outcome>("outcome");
    QTest::addColumn<QString>("answer");

    QTest::newRow("zero") << true << QStringList{} << 0 << LinkResult::Confirmed
                          << "RETURN:CAL:ZERO:OK";
    QTest::newRow("zero failed") << true << QStringList{"zero fail"} << 0 << LinkResult::Refused
                                 << "RETURN:CAL:ZERO:FAIL";
    QTest::newRow("calibration") << false << QStringList{} << 0 << LinkResult::Confirmed
                                 << "RETURN:CAL:OK";
    QTest::newRow("calibration failed")
        << false << QStringList{"cal fail"} << 0 << LinkResult::Refused << "RETURN:CAL:FAIL";
    // The other procedure's result is no result of this one.
    QTest::newRow("calibration answered with a zero's result")
        << false << QStringList{"reply RETURN:CAL:ZERO:OK\\n"} << 0 << LinkResult::Refused
        << "RETURN:CAL:ZERO:OK";
    QTest::newRow("zero answered with a calibration's result")
        << true << QStringList{"reply RETURN:CAL:OK\\n"} << 0 << LinkResult::Refused
        << "RETURN:CAL:OK";
    QTest::newRow("calibration answered with a zero's result, as the instrument spelt it")
        << false << QStringList{"reply return:cal:zero:ok\\n"} << 0 << LinkResult::Refused
        << "return:cal:zero:ok";
    // "OK" alone acknowledges the command: its own result follows.
    QTest::newRow("zero acknowledged, then its own result")
        << true << QStringList{"twice 5000"} << 0 << LinkResult::Confirmed << "RETURN:CAL:ZERO:OK";
    QTest::newRow("zero answered otherwise")
        << true << QStringList{"reply RETURN:ERR\\n"} << 0 << LinkResult::Refused << "RETURN:ERR";
    QTest::newRow("zero without a result")
        << true << QStringList{"zero silent"} << 300 << LinkResult::Unanswered << QString();
}

void TestMeterControl::procedureOutcome()
{
    QFETCH(bool, zeroing);
    QFETCH(QStringList, instructions);
    QFETCH(int, waitMs);
    QFETCH(LinkResult::Outcome, outcome);
    QFETCH(QString, answer);
    SimulatedMeter m;
    QVERIFY(m.open(quickProcedures));
    for (const QString &instruction : instructions)
        QVERIFY(m.sim.control(instruction));
    QList<bool> started;
    QList<LinkResult> ended;
    QObject::connect(&m.control, &MeterControl::procedureStarted,
                     [&](bool zero, const QString &client) {
                         started << zero;
                         QCOMPARE(client, QStringLiteral("client 7"));
                     });
    QObject::connect(&m.control, &MeterControl::procedureEnded,
                     [&](bool zero, const LinkResult &result, const QString &) {
                         QCOMPARE(zero, zeroing);
                         ended << result;
                     });
    Heard procedure;

    if (zeroing)
        m.control.zero(QStringLiteral("client 7"), waitMs, procedure.done());
    else
        m.control.calibrate(QStringLiteral("client 7"), waitMs, procedure.done());
    QVERIFY(m.control.procedureRunning());

    QVERIFY(procedure.wait());
    QCOMPARE(started, QList<bool>{zeroing});
    QCOMPARE(ended.size(), 1);
    QCOMPARE(procedure.results.at(0).answer, answer);
    QCOMPARE(procedure.results.at(0).outcome, outcome);
    QCOMPARE(ended.at(0).outcome, outcome);
    QVERIFY(!m.control.procedureRunning());
    // The control goes on: a setting asked next is sent and confirmed.
    m.control.setAverageCount(4, procedure.done());
    QVERIFY(procedure.wait(2));
    QCOMPARE(procedure.results.at(1).outcome, LinkResult::Confirmed);
}

void TestMeterControl::settingOutcome_data()
{
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<LinkResult::Outcome>("outcome");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("offset"); // what the state holds after it

    QTest::newRow("confirmed") << QStringList{} << LinkResult::Confirmed << "OK"
                               << "3";
    // Its read-back shows what the instrument holds instead.
    QTest::newRow("refused") << QStringList{"unconfirmed on"} << LinkResult::Refused << "RETURN:ERR"
                             << "0";
    // A lost reply leaves every setting in doubt.
    QTest::newRow("unanswered") << QStringList{"mute on"} << LinkResult::Unanswered << QString()
                                << "unknown";
}

void TestMeterControl::settingOutcome()
{
    QFETCH(QStringList, instructions);
    QFETCH(LinkResult::Outcome, outcome);
    QFETCH(QString, answer);
    QFETCH(QString, offset);
    SimulatedMeter m;
    QVERIFY(m.open());
    QCOMPARE(m.pollOnce().outcome, LinkResult::Confirmed);
    QVERIFY(m.state().reading());
    for (const QString &instruction : instructions)
        QVERIFY(m.sim.control(instruction));
    Heard setting;

    m.control.setOffset(3.0, setting.done());

    QVERIFY(setting.wait());
    QCOMPARE(setting.results.at(0).outcome, outcome);
    QCOMPARE(setting.results.at(0).answer, answer);
    QCOMPARE(held(m.state(), QStringLiteral("OFFS?")), offset);
    // What was measured before was measured at the old setting.
    QVERIFY(!m.state().reading());
    QCOMPARE(m.control.session().settingsInDoubt(), outcome == LinkResult::Unanswered);
}

void TestMeterControl::readingInFlightAtAChange_isNotTaken_data()
{
    QTest::addColumn<bool>("zeroing");
    QTest::newRow("a setting") << false;
    QTest::newRow("a zero") << true;
}

void TestMeterControl::readingInFlightAtAChange_isNotTaken()
{
    QFETCH(bool, zeroing);
    SimulatedMeter m;
    QVERIFY(m.open(quickProcedures));
    m.control.startPolling(0);
    QTRY_VERIFY_WITH_TIMEOUT(m.state().reading().has_value(), watchdogMs);
    m.control.stopPolling();
    QTRY_VERIFY_WITH_TIMEOUT(!m.control.isBusy(), watchdogMs);

    m.sim.clearReceived();
    QVERIFY(m.sim.control(QStringLiteral("hold on")));
    m.control.startPolling(0);
    QVERIFY(m.sim.waitForReceived("GET?\n")); // measured now, answered after the change is asked

    // The readout holds nothing from the moment the change is asked, and the reading that comes
    // after it, measured before it went out, is not taken.
    Heard change;
    if (zeroing)
        m.control.zero(QString(), 0, change.done());
    else
        m.control.setOffset(2.5, change.done());
    QVERIFY(!m.state().reading());
    std::optional<bool> readingAtPoll;
    const auto watch = QObject::connect(&m.control, &MeterControl::polled, [&] {
        if (!readingAtPoll)
            readingAtPoll = m.state().reading().has_value();
    });
    QVERIFY(m.sim.control(QStringLiteral("hold off")));
    QVERIFY(change.wait());
    QCOMPARE(change.results.at(0).outcome, LinkResult::Confirmed);
    QCOMPARE(readingAtPoll, std::optional<bool>(false));

    // The next poll's reading, measured after the change, is.
    QObject::disconnect(watch);
    QTRY_VERIFY_WITH_TIMEOUT(m.state().reading().has_value(), watchdogMs);
}

void TestMeterControl::relativeReference_isTheReadingBeforeRelOn()
{
    SimulatedMeter m;
    QVERIFY(m.open());
    QCOMPARE(m.state().relative(), std::optional<bool>(false));
    m.control.startPolling(0);
    QTRY_VERIFY_WITH_TIMEOUT(m.state().reading().has_value(), watchdogMs);
    QVERIFY(!m.state().relativeReference());

    // "REL ON" goes out: the reading held until then is the reference, and the readings that
    // follow do not replace it. Asked on again, the instrument captures anew, at the reading
    // held then.
    for (int asked = 0; asked < 2; ++asked) {
        const MeterReading before = *m.state().reading();
        Heard on;
        m.control.setRelative(true, on.done());
        QVERIFY(on.wait());
        QCOMPARE(on.results.at(0).outcome, LinkResult::Confirmed);
        QVERIFY(m.state().relativeReference());
        QCOMPARE(m.state().relativeReference()->sequence, before.sequence);
        QCOMPARE(m.state().relativeReference()->dBm, before.dBm);
        QTRY_VERIFY_WITH_TIMEOUT(m.state().reading()
                                     && m.state().reading()->sequence > before.sequence + 1,
                                 watchdogMs);
        QCOMPARE(m.state().relativeReference()->sequence, before.sequence);
    }

    // Off: none.
    Heard off;
    m.control.setRelative(false, off.done());
    QVERIFY(off.wait());
    QVERIFY(!m.state().relativeReference());
}

void TestMeterControl::whileZeroWaits_nothingElseGoesOut()
{
    SimulatedMeter m;
    QVERIFY(m.open(quickProcedures));
    m.control.rowTaken(); // the frequency and offset now want reading back
    m.sim.clearReceived();
    // Its result is held until the test lets it go: the zero waits for it as long as it takes.
    QVERIFY(m.sim.control(QStringLiteral("hold on")));
    QByteArray atResult;
    Heard zero;
    m.control.zero(QString(), 0, [&](const LinkResult &result) {
        atResult = m.sim.received();
        zero.results << result;
    });
    QVERIFY(m.sim.waitForReceived("CAL:ZERO\n"));

    // The discard before any command would throw the result away: a row's read-back asks
    // nothing, and a setting and the poll wait.
    int rows = 0;
    m.control.readBackForRow(true, [&] { ++rows; });
    QCOMPARE(rows, 1);
    QVERIFY(!m.state().frequency());
    QVERIFY(!m.state().offset());
    Heard offset;
    m.control.setOffset(2.5, offset.done());
    m.control.startPolling(0);
    m.control.pollNow();

    QVERIFY(m.sim.control(QStringLiteral("hold off")));
    QVERIFY(zero.wait());
    QCOMPARE(zero.results.at(0).outcome, LinkResult::Confirmed);
    QCOMPARE(zero.results.at(0).answer, QStringLiteral("RETURN:CAL:ZERO:OK"));
    QCOMPARE(atResult, QByteArray("CAL:ZERO\n"));
    // Then what waited goes out, and the poll after it.
    QVERIFY(offset.wait());
    QCOMPARE(offset.results.at(0).outcome, LinkResult::Confirmed);
    QTRY_VERIFY2_WITH_TIMEOUT(m.sim.received().startsWith("CAL:ZERO\nOFFS 2.50\nOFFS?\nGET?\n"),
                              m.sim.received().constData(), watchdogMs);
}

void TestMeterControl::close_stopsWhatIsInFlight_data()
{
    QTest::addColumn<bool>("procedure");
    QTest::addColumn<QByteArray>("released"); // read and answered before the close
    QTest::addColumn<QByteArray>("request"); // read before the close, its reply held

    QTest::newRow("setting") << false << QByteArray() << QByteArray("OFFS 5.00\n");
    QTest::newRow("setting's read-back")
        << false << QByteArray("OFFS 5.00\n") << QByteArray("OFFS 5.00\nOFFS?\n");
    QTest::newRow("zero") << true << QByteArray() << QByteArray("CAL:ZERO\n");
}

void TestMeterControl::close_stopsWhatIsInFlight()
{
    QFETCH(bool, procedure);
    QFETCH(QByteArray, released);
    QFETCH(QByteArray, request);
    SimulatedMeter m;
    QVERIFY(m.open(quickProcedures));
    m.sim.clearReceived();
    QVERIFY(m.sim.control(QStringLiteral("hold on")));
    Heard caller;
    if (procedure)
        m.control.zero(QString(), 0, caller.done());
    else
        m.control.setOffset(5.0, caller.done());
    if (!released.isEmpty()) {
        QVERIFY(m.sim.waitForReceived(released));
        QVERIFY(m.sim.control(QStringLiteral("release 1")));
    }
    QVERIFY(m.sim.waitForReceived(request));
    int procedureEnds = 0;
    QObject::connect(&m.control, &MeterControl::procedureEnded, [&] { ++procedureEnds; });

    m.control.close();

    QCOMPARE(caller.results.size(), 1);
    QCOMPARE(caller.results.at(0).outcome, LinkResult::Stopped);
    QCOMPARE(procedureEnds, procedure ? 1 : 0);
    QVERIFY(!m.control.isOpen());

    // The reply comes while the port is still open: the link takes nothing of it.
    LinkSignals emitted(m.control.link());
    QSignalSpy arrived(m.port(), &QSerialPort::readyRead);
    QVERIFY(m.sim.control(QStringLiteral("hold off")));
    QVERIFY(arrived.wait(watchdogMs));
    QVERIFY(m.control.link()->isOpen());
    QCOMPARE(emitted.emittedExcept(), QStringList{});
    QCOMPARE(caller.results.size(), 1);
    QCOMPARE(procedureEnds, procedure ? 1 : 0);
    QVERIFY(!m.state().offset());
    QCOMPARE(m.sim.received(), request);
}

void TestMeterControl::unplug_endsEveryOperationLinkLost()
{
    SimulatedMeter m;
    QVERIFY(m.open());
    QSignalSpy lost(&m.control, &MeterControl::lost);
    m.sim.clearReceived();
    QVERIFY(m.sim.control(QStringLiteral("hold on")));
    Heard callers;
    m.control.setOffset(5.0, callers.done());
    m.control.setAverageCount(4, callers.done());
    QVERIFY(m.sim.waitForReceived("OFFS 5.00\n"));

    QVERIFY(m.sim.control(QStringLiteral("vanish")));

    QVERIFY(lost.wait(watchdogMs));
    QCOMPARE(lost.count(), 1);
    QVERIFY(callers.wait(2));
    QCOMPARE(callers.results.size(), 2);
    for (const LinkResult &result : callers.results)
        QCOMPARE(result.outcome, LinkResult::LinkLost);
    QVERIFY(!m.control.isOpen());
    QVERIFY(!m.control.link()->isOpen());
}

void TestMeterControl::labInstrument_isDrivenAsAnyOther_data()
{
    QTest::addColumn<QStringList>("instructions");

    QTest::newRow("echo") << QStringList{"echo on"};
    QTest::newRow("lower case") << QStringList{"case lower"};
    QTest::newRow("upper case") << QStringList{"case upper"};
    QTest::newRow("CR LF, blanks before the line end") << QStringList{"crlf on", "pad 2"};
    QTest::newRow("XON and NUL before each line") << QStringList{"lead \\x11\\0"};
    QTest::newRow("a prompt after each reply") << QStringList{"prompt 10 >\\x20"};
    QTest::newRow("progress lines while zeroing") << QStringList{"progress zero 5 ZEROING"};
    QTest::newRow("all of them") << QStringList{"echo on",          "case lower",
                                                "crlf on",          "lead \\x11",
                                                "prompt 10 >\\x20", "progress zero 5 zeroing..."};
}

void TestMeterControl::labInstrument_isDrivenAsAnyOther()
{
    QFETCH(QStringList, instructions);
    QTemporaryDir dir;
    const QString states = dir.filePath(QStringLiteral("states"));
    SimulatedMeter m;
    QVERIFY(m.sim.start(quickProcedures + QStringList{QStringLiteral("--states"), states}));
    for (const QString &instruction : instructions)
        QVERIFY(m.sim.control(instruction));

    QVERIFY2(m.openAgain(), qPrintable(m.openFailure));
    QCOMPARE(m.state().identity().toLower(),
             QStringLiteral("omx731 rf power meter,sim-000731,fw 1.0 (simulated)"));
    QCOMPARE(held(m.state(), QStringLiteral("FREQ?")), QStringLiteral("50MHz"));

    // Each setting confirmed by its own answer, whatever came with it.
    Heard heard;
    m.control.setOffset(1.25, heard.done());
    m.control.setPowerUnit(false, heard.done());
    QVERIFY(heard.wait(2));
    for (const LinkResult &result : heard.results) {
        QCOMPARE(result.outcome, LinkResult::Confirmed);
        QCOMPARE(result.answer.toUpper(), QStringLiteral("OK"));
    }
    QCOMPARE(m.state().offset(), std::optional<double>(1.25));
    QCOMPARE(m.state().dBmUnit(), std::optional<bool>(false));

    PollLog log(m);
    QCOMPARE(m.pollOnce().outcome, LinkResult::Confirmed);
    QVERIFY(m.state().reading());
    QCOMPARE(log.mismatch(states), QString());

    m.control.zero(QString(), 0, heard.done());
    QVERIFY(heard.wait(3));
    QCOMPARE(heard.results.at(2).outcome, LinkResult::Confirmed);
    QCOMPARE(heard.results.at(2).answer.toUpper(), QStringLiteral("RETURN:CAL:ZERO:OK"));
    QVERIFY(!m.control.session().settingsInDoubt());
}

void TestMeterControl::overRange_isNoReading_data()
{
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<int>("range");

    QTest::newRow("SCPI overload") << QStringList{"range scpi"} << 1;
    QTest::newRow("OVER") << QStringList{"range over"} << 1;
    QTest::newRow("dashes") << QStringList{"range dashes"} << 1;
    QTest::newRow("UNDER") << QStringList{"range under"} << -1;
    QTest::newRow("SCPI overload in lower case") << QStringList{"case lower", "range scpi"} << 1;
    QTest::newRow("UNDER in lower case") << QStringList{"case lower", "range under"} << -1;
}

void TestMeterControl::overRange_isNoReading()
{
    QFETCH(QStringList, instructions);
    QFETCH(int, range);
    QTemporaryDir dir;
    const QString states = dir.filePath(QStringLiteral("states"));
    SimulatedMeter m;
    QVERIFY(m.open({QStringLiteral("--states"), states}));
    QCOMPARE(m.pollOnce().outcome, LinkResult::Confirmed);
    QVERIFY(m.state().reading());
    for (const QString &instruction : instructions)
        QVERIFY(m.sim.control(instruction));
    int taken = 0;
    QObject::connect(&m.state(), &MeterState::readingTaken, [&] { ++taken; });

    // The instrument answered, but measured no number to show, plot or record.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(m.pollOnce().outcome, LinkResult::Confirmed);
        QVERIFY(!m.state().reading());
        QCOMPARE(m.state().overRange(), range);
        QCOMPARE(m.state().overRangeDisplay(), readingsSent(states).last().display);
    }
    QCOMPARE(taken, 0);
    QVERIFY(!m.control.session().settingsInDoubt());

    // Back within range: a reading again, and the over-range is over.
    QVERIFY(m.sim.control(QStringLiteral("range off")));
    QCOMPARE(m.pollOnce().outcome, LinkResult::Confirmed);
    QVERIFY(m.state().reading());
    QCOMPARE(m.state().overRange(), 0);
    QCOMPARE(m.state().overRangeDisplay(), QString());
}

void TestMeterControl::slowReadings_areAwaited_data()
{
    QTest::addColumn<int>("averagingBefore");
    QTest::addColumn<int>("averagingAfter");
    QTest::addColumn<QString>("slow");

    // Each reading after the change takes longer than the link's own wait, and longer than the
    // wait the readings before it would call for.
    QTest::newRow("raised to 1024") << 16 << 1024 << "slow 2";
    QTest::newRow("raised from 1 to 64") << 1 << 64 << "slow 20";
}

void TestMeterControl::slowReadings_areAwaited()
{
    QFETCH(int, averagingBefore);
    QFETCH(int, averagingAfter);
    QFETCH(QString, slow);
    QTemporaryDir dir;
    const QString states = dir.filePath(QStringLiteral("states"));
    SimulatedMeter m;
    QVERIFY(m.open({QStringLiteral("--states"), states}));
    Heard setting;
    m.control.setAverageCount(averagingBefore, setting.done());
    QVERIFY(setting.wait());
    QVERIFY(m.sim.control(slow));
    QSignalSpy silent(&m.control, &MeterControl::silent);
    PollLog log(m);
    constexpr int readingsBefore = 3;
    constexpr int readingsAfter = 3;

    m.control.startPolling(0);
    QVERIFY(log.waitFor(readingsBefore));
    // Asked while polling: it goes between two polls.
    m.control.setAverageCount(averagingAfter, setting.done());
    QVERIFY(setting.wait(2));
    QCOMPARE(setting.results.at(1).outcome, LinkResult::Confirmed);
    const int changedAt = log.polls.size();
    QVERIFY(log.waitFor(changedAt + readingsAfter));
    m.control.stopPolling();
    QVERIFY(QTest::qWaitFor([&] { return !m.control.isBusy(); }, watchdogMs));

    QVERIFY(silent.isEmpty());
    QCOMPARE(log.outcomes().count(LinkResult::Confirmed), log.polls.size());
    QCOMPARE(log.mismatch(states), QString());
    QCOMPARE(m.state().averageCount(), std::optional<int>(averagingAfter));
}

void TestMeterControl::missedReading_itsLateReplyAnswersNoLaterPoll_data()
{
    QTest::addColumn<QStringList>("instructions");

    // One reading misses its wait, and comes later: the next "GET?" goes once it has gone by.
    QTest::newRow("one reply late")
        << QStringList{"late 1800", "reply RETURN:GET -11.11dBm,-11.11 dBm\\n"};
    // Every reading takes longer than the wait learnt: the wait grows after the one missed.
    QTest::newRow("readings slow down") << QStringList{"slow 100"};
}

void TestMeterControl::missedReading_itsLateReplyAnswersNoLaterPoll()
{
    QFETCH(QStringList, instructions);
    QTemporaryDir dir;
    const QString states = dir.filePath(QStringLiteral("states"));
    SimulatedMeter m;
    QVERIFY(m.open({QStringLiteral("--states"), states}));
    QSignalSpy silent(&m.control, &MeterControl::silent);
    PollLog log(m);
    m.control.startPolling(0);
    QVERIFY(log.waitFor(3));
    // In force for the next request, whichever poll is under way.
    for (const QString &instruction : instructions)
        QVERIFY(m.sim.control(instruction));
    const int from = log.polls.size();
    QVERIFY(QTest::qWaitFor([&] { return log.outcomes(from).count(LinkResult::Confirmed) >= 2; },
                            watchdogMs));
    m.control.stopPolling();
    QVERIFY(QTest::qWaitFor([&] { return !m.control.isBusy(); }, watchdogMs));

    QVERIFY(silent.isEmpty());
    QVERIFY(m.control.isOpen());
    QCOMPARE(log.outcomes(from).count(LinkResult::Unanswered), 1);
    QCOMPARE(log.outcomes(from).first(), LinkResult::Unanswered);
    QCOMPARE(log.mismatch(states), QString());
}

void TestMeterControl::restartOnOpen_opensOnTheFirstTry_data()
{
    QTest::addColumn<QStringList>("instructions");

    QTest::newRow("a banner") << QStringList{"dtr 1500 OMX731 READY"};
    QTest::newRow("a banner and a prompt")
        << QStringList{"dtr 1500 OMX731 READY", "prompt 10 >\\x20"};
    QTest::newRow("a banner led by a NUL, in CR LF")
        << QStringList{"dtr 1500 OMX731 READY", "lead \\0", "crlf on"};
}

void TestMeterControl::restartOnOpen_opensOnTheFirstTry()
{
    QFETCH(QStringList, instructions);
    SimulatedMeter m;
    // The instrument's own waits: a single identity query would wait all of one.
    constexpr int readWaitMs = 5000;
    m.control.setTimeouts(1000, readWaitMs);
    QVERIFY(m.sim.start());
    for (const QString &instruction : instructions)
        QVERIFY(m.sim.control(instruction));
    QSignalSpy failed(&m.control, &MeterControl::openFailed);
    QElapsedTimer clock;
    clock.start();

    QVERIFY2(m.openAgain(), qPrintable(m.openFailure));

    // Asked again while it boots, not after a whole read wait of a query lost to the restart.
    QVERIFY2(clock.elapsed() < readWaitMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(failed.isEmpty());
    QCOMPARE(m.state().identity(),
             QStringLiteral("OMX731 RF Power Meter,SIM-000731,FW 1.0 (simulated)"));
    QCOMPARE(held(m.state(), QStringLiteral("FREQ?")), QStringLiteral("50MHz"));
    const QByteArray questions = "FREQ?\nAVER:COUN?\nREL?\nOFFS?\nUNIT:POW?\n";
    const QByteArray received = m.sim.received();
    QVERIFY2(received.endsWith(questions), received.constData());
    const QByteArray asked = received.chopped(questions.size());
    QVERIFY2(asked.count("*IDN?\n") > 1
                 && asked == QByteArray("*IDN?\n").repeated(asked.count("*IDN?\n")),
             received.constData());
    // Every question after the identity was answered: nothing is in doubt, nothing asked again.
    QVERIFY(!m.control.session().settingsInDoubt());
    m.sim.clearReceived();
    QCOMPARE(m.pollOnce().outcome, LinkResult::Confirmed);
    Heard barrier;
    m.control.setAverageCount(16, barrier.done());
    QVERIFY(barrier.wait());
    QCOMPARE(m.sim.received(), QByteArray("GET?\nAVER:COUN 16\nAVER:COUN?\n"));
}

void TestMeterControl::changeNobodySaw_isPairedWithNoReading_data()
{
    QTest::addColumn<bool>("frequencySinceRow"); // the frequency was confirmed since the row
    QTest::addColumn<bool>("changedFirst"); // the change came before the reading

    QTest::newRow("after the reading, both read back") << false << false;
    QTest::newRow("after the reading, the offset found changed") << true << false;
    QTest::newRow("before the reading") << false << true;
}

void TestMeterControl::changeNobodySaw_isPairedWithNoReading()
{
    QFETCH(bool, frequencySinceRow);
    QFETCH(bool, changedFirst);
    QTemporaryDir dir;
    const QString states = dir.filePath(QStringLiteral("states"));
    SimulatedMeter m;
    QVERIFY(m.open({QStringLiteral("--states"), states}));
    Heard settings;
    m.control.setFrequency(QStringLiteral("2.4"), QStringLiteral("GHz"), settings.done());
    m.control.setOffset(3.0, settings.done());
    QVERIFY(settings.wait(2));
    m.control.rowTaken();
    if (frequencySinceRow) {
        m.control.setFrequency(QStringLiteral("1"), QStringLiteral("GHz"), settings.done());
        QVERIFY(settings.wait(3));
    }

    // Settings back to their defaults (a restart, the front panel) with nobody told.
    if (changedFirst)
        QVERIFY(m.sim.control(QStringLiteral("restart 0")));
    QCOMPARE(m.pollOnce().outcome, LinkResult::Confirmed);
    QVERIFY(m.state().reading());
    if (!changedFirst)
        QVERIFY(m.sim.control(QStringLiteral("restart 0")));
    std::optional<MeterReading> reading;
    QString frequency;
    QString offset;
    bool row = false;
    m.control.readBackForRow(true, [&] {
        row = true;
        reading = m.state().reading();
        frequency = held(m.state(), QStringLiteral("FREQ?"));
        offset = held(m.state(), QStringLiteral("OFFS?"));
    });
    QVERIFY(QTest::qWaitFor([&] { return row; }, watchdogMs));

    QCOMPARE(frequency, QStringLiteral("50MHz"));
    QCOMPARE(offset, QStringLiteral("0"));
    // A reading the row holds was taken at what the row says.
    if (reading) {
        const SentReply sent = readingsSent(states).last();
        QCOMPARE(reading->powerText(), sent.reading);
        QCOMPARE(sent.frequency, QStringLiteral("50MHz"));
        QCOMPARE(sent.offset, QStringLiteral("0.00"));
    }
}

QTEST_GUILESS_MAIN(TestMeterControl)
#include "tst_metercontrol.moc"
