// The logger's connection against the simulated instrument on a pseudo-terminal: the open
// sequence and its rules, the poll, a silent instrument, an unplug, and the instrument found by
// its serial number among others, again after a re-plug under another device path; the row's
// read-back, also while a zero waits for its result, and a procedure's result; the service's
// metrics, which serve a frequency and offset only while they are known.
#include "controlremotemeter.h"
#include "instrumentsession.h"
#include "loggerservice.h"
#include "meterconnection.h"
#include "metricspublisher.h"
#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace {

const int readWaitMs = 400;
// Long enough for a loaded machine under the sanitizers; the events take milliseconds.
const int eventWaitMs = 8000;

QString identityOf(const QString &serial)
{
    return QStringLiteral("OMX731 RF Power Meter,%1,FW 1.0 (simulated)").arg(serial);
}

void shorten(MeterConnection &session)
{
    session.setTimeouts(500, readWaitMs);
    session.setRetryDelay(RetryDelay(100, 400));
}

// Counts the times the session's state forgot the frequency and the offset.
class Forgotten
{
public:
    explicit Forgotten(const MeterConnection &session)
    {
        const MeterState *state = &session.instrument();
        QObject::connect(
            state, &MeterState::frequencyChanged, &context,
            [this](const std::optional<InstrumentFrequency> &held) { frequency += held ? 0 : 1; });
        QObject::connect(state, &MeterState::offsetChanged, &context,
                         [this](const std::optional<double> &held) { offset += held ? 0 : 1; });
    }
    int frequency = 0;
    int offset = 0;

private:
    QObject context;
};

// Runs the read-back before a record row to its end; row, when given, runs when the row is taken.
bool takeRow(MeterConnection &session, const std::function<void()> &row = {})
{
    bool taken = false;
    session.readBackForRow([&taken, row] {
        if (row)
            row();
        taken = true;
    });
    return QTest::qWaitFor([&] { return taken; }, eventWaitMs);
}

// Waits until the instrument has received a poll after the first from bytes of its record: what
// the session asked before that has been read.
// The identity asked at least times times, and nothing else.
bool onlyAskedForIdentity(const QByteArray &received, int times)
{
    return received.count("*IDN?\n") >= times
        && QByteArray(received).replace("*IDN?\n", "").isEmpty();
}

bool polledAfter(const SimulatedInstrument &sim, int from)
{
    return QTest::qWaitFor([&] { return sim.received().indexOf("GET?\n", from) >= 0; },
                           eventWaitMs);
}

// Simulated meters behind links in a folder of the test's own, as in /dev/serial/by-id/: the
// candidates, in the order they were added.
class MetersById
{
public:
    bool add(const QString &serial)
    {
        meters.push_back(std::make_unique<SimulatedInstrument>());
        return byId.isValid() && meters.back()->start({QStringLiteral("--serial-number"), serial})
            && QFile::link(meters.back()->devicePath(), link(int(meters.size()) - 1));
    }
    SimulatedInstrument &meter(int index) { return *meters.at(index); }
    QString link(int index) const
    {
        return byId.filePath(QStringLiteral("usb-meter-%1").arg(index));
    }
    PortCandidates candidates() const
    {
        return PortCandidates({byId.filePath(QStringLiteral("*"))}, byId.path());
    }

private:
    QTemporaryDir byId;
    std::vector<std::unique_ptr<SimulatedInstrument>> meters;
};

QStringList *caughtMessages = nullptr;

void catchMessage(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    if (caughtMessages)
        *caughtMessages << msg;
}

} // namespace

class TestMeterConnection : public QObject
{
    Q_OBJECT

private slots:
    void opensAndPolls();
    void openEndsAtTheFirstUnusableReply_data();
    void openEndsAtTheFirstUnusableReply();
    void unusableMeasurementIsNoReading_data();
    void unusableMeasurementIsNoReading();
    void oneLateReplyIsNoLoss();
    void silentInstrumentIsLostAndOpenedAgain();
    void findsItsInstrumentBySerialAgainAfterReplug();
    void serialTryEndsAtItsOwnInstrument();
    void serialTryPassesOverASilentPort();
    void restartedInstrumentIsAskedAgain();
    void rowReadsBackWhatNothingConfirmed();
    void rowDuringAZeroAsksNothing_data();
    void rowDuringAZeroAsksNothing();
    void procedureEndsWithItsOwnResult_data();
    void procedureEndsWithItsOwnResult();
    void metricsLeaveOutWhatIsUnknown();
    void stopEndsTheGapInTheLog_data();
    void stopEndsTheGapInTheLog();
};

void TestMeterConnection::opensAndPolls()
{
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    MeterConnection session({sim.devicePath(), QString()}, PortCandidates());
    shorten(session);
    QSignalSpy opened(&session, &MeterConnection::opened);
    QSignalSpy frequency(session.control()->link(),
                         qOverload<double, QString>(&SerialLogic::updateFrequency));
    QSignalSpy readings(&session, &MeterConnection::reading);
    session.start();
    QVERIFY(opened.wait(eventWaitMs));
    QCOMPARE(opened.first().at(0).toString(), sim.devicePath());
    QCOMPARE(opened.first().at(1).toString(), identityOf("SIM-000731"));
    QCOMPARE(frequency.count(), 1);
    QCOMPARE(frequency.first().at(0).toDouble(), 50.0);
    QCOMPARE(frequency.first().at(1).toString(), QStringLiteral("MHz"));
    QVERIFY(QTest::qWaitFor([&] { return readings.count() >= 3; }, eventWaitMs));
    QVERIFY(sim.received().startsWith("*IDN?\nFREQ?\nAVER:COUN?\nREL?\nOFFS?\nUNIT:POW?\nGET?\n"));
    const double dBm = readings.last().at(0).toDouble();
    QVERIFY2(dBm < -15 && dBm > -25, qPrintable(QString::number(dBm)));
}

void TestMeterConnection::openEndsAtTheFirstUnusableReply_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QByteArray>("asked"); // what the instrument received before the open ended

    // Asked again and again while an instrument may still be booting.
    QTest::newRow("silent") << QStringList{"mute on"} << "no identity"
                            << QByteArray("*IDN?\n").repeated(2);
    QTest::newRow("empty identity")
        << QStringList{"reply RETURN:IDN \\n"} << "no identity" << QByteArray("*IDN?\n");
    QTest::newRow("garbage for FREQ?")
        << QStringList{"reply RETURN:IDN OMX731,SN9,FW\\n", "reply #%&!\\n"}
        << "no usable reply to FREQ?" << QByteArray("*IDN?\nFREQ?\n");
    QTest::newRow("another header for FREQ?")
        << QStringList{"reply RETURN:IDN OMX731,SN9,FW\\n", "reply RETURN:OFFS 1.00dB\\n"}
        << "no usable reply to FREQ?" << QByteArray("*IDN?\nFREQ?\n");
    QTest::newRow("no line end for REL?")
        << QStringList{"reply RETURN:IDN OMX731,SN9,FW\\n", "reply RETURN:FREQ 50MHz\\n",
                       "reply RETURN:AVER:COUN 16\\n", "reply RETURN:REL OFF"}
        << "no usable reply to REL?" << QByteArray("*IDN?\nFREQ?\nAVER:COUN?\nREL?\n");
}

void TestMeterConnection::openEndsAtTheFirstUnusableReply()
{
    QFETCH(QStringList, faults);
    QFETCH(QString, reason);
    QFETCH(QByteArray, asked);
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    for (const QString &fault : faults)
        QVERIFY(sim.control(fault));
    MeterConnection session({sim.devicePath(), QString()}, PortCandidates());
    shorten(session);
    session.setRetryDelay(RetryDelay(60000, 60000, 60000)); // one try only
    QSignalSpy failed(&session, &MeterConnection::openFailed);
    QSignalSpy opened(&session, &MeterConnection::opened);
    session.start();
    QVERIFY(failed.wait(eventWaitMs));
    QVERIFY2(failed.first().at(0).toString().endsWith(reason),
             qPrintable(failed.first().at(0).toString()));
    QCOMPARE(failed.first().at(1).toInt(), 60000);
    QCOMPARE(opened.count(), 0);
    QVERIFY(!session.control()->link()->isOpen());
    // Asked while it may be booting: how often, the row cannot know.
    if (asked == QByteArray("*IDN?\n").repeated(2))
        QVERIFY2(onlyAskedForIdentity(sim.received(), 2), sim.received().constData());
    else
        QCOMPARE(sim.received(), asked);
}

void TestMeterConnection::unusableMeasurementIsNoReading_data()
{
    QTest::addColumn<QString>("reply");
    QTest::newRow("first field no number") << "RETURN:GET abc,-1.00 dBm\\n";
    QTest::newRow("not a finite number") << "RETURN:GET nan,nan dBm\\n";
    QTest::newRow("three fields") << "RETURN:GET -1.00dBm,-1.00 dBm,x\\n";
    QTest::newRow("another query's reply") << "RETURN:FREQ 50MHz\\n";
    QTest::newRow("garbage") << "#%&!\\n";
}

void TestMeterConnection::unusableMeasurementIsNoReading()
{
    QFETCH(QString, reply);
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    MeterConnection session({sim.devicePath(), QString()}, PortCandidates());
    shorten(session);
    QSignalSpy opened(&session, &MeterConnection::opened);
    QSignalSpy noReading(&session, &MeterConnection::noReading);
    QSignalSpy readings(&session, &MeterConnection::reading);
    QSignalSpy lost(&session, &MeterConnection::lost);
    session.start();
    QVERIFY(opened.wait(eventWaitMs));
    QVERIFY(readings.wait(eventWaitMs));
    QVERIFY(sim.control(QStringLiteral("reply ") + reply));
    QVERIFY(noReading.wait(eventWaitMs));
    // Nothing the instrument did not measure passes for a reading, and the poll goes on.
    for (const QList<QVariant> &reading : qAsConst(readings))
        QVERIFY2(reading.at(1).toString() != QLatin1String("-1.00 dBm"),
                 qPrintable(reading.at(1).toString()));
    readings.clear();
    QVERIFY(readings.wait(eventWaitMs));
    QCOMPARE(noReading.count(), 1);
    QCOMPARE(lost.count(), 0);
}

void TestMeterConnection::oneLateReplyIsNoLoss()
{
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    MeterConnection session({sim.devicePath(), QString()}, PortCandidates());
    shorten(session);
    QSignalSpy opened(&session, &MeterConnection::opened);
    QSignalSpy lost(&session, &MeterConnection::lost);
    QSignalSpy noReading(&session, &MeterConnection::noReading);
    QSignalSpy readings(&session, &MeterConnection::reading);
    session.start();
    QVERIFY(opened.wait(eventWaitMs));
    // The first reading after an open may take as long as the instrument's own wait; once one
    // is timed, the wait follows what the readings take.
    QVERIFY(readings.wait(eventWaitMs));
    // Later than a reading's wait: the link's, and a second beyond what the readings took.
    QVERIFY(sim.control(QStringLiteral("late %1").arg(readWaitMs + 1100)));
    QVERIFY(noReading.wait(eventWaitMs));
    readings.clear();
    QVERIFY(QTest::qWaitFor([&] { return readings.count() >= 3; }, eventWaitMs));
    QCOMPARE(lost.count(), 0);
    QCOMPARE(noReading.count(), 1);
}

void TestMeterConnection::silentInstrumentIsLostAndOpenedAgain()
{
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    MeterConnection session({sim.devicePath(), QString()}, PortCandidates());
    shorten(session);
    QSignalSpy opened(&session, &MeterConnection::opened);
    QSignalSpy lost(&session, &MeterConnection::lost);
    QSignalSpy timeouts(&session, &MeterConnection::readTimedOut);
    QSignalSpy failed(&session, &MeterConnection::openFailed);
    session.start();
    QVERIFY(opened.wait(eventWaitMs));
    QSignalSpy readings(&session, &MeterConnection::reading);
    QVERIFY(readings.wait(eventWaitMs));
    QVERIFY(sim.control(QStringLiteral("mute on")));
    QVERIFY(lost.wait(eventWaitMs));
    QVERIFY2(lost.first().at(0).toString().contains(QLatin1String("silent")),
             qPrintable(lost.first().at(0).toString()));
    QCOMPARE(timeouts.count(), MeterConnection::silentPollLimit);
    QVERIFY(!session.control()->link()->isOpen());
    // Tries go on while it stays silent, then it is opened again.
    QVERIFY(failed.wait(eventWaitMs));
    QVERIFY(sim.control(QStringLiteral("mute off")));
    QVERIFY(QTest::qWaitFor([&] { return opened.count() == 2; }, eventWaitMs));
    QVERIFY(session.isPolling());
}

void TestMeterConnection::findsItsInstrumentBySerialAgainAfterReplug()
{
    // Links in a folder of the test's own play the part of /dev/serial/by-id/.
    QTemporaryDir byId;
    QVERIFY(byId.isValid());
    SimulatedInstrument other;
    auto wanted = std::make_unique<SimulatedInstrument>();
    QVERIFY(other.start({QStringLiteral("--serial-number"), QStringLiteral("SN-OTHER")}));
    QVERIFY(wanted->start({QStringLiteral("--serial-number"), QStringLiteral("SN-WANTED")}));
    const QString otherLink = byId.filePath(QStringLiteral("usb-meter-a"));
    const QString wantedLink = byId.filePath(QStringLiteral("usb-meter-b"));
    QVERIFY(QFile::link(other.devicePath(), otherLink));
    QVERIFY(QFile::link(wanted->devicePath(), wantedLink));

    MeterConnection session({QString(), QStringLiteral("SN-WANTED")},
                            PortCandidates({byId.filePath(QStringLiteral("*"))}, byId.path()));
    shorten(session);
    // Once the try after the loss found only the other meter, the next waits a minute: only a
    // look at the ports present can find the wanted one back within the test's wait.
    session.setRetryDelay(RetryDelay(60000, 60000, 100, 100));
    QSignalSpy opened(&session, &MeterConnection::opened);
    QSignalSpy lost(&session, &MeterConnection::lost);
    QSignalSpy failed(&session, &MeterConnection::openFailed);
    session.start();
    QVERIFY(opened.wait(eventWaitMs));
    QCOMPARE(opened.first().at(0).toString(), wantedLink);
    QCOMPARE(opened.first().at(1).toString(), identityOf("SN-WANTED"));
    // The other meter was asked who it is, and nothing more.
    QCOMPARE(other.received(), QByteArray("*IDN?\n"));

    // Unplugged, then back on another device path under its stable name. The new one starts
    // first, so that it cannot get the freed pseudo-terminal's number.
    auto replugged = std::make_unique<SimulatedInstrument>();
    QVERIFY(replugged->start({QStringLiteral("--serial-number"), QStringLiteral("SN-WANTED")}));
    // The stable name goes with the adapter: left dangling, it would point at a pseudo-terminal
    // number that another test's simulator may be given next.
    QVERIFY(QFile::remove(wantedLink));
    QVERIFY(wanted->control(QStringLiteral("vanish")));
    QVERIFY(lost.wait(eventWaitMs));
    QVERIFY(failed.wait(eventWaitMs));
    QVERIFY2(failed.last().at(0).toString().contains(QLatin1String("serial SN-OTHER")),
             qPrintable(failed.last().at(0).toString()));
    QCOMPARE(failed.last().at(1).toInt(), 60000);
    wanted = std::move(replugged);
    QVERIFY(QFile::link(wanted->devicePath(), wantedLink));
    QVERIFY(QTest::qWaitFor([&] { return opened.count() == 2; }, eventWaitMs));
    QCOMPARE(opened.last().at(0).toString(), wantedLink);
    QVERIFY(wanted->received().startsWith("*IDN?\nFREQ?\n"));
}

void TestMeterConnection::serialTryEndsAtItsOwnInstrument()
{
    // The instrument asked for gives its identity, then garbles FREQ?: no other port holds it, so
    // the try ends there and the next one starts with it again.
    MetersById ports;
    QVERIFY(ports.add(QStringLiteral("SN-WANTED")));
    QVERIFY(ports.add(QStringLiteral("SN-OTHER")));
    QVERIFY(ports.meter(0).control(
        QStringLiteral("reply RETURN:IDN %1\\n").arg(identityOf(QStringLiteral("SN-WANTED")))));
    QVERIFY(ports.meter(0).control(QStringLiteral("reply #%&!\\n")));
    MeterConnection session({QString(), QStringLiteral("SN-WANTED")}, ports.candidates());
    shorten(session);
    QSignalSpy opened(&session, &MeterConnection::opened);
    QSignalSpy failed(&session, &MeterConnection::openFailed);
    session.start();
    QVERIFY(opened.wait(eventWaitMs));
    QCOMPARE(opened.first().at(0).toString(), ports.link(0));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(0).toString(),
             ports.link(0) + QStringLiteral(": no usable reply to FREQ?"));
    // Opened by the try after the one that failed: the other meter was never asked.
    QCOMPARE(ports.meter(1).received(), QByteArray());
}

void TestMeterConnection::serialTryPassesOverASilentPort()
{
    // Between another meter and the one asked for, a port that answers nothing: the try goes on
    // to the next port, whatever the meter before it said.
    MetersById ports;
    QVERIFY(ports.add(QStringLiteral("SN-OTHER")));
    QVERIFY(ports.add(QStringLiteral("SN-SILENT")));
    QVERIFY(ports.add(QStringLiteral("SN-WANTED")));
    QVERIFY(ports.meter(1).control(QStringLiteral("mute on")));
    MeterConnection session({QString(), QStringLiteral("SN-WANTED")}, ports.candidates());
    shorten(session);
    QSignalSpy opened(&session, &MeterConnection::opened);
    QSignalSpy failed(&session, &MeterConnection::openFailed);
    session.start();
    QVERIFY(opened.wait(eventWaitMs));
    QCOMPARE(opened.first().at(0).toString(), ports.link(2));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(ports.meter(0).received(), QByteArray("*IDN?\n"));
    // Asked again and again while it might still be booting.
    QVERIFY2(onlyAskedForIdentity(ports.meter(1).received(), 2),
             ports.meter(1).received().constData());
}

// Opens a session on sim and has the instrument hold 2.4 GHz and 5 dB, confirmed.
static bool openAtNonDefaults(MeterConnection &session, QSignalSpy &opened)
{
    shorten(session);
    session.start();
    if (!opened.wait(eventWaitMs))
        return false;
    QList<LinkResult> settled;
    const LinkDone done = [&settled](const LinkResult &result) {
        settled << result;
    };
    session.control()->setFrequency(QStringLiteral("2.4"), QStringLiteral("GHz"), done);
    session.control()->setOffset(5.0, done);
    if (!QTest::qWaitFor([&] { return settled.size() == 2; }, eventWaitMs))
        return false;
    return settled.at(0).confirmed() && settled.at(1).confirmed() && session.isPolling();
}

void TestMeterConnection::restartedInstrumentIsAskedAgain()
{
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    MeterConnection session({sim.devicePath(), QString()}, PortCandidates());
    QSignalSpy opened(&session, &MeterConnection::opened);
    QVERIFY(openAtNonDefaults(session, opened));
    QSignalSpy frequency(session.control()->link(),
                         qOverload<double, QString>(&SerialLogic::updateFrequency));
    QSignalSpy offset(session.control()->link(), &SerialLogic::updateOffset);
    Forgotten forgotten(session);
    QSignalSpy lost(&session, &MeterConnection::lost);
    QSignalSpy askedAgain(session.control(), &MeterControl::settingsAskedAgain);

    // Silent for less than two polls, then at its defaults, in CR LF lines.
    QVERIFY(sim.control(QStringLiteral("crlf on")));
    QVERIFY(sim.control(QStringLiteral("restart 700")));
    QVERIFY(QTest::qWaitFor([&] { return forgotten.frequency > 0; }, eventWaitMs));
    QVERIFY(forgotten.offset > 0);
    QVERIFY(QTest::qWaitFor([&] { return !offset.isEmpty(); }, eventWaitMs));
    QVERIFY(askedAgain.wait(eventWaitMs));
    QCOMPARE(frequency.last().at(0).toDouble(), 50.0);
    QCOMPARE(frequency.last().at(1).toString(), QStringLiteral("MHz"));
    QCOMPARE(offset.last().at(0).toDouble(), 0.0);
    QVERIFY(lost.isEmpty());
    // The questions after the identity, once at the open and once after the silence.
    QCOMPARE(sim.received().count("FREQ?\nAVER:COUN?\nREL?\nOFFS?\nUNIT:POW?\n"), 2);
}

void TestMeterConnection::rowReadsBackWhatNothingConfirmed()
{
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    MeterConnection session({sim.devicePath(), QString()}, PortCandidates());
    QSignalSpy opened(&session, &MeterConnection::opened);
    QVERIFY(openAtNonDefaults(session, opened));
    QSignalSpy offset(session.control()->link(), &SerialLogic::updateOffset);
    Forgotten forgotten(session);

    // Confirmed since the last row: nothing is asked, as the poll after the row shows.
    const QByteArray before = sim.received();
    QByteArray atRow;
    QVERIFY(takeRow(session, [&] { atRow = sim.received(); }));
    QVERIFY(polledAfter(sim, atRow.size()));
    QCOMPARE(sim.received().count("OFFS?"), before.count("OFFS?"));

    // A restart nobody saw (no command went unanswered): the next row asks.
    QVERIFY(sim.control(QStringLiteral("restart 0")));
    QVERIFY(takeRow(session, [&] { atRow = sim.received(); }));
    QCOMPARE(offset.last().at(0).toDouble(), 0.0);
    QVERIFY(atRow.endsWith("FREQ?\nOFFS?\n"));
    QCOMPARE(forgotten.frequency, 0);
    QCOMPARE(forgotten.offset, 0);

    // Nothing can be asked of a silent instrument: both are unknown for the row.
    QVERIFY(sim.control(QStringLiteral("mute on")));
    QVERIFY(takeRow(session));
    QVERIFY(forgotten.frequency > 0);
    QVERIFY(forgotten.offset > 0);
}

void TestMeterConnection::rowDuringAZeroAsksNothing_data()
{
    QTest::addColumn<bool>("rowBefore"); // a row was taken since the open
    QTest::addColumn<bool>("known"); // the row holds the frequency and the offset
    QTest::newRow("confirmed since the last row") << false << true;
    QTest::newRow("nothing confirmed since the last row") << true << false;
}

void TestMeterConnection::rowDuringAZeroAsksNothing()
{
    // A query while the instrument zeroes would have its result thrown away with the input
    // discarded before it: the row takes what the state holds and asks nothing.
    QFETCH(bool, rowBefore);
    QFETCH(bool, known);
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    MeterConnection session({sim.devicePath(), QString()}, PortCandidates());
    shorten(session);
    QSignalSpy opened(&session, &MeterConnection::opened);
    session.start();
    QVERIFY(opened.wait(eventWaitMs));
    if (rowBefore)
        QVERIFY(takeRow(session));

    ControlRemoteMeter remote(session.control());
    std::optional<RemoteResult> zeroed;
    remote.zero(QStringLiteral("127.0.0.1:5025"),
                [&zeroed](const RemoteResult &result) { zeroed = result; });
    QVERIFY(QTest::qWaitFor([&] { return sim.received().endsWith("CAL:ZERO\n"); }, eventWaitMs));
    const int zeroAt = sim.received().size();
    bool zeroing = false;
    std::optional<InstrumentFrequency> frequency;
    std::optional<double> offset;
    QVERIFY(takeRow(session, [&] {
        zeroing = !zeroed;
        frequency = session.instrument().frequency();
        offset = session.instrument().offset();
    }));
    // Taken at its tick, not after the result.
    QVERIFY(zeroing);
    QCOMPARE(frequency.has_value(), known);
    QCOMPARE(offset.has_value(), known);
    if (known) {
        QVERIFY(*frequency == InstrumentFrequency(50.0, InstrumentFrequency::Unit::MHz));
        QCOMPARE(*offset, 0.0);
    }

    QVERIFY(QTest::qWaitFor([&] { return zeroed.has_value(); }, eventWaitMs));
    QCOMPARE(zeroed->outcome, RemoteResult::Confirmed);
    // Nothing went out between the zero and the poll after its result.
    QVERIFY(polledAfter(sim, zeroAt));
    const QByteArray after = sim.received().mid(zeroAt);
    QVERIFY2(after.startsWith("GET?\n"), after.constData());
}

void TestMeterConnection::procedureEndsWithItsOwnResult_data()
{
    QTest::addColumn<bool>("zeroing");
    QTest::addColumn<QString>("answer"); // sent in place of the result; empty: the result itself
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("told");
    QTest::newRow("calibration") << false << QString() << int(LinkResult::Confirmed)
                                 << "RETURN:CAL:OK";
    QTest::newRow("calibration answered by a zero's result")
        << false << "RETURN:CAL:ZERO:OK" << int(LinkResult::Refused) << "RETURN:CAL:ZERO:OK";
    QTest::newRow("zero answered by a calibration's result")
        << true << "RETURN:CAL:OK" << int(LinkResult::Refused) << "RETURN:CAL:OK";
    QTest::newRow("calibration answered otherwise")
        << false << "RETURN:ERR" << int(LinkResult::Refused) << "RETURN:ERR";
}

void TestMeterConnection::procedureEndsWithItsOwnResult()
{
    QFETCH(bool, zeroing);
    QFETCH(QString, answer);
    QFETCH(int, outcome);
    QFETCH(QString, told);
    SimulatedInstrument sim;
    QVERIFY(sim.start({QStringLiteral("--cal-ms"), QStringLiteral("500")}));
    MeterConnection session({sim.devicePath(), QString()}, PortCandidates());
    shorten(session);
    QSignalSpy opened(&session, &MeterConnection::opened);
    session.start();
    QVERIFY(opened.wait(eventWaitMs));
    // No poll in the way: the instrument's next request is the procedure.
    MeterControl *control = session.control();
    control->stopPolling();
    QVERIFY(QTest::qWaitFor([&] { return !control->link()->isBusy(); }, eventWaitMs));
    if (!answer.isEmpty())
        QVERIFY(sim.control(QStringLiteral("reply %1\\n").arg(answer)));

    std::optional<LinkResult> ended;
    const LinkDone done = [&ended](const LinkResult &result) {
        ended = result;
    };
    if (zeroing)
        control->zero(QString(), MeterControl::procedureWaitMs, done);
    else
        control->calibrate(QString(), MeterControl::procedureWaitMs, done);
    QVERIFY(QTest::qWaitFor([&] { return ended.has_value(); }, eventWaitMs));
    QCOMPARE(int(ended->outcome), outcome);
    QCOMPARE(ended->answer, told);
    QVERIFY(sim.received().endsWith(zeroing ? "CAL:ZERO\n" : "CAL\n"));
}

void TestMeterConnection::metricsLeaveOutWhatIsUnknown()
{
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    QTemporaryDir records;
    LoggerService::Settings settings;
    settings.target = {sim.devicePath(), QString()};
    settings.recordFolder = records.path();
    settings.everySeconds = 3600;
    LoggerService service(settings, PortCandidates());
    MeterConnection &session = *service.session();
    QSignalSpy opened(&session, &MeterConnection::opened);
    Forgotten forgotten(session);
    QVERIFY(openAtNonDefaults(session, opened));
    const MeterMetrics &served = service.metrics()->metrics();
    QCOMPARE(served.frequencyHz, std::optional<double>(2.4e9));
    QCOMPARE(served.offsetDb, std::optional<double>(5.0));

    // A poll lost to a restart: from then on the instrument may hold its defaults, so neither
    // series is served until the instrument has told them again.
    QVERIFY(sim.control(QStringLiteral("restart 700")));
    QVERIFY(QTest::qWaitFor([&] { return forgotten.offset > 0; }, eventWaitMs));
    QVERIFY(!served.frequencyHz);
    QVERIFY(!served.offsetDb);
    const QString text = QString::fromStdString(served.text());
    QVERIFY2(!text.contains(QLatin1String(MetricNames::frequency)), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String(MetricNames::offset)), qPrintable(text));
    QVERIFY(QTest::qWaitFor([&] { return served.offsetDb.has_value(); }, eventWaitMs));
    QCOMPARE(served.frequencyHz, std::optional<double>(50e6));
    QCOMPARE(served.offsetDb, std::optional<double>(0.0));
}

void TestMeterConnection::stopEndsTheGapInTheLog_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QString>("logged");
    QTest::newRow("a second") << 1000
                              << "gap from 2026-03-01 10:00:00 to 2026-03-01 10:00:01 (stopped)";
    // Shorter than a second: no gap, and nothing to log.
    QTest::newRow("shorter") << 400 << QString();
}

void TestMeterConnection::stopEndsTheGapInTheLog()
{
    QFETCH(int, gapMs);
    QFETCH(QString, logged);
    QTemporaryDir scratch;
    LoggerService::Settings settings;
    settings.target = {scratch.filePath(QStringLiteral("no-such-port")), QString()};
    settings.recordFolder = scratch.path();
    settings.everySeconds = 3600;
    QDateTime now(QDate(2026, 3, 1), QTime(10, 0));
    qint64 steadyMs = 0;
    LoggerService service(
        settings, PortCandidates(), nullptr, [&] { return now; }, [&] { return steadyMs; });
    QSignalSpy failed(service.session(), &MeterConnection::openFailed);
    QVERIFY(service.start());
    QVERIFY(failed.wait(eventWaitMs));

    now = now.addMSecs(gapMs);
    steadyMs += gapMs;
    QStringList messages;
    caughtMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(catchMessage);
    service.stop();
    qInstallMessageHandler(previous);
    caughtMessages = nullptr;
    QCOMPARE(messages.filter(QStringLiteral("(stopped)")),
             logged.isNull() ? QStringList() : QStringList{logged});
}

QTEST_GUILESS_MAIN(TestMeterConnection)
#include "tst_meterconnection.moc"
