// The logger program against instruments as labs have them: one that echoes every line, one that
// writes in lower case, one that puts warnings and progress lines between its replies, fillers
// around its lines, readings that take longer than the logger's read wait, a restart with a
// banner whenever its port opens. A remote client's settings and zero are taken, the instrument
// opens at the first try and stays open, and every row holds what the instrument held.
#include "loggerprocess.h"
#include "sentreplies.h"
#include "simulatedinstrument.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Long enough for a loaded machine under the sanitizers.
const int eventWaitMs = 20000;

// The simulated instrument and the logger recording it every second, its log, records and the
// simulator's files in a scratch folder.
class LoggedMeter
{
public:
    bool start(const QStringList &habit, bool scpi = false,
               const QStringList &simArguments = QStringList())
    {
        if (!scratch.isValid() || !QDir(scratch.path()).mkpath(QStringLiteral("state")))
            return false;
        if (!sim.start(QStringList{QStringLiteral("--states"), statesFile(),
                                   QStringLiteral("--sent"), sentFile()}
                       + simArguments))
            return false;
        for (const QString &instruction : habit) {
            if (!sim.control(instruction))
                return false;
        }
        logger.setEnvironment(QStringLiteral("STATE_DIRECTORY"), scratch.filePath("state"));
        QStringList arguments{QStringLiteral("--device"), sim.devicePath(),
                              QStringLiteral("--record"), scratch.filePath("records"),
                              QStringLiteral("--every"),  QStringLiteral("1")};
        if (scpi)
            arguments << QStringLiteral("--scpi") << QStringLiteral("0");
        return logger.start(arguments) && logSays(QStringLiteral("instrument open on "));
    }

    QString log() { return QString::fromLocal8Bit(logger.errorOutput()); }
    bool logSays(const QString &text, int times = 1)
    {
        return QTest::qWaitFor([&] { return log().count(text) >= times; }, eventWaitMs);
    }
    int scpiPort()
    {
        static const QRegularExpression served(QStringLiteral("SCPI on 127\\.0\\.0\\.1:(\\d+)"));
        return served.match(log()).captured(1).toInt();
    }
    // The data rows written so far, the day files in order.
    QStringList rows() const
    {
        QStringList lines;
        const QDir dir(scratch.filePath("records"));
        for (const QString &name :
             dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                lines += QString::fromLocal8Bit(file.readAll())
                             .split('\n', Qt::SkipEmptyParts)
                             .mid(1);
        }
        return lines;
    }
    QByteArray sent() const
    {
        QFile file(sentFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString statesFile() const { return scratch.filePath(QStringLiteral("states.txt")); }
    QString sentFile() const { return scratch.filePath(QStringLiteral("sent.bin")); }

    QTemporaryDir scratch;
    SimulatedInstrument sim;
    LoggerProcess logger;
};

// One SCPI line and its answer line; empty when none came.
QByteArray ask(QTcpSocket &client, const QByteArray &line)
{
    client.write(line);
    if (!QTest::qWaitFor([&] { return client.canReadLine(); }, eventWaitMs))
        return QByteArray();
    return client.readLine();
}

const QByteArray noError = "0,\"No error\"\n";

// "0.05,0,-20.03dBm,-20.03 dBm": the row after its time.
QString columnsOf(const QString &row)
{
    return row.section(QLatin1Char(','), 1);
}

} // namespace

class TestLoggerHabits : public QObject
{
    Q_OBJECT

private slots:
    void clientSettingsAndZeroAreTaken_data();
    void clientSettingsAndZeroAreTaken();
    void fillersAroundLinesOpenAtTheFirstTry_data();
    void fillersAroundLinesOpenAtTheFirstTry();
    void slowReadingsKeepEveryRow_data();
    void slowReadingsKeepEveryRow();
    void restartOnOpenOpensOnce();
};

void TestLoggerHabits::clientSettingsAndZeroAreTaken_data()
{
    QTest::addColumn<QStringList>("habit"); // before the logger starts
    QTest::addColumn<QString>("beforeEach"); // before each command of the client
    QTest::addColumn<QStringList>("zeroing");
    QTest::addColumn<QByteArray>("answered"); // what the instrument sent for the offset

    QTest::newRow("echo") << QStringList{"echo on"} << QString() << QStringList{}
                          << QByteArray("OFFS 3.00\nOK\n");
    QTest::newRow("lower case") << QStringList{"case lower"} << QString() << QStringList{}
                                << QByteArray("\nok\n");
    // Warnings before the next few replies, the setting's among them (the poll and a row's
    // read-back may come first); progress lines while the zero runs.
    QTest::newRow("status lines") << QStringList{} << "stray WARNING: TEMP HIGH"
                                  << QStringList{"progress zero 700 ZEROING", "zero ok 2000"}
                                  << QByteArray("WARNING: TEMP HIGH\nOK\n");
}

void TestLoggerHabits::clientSettingsAndZeroAreTaken()
{
    QFETCH(QStringList, habit);
    QFETCH(QString, beforeEach);
    QFETCH(QStringList, zeroing);
    QFETCH(QByteArray, answered);
    LoggedMeter meter;
    QVERIFY(meter.start(habit, true, {QStringLiteral("--zero-ms"), QStringLiteral("300")}));
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), quint16(meter.scpiPort()));
    QVERIFY(client.waitForConnected(eventWaitMs));
    const auto beforeCommand = [&] {
        for (int i = 0; i < 8 && !beforeEach.isEmpty(); ++i) {
            if (!meter.sim.control(beforeEach))
                return false;
        }
        return true;
    };

    // Taken: no error queued for it.
    QVERIFY(beforeCommand());
    QCOMPARE(ask(client, "CORR:OFFS 3;*OPC?\n"), QByteArray("1\n"));
    QCOMPARE(ask(client, "SYST:ERR?\n"), noError);
    QVERIFY2(meter.sent().contains(answered), meter.sent().right(400).constData());
    QVERIFY(beforeCommand());
    QCOMPARE(ask(client, "FREQ 2.4GHZ;*OPC?\n"), QByteArray("1\n"));
    QCOMPARE(ask(client, "SYST:ERR?\n"), noError);
    // Up to the poll after the frequency, each setting went out once: no older form.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QByteArray received = meter.sim.received();
            return received.indexOf("GET?\n", received.indexOf("\nFREQ ")) >= 0;
        },
        eventWaitMs));
    const QByteArray received = meter.sim.received();
    QCOMPARE(received.count("OFFS 3.00\n"), 1);
    QCOMPARE(received.count("\nFREQ "), 1);

    for (const QString &instruction : zeroing)
        QVERIFY(meter.sim.control(instruction));
    QVERIFY(beforeCommand());
    QCOMPARE(ask(client, "CAL:ZERO:AUTO ONCE;*OPC?\n"), QByteArray("1\n"));
    QCOMPARE(ask(client, "SYST:ERR?\n"), noError);

    // The rows after it hold what the client set.
    const int rowsBefore = meter.rows().size();
    QVERIFY(QTest::qWaitFor([&] { return meter.rows().size() >= rowsBefore + 2; }, eventWaitMs));
    QVERIFY2(columnsOf(meter.rows().last()).startsWith(QLatin1String("2.4,3,")),
             qPrintable(meter.rows().last()));
    QVERIFY(!meter.log().contains(QLatin1String("link lost")));
    QVERIFY(meter.logger.terminate(10000));
    QCOMPARE(meter.logger.exitCode(), 0);
}

void TestLoggerHabits::fillersAroundLinesOpenAtTheFirstTry_data()
{
    QTest::addColumn<QStringList>("habit");

    QTest::newRow("XON before each line") << QStringList{"lead \\x11"};
    QTest::newRow("a blank before each line") << QStringList{"lead \\x20"};
    QTest::newRow("a NUL before each line") << QStringList{"lead \\0"};
    QTest::newRow("a prompt 10 ms after each reply") << QStringList{"prompt 10 >\\x20"};
    // Later than the next question, so that the reply to it follows the prompt on its line.
    QTest::newRow("a prompt ahead of the next reply") << QStringList{"prompt 30 >\\x20"};
}

void TestLoggerHabits::fillersAroundLinesOpenAtTheFirstTry()
{
    QFETCH(QStringList, habit);
    LoggedMeter meter;
    QVERIFY(meter.start(habit));
    // Opened once, and recording what it reads.
    const QString log = meter.log();
    QCOMPARE(log.left(log.indexOf(QLatin1String("instrument open on "))).count("Open port: "), 1);
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QStringList rows = meter.rows();
            return rows.size() >= 2 && columnsOf(rows.last()).startsWith(QLatin1String("0.05,0,-"));
        },
        eventWaitMs));
    QVERIFY(meter.sim.received().startsWith("*IDN?\nFREQ?\nAVER:COUN?\nREL?\nOFFS?\nUNIT:POW?\n"));
    QVERIFY(meter.logger.terminate(10000));
    QCOMPARE(meter.logger.exitCode(), 0);
}

void TestLoggerHabits::slowReadingsKeepEveryRow_data()
{
    QTest::addColumn<int>("sampleMs"); // at the 16 samples a reading the instrument starts with

    // Longer than the logger's read wait of 1.2 s, and longer than twice it.
    QTest::newRow("1.3 s a reading") << 82;
    QTest::newRow("2.5 s a reading") << 157;
}

void TestLoggerHabits::slowReadingsKeepEveryRow()
{
    QFETCH(int, sampleMs);
    LoggedMeter meter;
    QVERIFY(meter.start({QStringLiteral("slow %1").arg(sampleMs)}));
    // Rows for a while: the sixth GET? read is the barrier, five ended before it.
    QVERIFY(QTest::qWaitFor([&] { return meter.sim.received().count("GET?\n") >= 6; },
                            6 * eventWaitMs));
    QVERIFY(meter.logger.terminate(10000));
    QCOMPARE(meter.logger.exitCode(), 0);

    // Open all along: never silent, never opened again.
    const QString log = meter.log();
    QCOMPARE(log.count(QLatin1String("Open port: ")), 1);
    QVERIFY2(!log.contains(QLatin1String("link lost")), qPrintable(log.right(2000)));
    // Every row holds the frequency and offset, and a reading only as the instrument sent it at
    // them.
    QSet<QString> readings;
    for (const SentReply &reply : readSentReplies(meter.statesFile())) {
        if (reply.request == "GET?" && reply.frequency == QLatin1String("50MHz")
            && reply.offset == QLatin1String("0.00"))
            readings.insert(reply.reading + QStringLiteral("dBm,") + reply.display);
    }
    const QStringList rows = meter.rows();
    QVERIFY(rows.size() >= 5);
    int withReading = 0;
    for (const QString &row : rows) {
        const QString columns = columnsOf(row);
        QVERIFY2(columns.startsWith(QLatin1String("0.05,0,")), qPrintable(row));
        const QString power = columns.section(QLatin1Char(','), 2);
        if (power == QLatin1String(","))
            continue;
        ++withReading;
        QVERIFY2(readings.contains(power), qPrintable(row));
    }
    QVERIFY2(withReading * 2 >= rows.size(),
             qPrintable(
                 QStringLiteral("%1 of %2 rows hold a reading").arg(withReading).arg(rows.size())));
}

void TestLoggerHabits::restartOnOpenOpensOnce()
{
    // Silent for 1.5 s after each open of its port, then a banner: a logger that gave up on the
    // first question would open it again and again, and restart it each time.
    LoggedMeter meter;
    QVERIFY(meter.start({QStringLiteral("dtr 1500 OMX731 READY")}));
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QStringList rows = meter.rows();
            return !rows.isEmpty() && columnsOf(rows.last()).startsWith(QLatin1String("0.05,0,-"));
        },
        eventWaitMs));
    // Still open two polls later.
    const int polls = meter.sim.received().count("GET?\n");
    QVERIFY(QTest::qWaitFor([&] { return meter.sim.received().count("GET?\n") >= polls + 2; },
                            eventWaitMs));
    QCOMPARE(meter.log().count(QLatin1String("Open port: ")), 1);
    QVERIFY(!meter.log().contains(QLatin1String("cannot open the instrument")));
    QVERIFY(meter.logger.terminate(10000));
    QCOMPARE(meter.logger.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestLoggerHabits)
#include "tst_logger_habits.moc"
