// The logger program against a simulated instrument that goes away and comes back: silent, then
// unplugged and plugged in again under its stable name, then flooded with NUL bytes. Each time
// the readings are back, as its metrics serve them, within 2 s of the instrument answering again,
// and the gap is told; an absent instrument is looked for without being opened again and
// again; one missed poll tells no gap longer than the wait for its late reply.
// OMX_GAP_FAULT_SECONDS sets how long each fault lasts
// (default 10) for a longer run; the delays are printed.
#include "loggerprocess.h"
#include "simulatedinstrument.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

const QString serial = QStringLiteral("SN-GAPS-1");
const int eventWaitMs = 30000;
const qint64 backWithinMs = 2000;
const int floodEveryMs = 5;
const int floodBurst = 128;

int faultSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("OMX_GAP_FAULT_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 10;
}

struct Scrape
{
    bool ok = false;
    double readings = 0;
    bool valid = false;
};

// One GET /metrics, the reading counter and the validity from it.
Scrape scrape(int port)
{
    Scrape result;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(2000))
        return result;
    socket.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(2000))
        answer += socket.readAll();
    static const QRegularExpression readings(
        QStringLiteral("^omx731_readings_total\\{.*\\} (\\S+)$"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression valid(QStringLiteral("^omx731_reading_valid\\{.*\\} (\\S+)$"),
                                          QRegularExpression::MultilineOption);
    const QString text = QString::fromUtf8(answer);
    const QRegularExpressionMatch r = readings.match(text);
    const QRegularExpressionMatch v = valid.match(text);
    result.ok = r.hasMatch() && v.hasMatch();
    result.readings = r.captured(1).toDouble();
    result.valid = v.captured(1) == QLatin1String("1");
    return result;
}

} // namespace

class TestLoggerGaps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void gapEndsSoonAfterTheInstrumentIsBack_data();
    void gapEndsSoonAfterTheInstrumentIsBack();
    void oneMissedPollTellsNoLongGap();

private:
    QString log() { return QString::fromLocal8Bit(logger->errorOutput()); }
    bool logSays(const QString &text, int times)
    {
        return QTest::qWaitFor([&] { return log().count(text) >= times; }, eventWaitMs);
    }
    double readingsNow()
    {
        const Scrape s = scrape(metricsPort);
        return s.ok ? s.readings : -1;
    }
    // Waits for a reading counted after readings; how long it took, or -1.
    qint64 waitForReadingAfter(double readings)
    {
        QElapsedTimer took;
        took.start();
        while (took.elapsed() < eventWaitMs) {
            const Scrape s = scrape(metricsPort);
            if (s.ok && s.valid && s.readings > readings)
                return took.elapsed();
            QTest::qWait(20);
        }
        return -1;
    }
    bool startMeter(SimulatedInstrument &sim)
    {
        sentFile = scratch.filePath(QStringLiteral("sent-%1.bin").arg(++meters));
        return sim.start(
            {QStringLiteral("--serial-number"), serial, QStringLiteral("--sent"), sentFile});
    }
    // NUL bytes the meter got onto the line so far.
    qint64 nulsSent() const
    {
        QFile file(sentFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\0') : -1;
    }

    QTemporaryDir scratch;
    QString meterLink;
    QString sentFile;
    int meters = 0;
    std::unique_ptr<SimulatedInstrument> meter;
    std::unique_ptr<LoggerProcess> logger;
    int metricsPort = 0;
};

void TestLoggerGaps::initTestCase()
{
    QVERIFY(scratch.isValid());
    const QDir dir(scratch.path());
    QVERIFY(dir.mkpath(QStringLiteral("ports")));
    meterLink = dir.filePath(QStringLiteral("ports/usb-meter"));
    meter = std::make_unique<SimulatedInstrument>();
    QVERIFY(startMeter(*meter));
    QVERIFY(QFile::link(meter->devicePath(), meterLink));

    logger = std::make_unique<LoggerProcess>();
    logger->setEnvironment(QStringLiteral("OMX731_LOGGER_PORTS"), dir.filePath("ports/*"));
    logger->setEnvironment(QStringLiteral("STATE_DIRECTORY"), scratch.path());
    QVERIFY(logger->start({QStringLiteral("--serial"), serial, QStringLiteral("--record"),
                           dir.filePath(QStringLiteral("records")), QStringLiteral("--every"),
                           QStringLiteral("1"), QStringLiteral("--metrics"), QStringLiteral("0")}));
    metricsPort = logger->waitForMetricsPort();
    QVERIFY(metricsPort > 0);
    QVERIFY(logSays(QStringLiteral("instrument open on ") + meterLink, 1));
}

void TestLoggerGaps::cleanupTestCase()
{
    if (!logger)
        return;
    QVERIFY(logger->isRunning());
    QVERIFY(logger->terminate(10000));
    QCOMPARE(logger->exitCode(), 0);
    // No gap line ever names one second twice: "gap from 21:54:56 to 21:54:56".
    static const QRegularExpression gap(QStringLiteral("gap from (\\S+ \\S+) to (\\S+ \\S+)"));
    for (auto it = gap.globalMatch(log()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QVERIFY2(m.captured(1) != m.captured(2), qPrintable(m.captured(0)));
    }
}

void TestLoggerGaps::gapEndsSoonAfterTheInstrumentIsBack_data()
{
    QTest::addColumn<QString>("fault");
    // Whether the fault is sure to leave one gap of its whole length: through a flood some
    // readings get through, and the stretches between them may be too short to tell.
    QTest::addColumn<bool>("oneLongGap");
    // The unplug first: the opens it counts are in the log before its throttle could leave
    // any out.
    QTest::newRow("unplug") << "unplug" << true;
    QTest::newRow("silence") << "silence" << true;
    QTest::newRow("NUL flood") << "nul" << false;
}

void TestLoggerGaps::gapEndsSoonAfterTheInstrumentIsBack()
{
    QFETCH(QString, fault);
    QFETCH(bool, oneLongGap);
    const int seconds = faultSeconds();
    const QString gapLine = QStringLiteral("Info: gap from ");
    const QString openLine = QStringLiteral("Open port: ");
    const double before = readingsNow();
    QVERIFY(before >= 0);
    QVERIFY(waitForReadingAfter(before) >= 0);
    const int gapsBefore = log().count(gapLine);

    std::unique_ptr<SimulatedInstrument> replugged;
    int opensBefore = 0;
    if (fault == QLatin1String("silence")) {
        QVERIFY(meter->control(QStringLiteral("mute on")));
    } else if (fault == QLatin1String("unplug")) {
        // The new one starts first, so that it cannot get the freed pseudo-terminal's number.
        replugged = std::make_unique<SimulatedInstrument>();
        QVERIFY(startMeter(*replugged));
        const int lostBefore = log().count(QStringLiteral("link lost on "));
        QVERIFY(QFile::remove(meterLink));
        QVERIFY(meter->control(QStringLiteral("vanish")));
        QVERIFY(logSays(QStringLiteral("link lost on "), lostBefore + 1));
        opensBefore = log().count(openLine);
    } else {
        // Twice what a 115200 baud line carries, in bursts of 128 NULs every 5 ms: every read
        // overflows with NULs, yet the flood ends when it is due, with nothing piled up.
        QVERIFY(meter->control(QStringLiteral("trickle %1 %2 %3")
                                   .arg(floodEveryMs)
                                   .arg(seconds * 1000 / floodEveryMs)
                                   .arg(QString(QStringLiteral("\\0")).repeated(floodBurst))));
    }
    QTest::qWait(seconds * 1000);

    if (fault == QLatin1String("silence")) {
        QVERIFY(log().contains(QLatin1String("the instrument is silent")));
        QVERIFY(meter->control(QStringLiteral("mute off")));
    } else if (fault == QLatin1String("unplug")) {
        // Looked for, not opened again and again: a try at once, then waits that double.
        const int opens = log().count(openLine) - opensBefore;
        const int bound = 2 + int(std::ceil(std::log2(seconds + 1.0)));
        QVERIFY2(opens <= bound, qPrintable(QStringLiteral("%1 opens while absent").arg(opens)));
        QVERIFY(QFile::link(replugged->devicePath(), meterLink));
        meter = std::move(replugged);
    } else {
        // The instrument is back once its last NUL went onto the line.
        const qint64 flood = qint64(seconds) * 1000 / floodEveryMs * floodBurst;
        QVERIFY2(QTest::qWaitFor([&] { return nulsSent() >= flood; }, eventWaitMs),
                 qPrintable(QStringLiteral("%1 of %2 NULs sent").arg(nulsSent()).arg(flood)));
        QVERIFY(log().contains(QLatin1String("receive buffer overflow")));
    }
    const double atReturn = readingsNow();
    const qint64 backMs = waitForReadingAfter(atReturn);
    qInfo("%s for %d s: readings back %lld ms after the instrument", qPrintable(fault), seconds,
          backMs);
    QVERIFY2(backMs >= 0, qPrintable(log().right(3000)));
    QVERIFY2(backMs <= backWithinMs, qPrintable(QStringLiteral("%1 ms").arg(backMs)));
    if (oneLongGap)
        QVERIFY(logSays(gapLine, gapsBefore + 1));
}

void TestLoggerGaps::oneMissedPollTellsNoLongGap()
{
    const QString gapLine = QStringLiteral("gap from ");
    const double before = readingsNow();
    QVERIFY(waitForReadingAfter(before) >= 0);
    const int gapsBefore = log().count(gapLine);
    QVERIFY(meter->control(QStringLiteral("reply #%&garbage\\n")));
    const double atFault = readingsNow();
    // The poll answered by garbage and the reading after it are both in: the barrier.
    QVERIFY(QTest::qWaitFor([&] { return readingsNow() >= atFault + 2; }, eventWaitMs));
    // A poll left unanswered holds the next one back for a read wait, so that its late reply
    // goes by first: the stretch without a reading may pass a second, but no more than that
    // wait and one poll.
    static const QRegularExpression gap(QStringLiteral("gap from (\\S+ \\S+) to (\\S+ \\S+)"));
    QStringList told;
    for (auto it = gap.globalMatch(log()); it.hasNext();)
        told << it.next().captured(0);
    told = told.mid(gapsBefore);
    QVERIFY2(told.size() <= 1, qPrintable(told.join(QLatin1Char('\n'))));
    for (const QString &line : qAsConst(told)) {
        const QRegularExpressionMatch m = gap.match(line);
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        const qint64 seconds = QDateTime::fromString(m.captured(1), format)
                                   .secsTo(QDateTime::fromString(m.captured(2), format));
        QVERIFY2(seconds <= 3, qPrintable(line));
    }
}

QTEST_GUILESS_MAIN(TestLoggerGaps)
#include "tst_logger_gaps.moc"
