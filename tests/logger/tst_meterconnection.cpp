// The logger's session against the simulated instrument on a pseudo-terminal: the open
// sequence and its rules, the poll, a silent instrument, an unplug, and the instrument found by
// its serial number among two, again after a re-plug under another device path; the service's
// metrics, which serve a frequency and offset only while they are known.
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
    void restartedInstrumentIsAskedAgain();
    void rowReadsBackWhatNothingConfirmed();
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
    QSignalSpy frequency(session.control()->link(), qOverload<double, QString>(&SerialLogic::updateFrequency));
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

    QTest::newRow("silent") << QStringList{"mute on"} << "no identity" << QByteArray("*IDN?\n");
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
    QVERIFY(sim.control(QStringLiteral("late %1").arg(readWaitMs + 300)));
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

// Opens a session on sim and has the instrument hold 2.4 GHz and 5 dB, confirmed.
static bool openAtNonDefaults(MeterConnection &session, QSignalSpy &opened)
{
    shorten(session);
    session.start();
    if (!opened.wait(eventWaitMs))
        return false;
    session.control()->link()->setFrequency(QStringLiteral("2.4"), QStringLiteral("GHz"));
    session.control()->link()->setOffset(5.0);
    return session.isPolling();
}

void TestMeterConnection::restartedInstrumentIsAskedAgain()
{
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    MeterConnection session({sim.devicePath(), QString()}, PortCandidates());
    QSignalSpy opened(&session, &MeterConnection::opened);
    QVERIFY(openAtNonDefaults(session, opened));
    QSignalSpy frequency(session.control()->link(), qOverload<double, QString>(&SerialLogic::updateFrequency));
    QSignalSpy offset(session.control()->link(), &SerialLogic::updateOffset);
    Forgotten forgotten(session);
    QSignalSpy lost(&session, &MeterConnection::lost);

    // Silent for less than two polls, then at its defaults, in CR LF lines.
    QVERIFY(sim.control(QStringLiteral("crlf on")));
    QVERIFY(sim.control(QStringLiteral("restart 700")));
    QVERIFY(QTest::qWaitFor([&] { return forgotten.frequency > 0; }, eventWaitMs));
    QVERIFY(forgotten.offset > 0);
    QVERIFY(QTest::qWaitFor([&] { return !offset.isEmpty(); }, eventWaitMs));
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

    // Confirmed since the last row: nothing is asked.
    const QByteArray before = sim.received();
    session.readBackForRow();
    QCOMPARE(sim.received().count("OFFS?"), before.count("OFFS?"));

    // A restart nobody saw (no command went unanswered): the next row asks.
    QVERIFY(sim.control(QStringLiteral("restart 0")));
    session.readBackForRow();
    QCOMPARE(offset.last().at(0).toDouble(), 0.0);
    QVERIFY(sim.received().endsWith("FREQ?\nOFFS?\n"));
    QCOMPARE(forgotten.frequency, 0);
    QCOMPARE(forgotten.offset, 0);

    // Nothing can be asked of a silent instrument: both are unknown for the row.
    QVERIFY(sim.control(QStringLiteral("mute on")));
    session.readBackForRow();
    QVERIFY(forgotten.frequency > 0);
    QVERIFY(forgotten.offset > 0);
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
    LoggerService service(settings, PortCandidates(), nullptr, [&] { return now; });
    QSignalSpy failed(service.session(), &MeterConnection::openFailed);
    QVERIFY(service.start());
    QVERIFY(failed.wait(eventWaitMs));

    now = now.addMSecs(gapMs);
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
