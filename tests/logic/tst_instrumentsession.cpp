// The instrument session alone, on the simulated instrument: what each reply puts into the
// state, the silence rule and the doubt a lost reply leaves, and the read-back before a row.
#include "instrumentsession.h"
#include "sentreplies.h"
#include "simulatedlink.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Points into the session's own table, or is null when no entry has this exact text.
// replyIntoState() dereferences the result, so its command column must use the table's spelling.
const InstrumentSession::Question *question(const QString &command)
{
    for (const InstrumentSession::Question &q : InstrumentSession::settingQuestions) {
        if (command == QLatin1String(q.command))
            return &q;
    }
    return nullptr;
}

// The state's value for the setting a question asks, as a text a row can name.
QString held(const MeterState &state, const QString &command)
{
    // Both arguments are evaluated before the lambda chooses, so each call below has to form its
    // value even when the state holds none; hence the value_or() defaults and the check on the
    // frequency.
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
    // OFF and unknown are kept apart here, as the default false is not shown unless the state
    // holds a value.
    if (command == QLatin1String("REL?"))
        return text(bool(state.relative()),
                    state.relative().value_or(false) ? QStringLiteral("ON")
                                                     : QStringLiteral("OFF"));
    // Every command not matched above ends here, so a new setting question needs its own branch or
    // it would be reported as the power unit.
    return text(bool(state.dBmUnit()),
                state.dBmUnit().value_or(false) ? QStringLiteral("dBm") : QStringLiteral("W"));
}

// Brings the session to the point where identity and settings have been asked, and stops at the
// first failure. True means that all were answered, not that each value could be read.
bool askAll(InstrumentSession &session)
{
    if (!session.askIdentity())
        return false;
    for (const InstrumentSession::Question &q : InstrumentSession::settingQuestions) {
        if (!session.ask(q))
            return false;
    }
    return true;
}

} // namespace

// Each test, and each row of a table, starts its own simulator and session, so a muted or
// restarted instrument does not affect the next one.
class TestInstrumentSession : public QObject
{
    Q_OBJECT

private slots:
    void replyIntoState_data();
    void replyIntoState();
    void silenceRuleAndDoubt();
    void readBackAsksWhatNothingConfirmed();
    void readingIsWhatTheInstrumentSent();
};

void TestInstrumentSession::replyIntoState_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reply"); // a control line's escapes
    // Whether the reply counts as an answer is checked apart from the value it leaves: a reply can
    // be answered and still leave the setting unknown.
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("expected");

    QTest::newRow("frequency") << "FREQ?"
                               << "RETURN:FREQ 2.4GHz\\n"
                               << true << "2.4GHz";
    QTest::newRow("frequency in kHz, CR LF") << "FREQ?"
                                             << "RETURN:FREQ 500kHz\\r\\n"
                                             << true << "500KHz";
    // Without a unit the number could mean anything, so the session takes the reply as an answer
    // but does not assume hertz.
    QTest::newRow("bare number: answered, not known") << "FREQ?"
                                                      << "RETURN:FREQ 2400000000\\n"
                                                      << true << "unknown";
    QTest::newRow("garbage") << "FREQ?"
                             << "#%&!\\n"
                             << false << "unknown";
    // The header may come in lower case and the number with its dB; -3.50 is held as a number and
    // so shows as -3.5.
    QTest::newRow("offset") << "OFFS?"
                            << "return:offs -3.50dB\\n"
                            << true << "-3.5";
    // Unlike a frequency without a unit, an offset that is not a number does not even count as an
    // answer.
    QTest::newRow("offset nan") << "OFFS?"
                                << "RETURN:OFFS nan\\n"
                                << false << "unknown";
    QTest::newRow("averaging") << "AVER:COUN?"
                               << "RETURN:AVER:COUN 64\\n"
                               << true << "64";
    QTest::newRow("relative 1") << "REL?"
                                << "RETURN:REL 1\\n"
                                << true << "ON";
    // Taking every word but ON for OFF would record a state the instrument never reported.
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

void TestInstrumentSession::replyIntoState()
{
    QFETCH(QString, command);
    QFETCH(QString, reply);
    QFETCH(bool, answered);
    QFETCH(QString, expected);
    SimulatedLink meter;
    QVERIFY(meter.open());
    InstrumentSession session(&meter.link);
    session.begin();
    // Asked before the reply is prepared, because a prepared reply goes to the next query and the
    // identity question would use it up.
    QVERIFY(session.askIdentity());

    QVERIFY(meter.sim.control(QStringLiteral("reply ") + reply));
    QCOMPARE(session.ask(*question(command)), answered);
    QCOMPARE(held(session.state(), command), expected);
}

void TestInstrumentSession::silenceRuleAndDoubt()
{
    SimulatedLink meter;
    QVERIFY(meter.open());
    InstrumentSession session(&meter.link);
    session.begin();
    // Every setting has to be known first; otherwise the checks for "unknown" below would prove
    // nothing.
    QVERIFY(askAll(session));
    QCOMPARE(session.poll(), InstrumentSession::Poll::Answered);
    QVERIFY(session.state().reading());
    QVERIFY(!session.settingsInDoubt());

    // One lost reply: not yet silent, but nothing is known of what the instrument holds.
    QVERIFY(meter.sim.control(QStringLiteral("mute on")));
    // A single lost reply is enough for doubt: the reading and all five settings are dropped at
    // once, though the session does not call the instrument silent yet.
    QCOMPARE(session.poll(), InstrumentSession::Poll::Unanswered);
    QVERIFY(session.settingsInDoubt());
    QVERIFY(!session.state().reading());
    for (const InstrumentSession::Question &q : InstrumentSession::settingQuestions)
        QCOMPARE(held(session.state(), QLatin1String(q.command)), QStringLiteral("unknown"));
    // The second loss in a row makes it silent.
    QCOMPARE(session.poll(), InstrumentSession::Poll::Silent);

    // Back, and restarted meanwhile: only asking again tells what it holds.
    QVERIFY(meter.sim.control(QStringLiteral("mute off")));
    QVERIFY(meter.control({QStringLiteral("reply RETURN:GET -20.00dBm,-20.00 dBm\\n")}));
    // An answered poll brings a reading back but says nothing about the settings, so the doubt
    // stays.
    QCOMPARE(session.poll(), InstrumentSession::Poll::Answered);
    QVERIFY(session.settingsInDoubt());
    meter.sim.clearReceived();
    // With false from the callback all five questions go out. In readBackForRow() it works the
    // other way round: there false keeps the session from asking.
    QVERIFY(session.askSettingsAgain([] { return false; }));
    QVERIFY(!session.settingsInDoubt());
    // The comparison fixes the order of the questions as well as their number.
    QCOMPARE(meter.sim.received(), QByteArray("FREQ?\nAVER:COUN?\nREL?\nOFFS?\nUNIT:POW?\n"));
    QCOMPARE(held(session.state(), QStringLiteral("FREQ?")), QStringLiteral("50MHz"));

    // A question without a usable answer keeps the doubt, and stops the asking there.
    QVERIFY(meter.sim.control(QStringLiteral("mute on")));
    // Unanswered, not Silent: the replies received since the last silence have started the count
    // again.
    QCOMPARE(session.poll(), InstrumentSession::Poll::Unanswered);
    QVERIFY(meter.sim.control(QStringLiteral("mute off")));
    QVERIFY(meter.control({QStringLiteral("reply #%&!\\n")}));
    meter.sim.clearReceived();
    // True although the only answer was garbage, so a caller has to look at settingsInDoubt() to
    // learn whether the settings are known.
    QVERIFY(session.askSettingsAgain([] { return false; }));
    QVERIFY(session.settingsInDoubt());
    QCOMPARE(meter.sim.received(), QByteArray("FREQ?\n"));
    QVERIFY(!session.state().frequency());
}

void TestInstrumentSession::readBackAsksWhatNothingConfirmed()
{
    SimulatedLink meter;
    QVERIFY(meter.open());
    InstrumentSession session(&meter.link);
    session.begin();
    QVERIFY(askAll(session));
    meter.link.setFrequency(QStringLiteral("2.4"), QStringLiteral("GHz"));
    meter.link.setOffset(3.0);
    // Marks the point from which confirmations count. The two settings made above lie before it
    // and do not spare the next row a question.
    session.rowTaken();

    // Nothing confirmed since the row: both are read back.
    meter.sim.clearReceived();
    QVERIFY(session.readBackForRow([] { return true; }));
    // Only frequency and offset are read back for a row; averaging, relative mode and unit are not
    // asked.
    QCOMPARE(meter.sim.received(), QByteArray("FREQ?\nOFFS?\n"));
    session.rowTaken();

    // The frequency was confirmed since; the offset read back is not what was held (a restart
    // nobody saw), so the frequency is read back as well.
    meter.link.setFrequency(QStringLiteral("1"), QStringLiteral("GHz"));
    // The restart puts the simulator back to 50 MHz and offset 0 while the session still holds 1
    // GHz and 3 dB.
    QVERIFY(meter.sim.control(QStringLiteral("restart 0")));
    meter.sim.clearReceived();
    session.readBackForRow([] { return true; });
    // The offset goes first because it alone lacks a confirmation. Its answer, 0 instead of 3,
    // then triggers the frequency question; without that the row would carry 1 GHz.
    QCOMPARE(meter.sim.received(), QByteArray("OFFS?\nFREQ?\n"));
    QCOMPARE(held(session.state(), QStringLiteral("FREQ?")), QStringLiteral("50MHz"));
    QCOMPARE(held(session.state(), QStringLiteral("OFFS?")), QStringLiteral("0"));
    session.rowTaken();

    // Nothing may be asked now: what nothing confirmed is unknown for the row. The identity
    // asked afterwards is the first line the instrument got.
    meter.sim.clearReceived();
    QVERIFY(!session.readBackForRow([] { return false; }));
    // The 50 MHz and the offset 0 from the last read-back are dropped rather than reused for this
    // row.
    QVERIFY(!session.state().frequency());
    QVERIFY(!session.state().offset());
    // The line keeps its order, so a read-back question sent earlier would stand in front of *IDN?
    // in the record.
    QVERIFY(session.askIdentity());
    QCOMPARE(meter.sim.received(), QByteArray("*IDN?\n"));
}

void TestInstrumentSession::readingIsWhatTheInstrumentSent()
{
    // Declared before the simulator and so destroyed after it: the directory outlives the process
    // that writes its record there.
    QTemporaryDir dir;
    const QString states = dir.filePath(QStringLiteral("states"));
    SimulatedLink meter;
    QVERIFY(meter.open({QStringLiteral("--states"), states}));
    InstrumentSession session(&meter.link);
    session.begin();
    QVERIFY(askAll(session));
    meter.link.setMeasureState(QStringLiteral("ON"));
    meter.link.setPowerUnit(QStringLiteral("W"));
    // Connected after the setup, so the counts below cover only the polls of this test.
    QSignalSpy taken(&session.state(), &MeterState::readingTaken);
    QSignalSpy ended(&session.state(), &MeterState::readingEnded);

    for (int i = 0; i < 3; ++i) {
        QCOMPARE(session.poll(), InstrumentSession::Poll::Answered);
        const std::optional<MeterReading> &reading = session.state().reading();
        QVERIFY(reading);
        // The simulator's own record of what it just sent; the check of the request makes sure
        // that the last entry belongs to this poll.
        const SentReply sent = readSentReplies(states).last();
        QCOMPARE(sent.request, QByteArray("GET?"));
        // Compared as text, so a digit lost or rounded on the way through a double would show.
        QCOMPARE(reading->powerText(), sent.reading);
        QCOMPARE(reading->display, sent.display);
        // Compared as optionals: a reading that does not know its mode fails here even when OFF
        // was sent, because an empty optional is not equal to false.
        QCOMPARE(reading->relative, std::optional<bool>(sent.relative == QLatin1String("ON")));
        QCOMPARE(reading->dBmUnit, std::optional<bool>(sent.unit == QLatin1String("dBm")));
        // The numbering starts at 1 with the first reading; the questions asked during setup do
        // not advance it.
        QCOMPARE(reading->sequence, quint64(i + 1));
    }
    QCOMPARE(taken.count(), 3);

    // "nan" converts to a number but measures nothing.
    QVERIFY(meter.control({QStringLiteral("reply RETURN:GET nan,nan dBm\\n")}));
    QCOMPARE(session.poll(), InstrumentSession::Poll::Answered);
    QVERIFY(!session.state().reading());
    // Exactly one end: the three readings replaced each other without ending in between.
    QCOMPARE(ended.count(), 1);
}

// The serial port and the waits need an event loop, which a core application provides without a
// display.
QTEST_GUILESS_MAIN(TestInstrumentSession)
#include "tst_instrumentsession.moc"
