// The logger program against the simulated instrument with faults: garbage, a silence, an
// unplug and a return on another device path found again by --serial. Afterwards every interval
// has its row, every reading in a row is one the instrument sent, each gap is in the log, the
// process ran throughout and SIGTERM ends it with 0. A remote client's zero while rows fall due.
// A measurement beyond the sensor's range in the rows, the metrics and SCPI.
#include "loggerprocess.h"
#include "sentreadings.h"
#include "sentreplies.h"
#include "simulatedinstrument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString serial = QStringLiteral("SN-FAULTS-1");
// Long enough for a loaded machine under the sanitizers.
const int eventWaitMs = 20000;

QStringList linesOf(const QStringList &files, bool dropHeader)
{
    QStringList lines;
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList fileLines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
        if (fileLines.last().isEmpty())
            fileLines.removeLast();
        if (dropHeader && !fileLines.isEmpty())
            fileLines.removeFirst();
        lines += fileLines;
    }
    return lines;
}

QStringList filesUnder(const QString &folder, const QString &filter)
{
    QStringList files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({filter}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        files += filesUnder(dir.filePath(sub), filter);
    return files;
}

// GET /metrics: the body, empty when it failed.
QByteArray scrape(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(eventWaitMs))
        return QByteArray();
    socket.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // One answer per connection, then the endpoint closes.
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState
           && socket.waitForReadyRead(eventWaitMs))
        answer += socket.readAll();
    answer += socket.readAll();
    const int body = answer.indexOf("\r\n\r\n");
    return answer.startsWith("HTTP/1.1 200") && body >= 0 ? answer.mid(body + 4) : QByteArray();
}

// The value of a one-series family in a scrape; NaN when it is not there.
double metric(const QByteArray &text, const QByteArray &name)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(name + '{') || line.startsWith(name + ' '))
            return line.mid(line.lastIndexOf(' ') + 1).toDouble();
    }
    return qQNaN();
}

} // namespace

class TestLoggerFaults : public QObject
{
    Q_OBJECT

private slots:
    void keepsRecordingThroughFaults();
    void rowsDuringARemoteZeroAskNothing();
    void beyondRangeIsToldInRowsMetricsAndScpi_data();
    void beyondRangeIsToldInRowsMetricsAndScpi();
    void badArgumentsExitWithUsage();
};

void TestLoggerFaults::keepsRecordingThroughFaults()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir dir(scratch.path());
    QVERIFY(dir.mkpath(QStringLiteral("ports")));
    QVERIFY(dir.mkpath(QStringLiteral("state")));
    const QString meterLink = dir.filePath(QStringLiteral("ports/usb-meter"));
    QStringList sentFiles;
    const auto startMeter = [&](SimulatedInstrument &sim) {
        sentFiles << dir.filePath(QStringLiteral("sent-%1.bin").arg(sentFiles.size()));
        return sim.start({QStringLiteral("--serial-number"), serial, QStringLiteral("--sent"),
                          sentFiles.last(), QStringLiteral("--seed"),
                          QString::number(sentFiles.size())});
    };

    SimulatedInstrument other;
    QVERIFY(other.start({QStringLiteral("--serial-number"), QStringLiteral("SN-OTHER")}));
    QVERIFY(QFile::link(other.devicePath(), dir.filePath(QStringLiteral("ports/usb-other"))));
    auto meter = std::make_unique<SimulatedInstrument>();
    QVERIFY(startMeter(*meter));
    QVERIFY(QFile::link(meter->devicePath(), meterLink));

    LoggerProcess logger;
    logger.setEnvironment(QStringLiteral("OMX731_LOGGER_PORTS"), dir.filePath("ports/*"));
    logger.setEnvironment(QStringLiteral("STATE_DIRECTORY"), dir.filePath("state"));
    const QString records = dir.filePath(QStringLiteral("records"));
    QElapsedTimer running;
    running.start();
    QVERIFY(logger.start({QStringLiteral("--serial"), serial, QStringLiteral("--record"), records,
                          QStringLiteral("--every"), QStringLiteral("1")}));
    const auto logSays = [&](const QString &text, int times) {
        return QTest::qWaitFor(
            [&] { return QString::fromLocal8Bit(logger.errorOutput()).count(text) >= times; },
            eventWaitMs);
    };
    QVERIFY(logSays(QStringLiteral("instrument open on ") + meterLink, 1));
    QTest::qWait(3000);

    // Garbage: replies that are no reading, and bytes nobody asked for.
    QVERIFY(meter->control(QStringLiteral("reply #%&garbage\\n")));
    QVERIFY(meter->control(QStringLiteral("send \\x00\\x00noise")));
    QVERIFY(meter->control(QStringLiteral("reply RETURN:GET \\n")));
    QVERIFY(meter->control(QStringLiteral("reply RETURN:GET abc,-1.00 dBm\\n")));
    // Each fault ends in a gap told once readings are back.
    const QString gap = QStringLiteral("Info: gap from ");
    QVERIFY(logSays(gap, 1));
    QTest::qWait(2000);

    // Silence: lost after two unanswered polls, tried again until it speaks.
    QVERIFY(meter->control(QStringLiteral("mute on")));
    QVERIFY(logSays(QStringLiteral("the instrument is silent"), 1));
    QVERIFY(logSays(QStringLiteral("cannot open the instrument"), 1));
    QVERIFY(meter->control(QStringLiteral("mute off")));
    QVERIFY(logSays(QStringLiteral("instrument open on ") + meterLink, 2));
    QVERIFY(logSays(gap, 2));
    QTest::qWait(2000);

    // Unplug, and back on another pseudo-terminal under the same stable name.
    auto replugged = std::make_unique<SimulatedInstrument>();
    QVERIFY(startMeter(*replugged));
    // The stable name goes with the adapter: left dangling, it would point at a pseudo-terminal
    // number that another test's simulator may be given next.
    QVERIFY(QFile::remove(meterLink));
    QVERIFY(meter->control(QStringLiteral("vanish")));
    QVERIFY(logSays(QStringLiteral("link lost on ") + meterLink, 2));
    QTest::qWait(1500);
    QVERIFY(QFile::link(replugged->devicePath(), meterLink));
    meter = std::move(replugged);
    QVERIFY(logSays(QStringLiteral("instrument open on ") + meterLink, 3));
    QVERIFY(logSays(gap, 3));
    QTest::qWait(2000);

    QVERIFY2(logger.isRunning(), "the logger ended by itself");
    const qint64 ranMs = running.elapsed();
    QVERIFY(logger.terminate(10000));
    QCOMPARE(logger.exitStatus(), QProcess::NormalExit);
    QCOMPARE(logger.exitCode(), 0);

    // Every interval has its row; readings only where the instrument sent them.
    const QStringList rows = linesOf(filesUnder(records, QStringLiteral("*.csv")), true);
    QVERIFY2(qAbs(rows.size() - int(ranMs / 1000)) <= 1,
             qPrintable(QStringLiteral("%1 rows in %2 ms").arg(rows.size()).arg(ranMs)));
    QSet<QString> sent;
    for (const QString &file : qAsConst(sentFiles))
        sent += sentReadings(file);
    QVERIFY(!sent.isEmpty());
    // The frequency and offset the instrument holds, or nothing where no reply confirmed them
    // since the previous row (after a silence, while the link is lost).
    const QRegularExpression rowForm(QStringLiteral(
        "^(\\d{4}/\\d{2}/\\d{2} "
        "\\d{2}:\\d{2}:\\d{2}),(?:0\\.05)?,(?:0)?,(?:(-?\\d+\\.\\d\\d)dBm,(.+)|,)$"));
    int withReading = 0;
    int without = 0;
    // A row a second carries its second: the times rise, and only rows a held-up timer wrote
    // together share one (a loaded machine holds the timer up now and then; minutes alone would
    // give one or two times for the whole run).
    QString lastTime;
    QSet<QString> times;
    for (const QString &row : rows) {
        const QRegularExpressionMatch match = rowForm.match(row);
        QVERIFY2(match.hasMatch(), qPrintable(row));
        QVERIFY2(match.captured(1) >= lastTime, qPrintable(row));
        lastTime = match.captured(1);
        times.insert(lastTime);
        if (match.captured(2).isEmpty()) {
            ++without;
            continue;
        }
        ++withReading;
        QVERIFY2(sent.contains(match.captured(2) + QLatin1Char(',') + match.captured(3)),
                 qPrintable(QStringLiteral("a reading nobody sent: %1").arg(row)));
    }
    QVERIFY2(times.size() * 2 >= rows.size(),
             qPrintable(QStringLiteral("%1 times for %2 rows").arg(times.size()).arg(rows.size())));
    QVERIFY2(without >= 3, qPrintable(QString::number(without))); // the silence and the unplug
    QVERIFY2(withReading >= 5,
             qPrintable(
                 QStringLiteral("%1 of %2 rows hold a reading").arg(withReading).arg(rows.size())));

    // The log: every line in its form, each gap told, the port by its stable name.
    const QStringList log = linesOf(filesUnder(dir.filePath("state/Log"), "*.txt"), false);
    const QRegularExpression lineForm(QStringLiteral(
        "^(Debug|Info|Warning|Critical|Fatal): .*\\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
        "\\d{3}\\)\\r$"));
    for (const QString &line : log)
        QVERIFY2(lineForm.match(line).hasMatch(), qPrintable(line));
    const QString all = log.join(QLatin1Char('\n'));
    const QString notices
        = log.filter(QRegularExpression(QStringLiteral("^(Info|Warning)"))).join(QLatin1Char('\n'));
    QVERIFY2(all.count(gap) >= 3, qPrintable(notices));
    QCOMPARE(all.count(QLatin1String("link lost on ") + meterLink), 2);
    QVERIFY(all.contains(QLatin1String("the instrument is silent")));
    QVERIFY2(all.contains(QLatin1String("stopped working")), "the unplug is logged as such");
    QVERIFY(all.contains(QLatin1String("omx731-logger stopped")));
    qInfo("%d rows in %lld ms, %d with a reading; %d log lines", int(rows.size()), ranMs,
          withReading, int(log.size()));
}

void TestLoggerFaults::rowsDuringARemoteZeroAskNothing()
{
    // A row's read-back during the zero would have the result thrown away with the input
    // discarded before its query, and the client would wait for it in vain.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir dir(scratch.path());
    QVERIFY(dir.mkpath(QStringLiteral("state")));
    const QString states = dir.filePath(QStringLiteral("states.txt"));
    SimulatedInstrument meter;
    QVERIFY(meter.start(
        {QStringLiteral("--states"), states, QStringLiteral("--zero-ms"), QStringLiteral("3000")}));
    LoggerProcess logger;
    logger.setEnvironment(QStringLiteral("STATE_DIRECTORY"), dir.filePath("state"));
    const QString records = dir.filePath(QStringLiteral("records"));
    QVERIFY(logger.start({QStringLiteral("--device"), meter.devicePath(),
                          QStringLiteral("--record"), records, QStringLiteral("--every"),
                          QStringLiteral("1"), QStringLiteral("--scpi"), QStringLiteral("0")}));
    static const QRegularExpression served(QStringLiteral("SCPI on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch scpi;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QString log = QString::fromLocal8Bit(logger.errorOutput());
            scpi = served.match(log);
            return scpi.hasMatch() && log.contains(QLatin1String("instrument open on"));
        },
        eventWaitMs));
    // Rows with their read-back first.
    QVERIFY(QTest::qWaitFor([&] { return meter.received().count("OFFS?") >= 3; }, eventWaitMs));

    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), quint16(scpi.captured(1).toInt()));
    QVERIFY(client.waitForConnected(eventWaitMs));
    const auto ask = [&client](const QByteArray &line) {
        client.write(line);
        if (!QTest::qWaitFor([&] { return client.canReadLine(); }, eventWaitMs))
            return QByteArray();
        return client.readLine();
    };
    QCOMPARE(ask("CAL:ZERO:AUTO ONCE;*OPC?\n"), QByteArray("1\n"));
    QCOMPARE(ask("SYST:ERR?\n"), QByteArray("0,\"No error\"\n"));
    // The poll after the result has been read, so every request before it is in the record.
    const int zeroAt = meter.received().indexOf("CAL:ZERO\n");
    QVERIFY(zeroAt >= 0);
    QVERIFY(QTest::qWaitFor([&] { return meter.received().indexOf("GET?\n", zeroAt) >= 0; },
                            eventWaitMs));
    QVERIFY(logger.terminate(10000));
    QCOMPARE(logger.exitCode(), 0);

    // Each request before the zero got its reply at once, in order: the replies that went out
    // after those and before the zero's result answer what was asked while it was awaited.
    const int askedBefore = meter.received().left(zeroAt).count('\n');
    const QVector<SentReply> replies = readSentReplies(states);
    QList<QByteArray> askedDuring;
    int result = askedBefore;
    for (; result < replies.size() && replies.at(result).request != "CAL:ZERO"; ++result)
        askedDuring << replies.at(result).request;
    QCOMPARE(askedDuring, QList<QByteArray>());
    QVERIFY(result < replies.size());
    QCOMPARE(replies.at(result).reply, QByteArray("RETURN:CAL:ZERO:OK\n"));

    // The rows due meanwhile were taken, without what nothing confirmed since the one before.
    const QStringList rows = linesOf(filesUnder(records, QStringLiteral("*.csv")), true);
    QVERIFY2(rows.filter(QRegularExpression(QStringLiteral("^[^,]+,,,"))).size() >= 2,
             qPrintable(rows.join(QLatin1Char('\n'))));
}

void TestLoggerFaults::beyondRangeIsToldInRowsMetricsAndScpi_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<double>("range");
    // A client's setting first: SCPI's value holds in any unit and mode.
    QTest::addColumn<QByteArray>("setting");
    QTest::newRow("SCPI's 9.9E37") << "scpi" << 1.0 << QByteArray();
    QTest::newRow("OVER, relative") << "over" << 1.0 << QByteArray("CALC:REL ON");
    QTest::newRow("dashes") << "dashes" << 1.0 << QByteArray();
    QTest::newRow("-9.9E37 UNDER, in W") << "under" << -1.0 << QByteArray("UNIT:POW W");
}

void TestLoggerFaults::beyondRangeIsToldInRowsMetricsAndScpi()
{
    QFETCH(QString, form);
    QFETCH(double, range);
    QFETCH(QByteArray, setting);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir dir(scratch.path());
    const QString states = dir.filePath(QStringLiteral("states.txt"));
    SimulatedInstrument meter;
    QVERIFY(meter.start({QStringLiteral("--states"), states}));
    LoggerProcess logger;
    logger.setEnvironment(QStringLiteral("STATE_DIRECTORY"), scratch.path());
    const QString records = dir.filePath(QStringLiteral("records"));
    QVERIFY(logger.start({QStringLiteral("--device"), meter.devicePath(),
                          QStringLiteral("--record"), records, QStringLiteral("--every"),
                          QStringLiteral("1"), QStringLiteral("--metrics"), QStringLiteral("0"),
                          QStringLiteral("--scpi"), QStringLiteral("0")}));
    const int metricsPort = logger.waitForMetricsPort();
    QVERIFY(metricsPort > 0);
    static const QRegularExpression served(QStringLiteral("SCPI on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch scpi;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QString log = QString::fromLocal8Bit(logger.errorOutput());
            scpi = served.match(log);
            return scpi.hasMatch() && log.contains(QLatin1String("instrument open on"));
        },
        eventWaitMs));
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), quint16(scpi.captured(1).toInt()));
    QVERIFY(client.waitForConnected(eventWaitMs));
    const auto ask = [&client](const QByteArray &line) {
        client.write(line);
        if (!QTest::qWaitFor([&] { return client.canReadLine(); }, eventWaitMs))
            return QByteArray();
        return client.readLine();
    };
    if (!setting.isEmpty())
        QCOMPARE(ask(setting + ";*OPC?\n"), QByteArray("1\n"));
    const auto metricIs = [&](const QByteArray &name, double value) {
        return QTest::qWaitFor([&] { return metric(scrape(metricsPort), name) == value; },
                               eventWaitMs);
    };
    QVERIFY(metricIs("omx731_reading_valid", 1.0));
    QVERIFY(metricIs("omx731_over_range", 0.0));

    QVERIFY(meter.control(QStringLiteral("range ") + form));
    QVERIFY(metricIs("omx731_over_range", range));
    const QByteArray text = scrape(metricsPort);
    QCOMPARE(metric(text, "omx731_reading_valid"), 0.0);
    QVERIFY2(qIsNaN(metric(text, "omx731_power_dbm")), text.constData());
    // The new family in the form Prometheus lints, beside the others.
    const QString promtool = qEnvironmentVariable("OMX_PROMTOOL");
    if (QFileInfo(promtool).isExecutable()) {
        QProcess lint;
        lint.setProcessChannelMode(QProcess::MergedChannels);
        lint.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
        QVERIFY(lint.waitForStarted(eventWaitMs));
        lint.write(text);
        lint.closeWriteChannel();
        QVERIFY(lint.waitForFinished(eventWaitMs));
        const QByteArray said = lint.readAll();
        QVERIFY2(lint.exitCode() == 0 && said.trimmed().isEmpty(), said.constData());
    } else {
        qInfo("no promtool in the cache folder: the scrape is not linted");
    }

    // SCPI's overload value, held and freshly polled, and no error: it is an answer.
    QCOMPARE(ask("FETC?;READ?\n"), QByteArray("9.9E37;9.9E37\n"));
    QCOMPARE(ask("SYST:ERR?\n"), QByteArray("0,\"No error\"\n"));

    // A row with no power and what the instrument displayed, as the simulator says it sent it.
    static const QRegularExpression beyond(QStringLiteral("^[^,]*,[^,]*,[^,]*,,(.+)$"));
    QString row;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QStringList rows = linesOf(filesUnder(records, QStringLiteral("*.csv")), true);
            row = rows.isEmpty() ? QString() : rows.last();
            return beyond.match(row).hasMatch();
        },
        eventWaitMs));
    QSet<QString> displayed;
    for (const SentReply &reply : readSentReplies(states)) {
        if (reply.request == "GET?")
            displayed << reply.display;
    }
    QVERIFY2(displayed.contains(beyond.match(row).captured(1)), qPrintable(row));

    QVERIFY(meter.control(QStringLiteral("range off")));
    QVERIFY(metricIs("omx731_reading_valid", 1.0));
    QCOMPARE(metric(scrape(metricsPort), "omx731_over_range"), 0.0);
    QVERIFY(logger.terminate(10000));
    QCOMPARE(logger.exitCode(), 0);
}

void TestLoggerFaults::badArgumentsExitWithUsage()
{
    LoggerProcess logger;
    QVERIFY(logger.start({QStringLiteral("--device"), QStringLiteral("/dev/null"),
                          QStringLiteral("--every"), QStringLiteral("0")}));
    QVERIFY(QTest::qWaitFor([&] { return !logger.isRunning(); }, eventWaitMs));
    QCOMPARE(logger.exitCode(), 2);
    QVERIFY(logger.errorOutput().contains("usage: omx731-logger"));
}

QTEST_GUILESS_MAIN(TestLoggerFaults)
#include "tst_logger_faults.moc"
