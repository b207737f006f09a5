// What the logger program keeps of its messages: notices without the exchanges unless
// --verbose, only warnings and above on standard error under systemd, and the log's day folders
// older than --keep-logs days removed at start, nothing else touched.
#include "loggerprocess.h"
#include "simulatedinstrument.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A limit, not a delay: qWaitFor returns as soon as its condition holds, so a high value costs
// time only when a test is failing.
const int eventWaitMs = 20000;

// Joins the files of all day folders under Log, so a run that passes an hour or midnight is still
// read whole. A folder that does not exist yet lists no entries and gives an empty text, which
// lets a test poll this before the logger has written anything.
QString logFiles(const QString &base)
{
    QString text;
    QDir log(QDir(base).filePath(QStringLiteral("Log")));
    for (const QString &day : log.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir dayDir(log.filePath(day));
        for (const QString &hour : dayDir.entryList(QDir::Files)) {
            QFile file(dayDir.filePath(hour));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromLocal8Bit(file.readAll());
        }
    }
    return text;
}

} // namespace

class TestLoggerLog : public QObject
{
    Q_OBJECT

private slots:
    void keepsItsLevels_data();
    void keepsItsLevels();
    void removesOldDayFolders();
};

void TestLoggerLog::keepsItsLevels_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<bool>("systemd");
    QTest::addColumn<bool>("exchangesInFile");
    QTest::addColumn<bool>("noticesOnErrorStream");
    // The two switches act on different outputs: --verbose decides whether exchanges reach the
    // file, systemd whether notices reach standard error. The last row sets both, so the exchanges
    // are in the file while standard error has neither them nor the notices.
    QTest::newRow("default") << QStringList() << false << false << true;
    QTest::newRow("--verbose") << QStringList{"--verbose"} << false << true << true;
    QTest::newRow("under systemd") << QStringList() << true << false << false;
    QTest::newRow("under systemd, --verbose") << QStringList{"--verbose"} << true << true << false;
}

void TestLoggerLog::keepsItsLevels()
{
    QFETCH(QStringList, extra);
    QFETCH(bool, systemd);
    QFETCH(bool, exchangesInFile);
    QFETCH(bool, noticesOnErrorStream);
    // A silent instrument: the open asks, gets no identity and warns.
    SimulatedInstrument meter;
    QVERIFY(meter.start());
    // Muted before the logger starts, so that its very first open already meets silence.
    QVERIFY(meter.control(QStringLiteral("mute on")));
    QTemporaryDir state;
    QVERIFY(state.isValid());
    LoggerProcess logger;
    logger.setEnvironment(QStringLiteral("STATE_DIRECTORY"), state.path());
    // LoggerProcess removes this variable from the inherited environment, so the rows without
    // systemd run without it even when the test itself is run by a service.
    if (systemd)
        logger.setEnvironment(QStringLiteral("JOURNAL_STREAM"), QStringLiteral("8:12345"));
    QVERIFY(logger.start(QStringList{QStringLiteral("--device"), meter.devicePath(),
                                     QStringLiteral("--record"), state.filePath("records")}
                         + extra));
    // The barrier: the warning of the failed open is in the file, so its exchange was logged
    // before it, or left out.
    const QString warning = QStringLiteral("Warning: cannot open the instrument: ");
    QVERIFY(QTest::qWaitFor([&] { return logFiles(state.path()).contains(warning); }, eventWaitMs));
    QVERIFY(logger.terminate(10000));
    // Read after the logger has ended, so both texts are final and a missing line is really
    // absent, not just late.
    const QString file = logFiles(state.path());
    const QString err = QString::fromLocal8Bit(logger.errorOutput());

    QCOMPARE(file.contains(QLatin1String("Debug: send cmd: ")), exchangesInFile);
    QVERIFY(file.contains(QLatin1String("Info: omx731-logger ")));
    QCOMPARE(err.contains(QLatin1String("Info: omx731-logger ")), noticesOnErrorStream);
    // Exchanges on standard error need --verbose and no systemd: true for the second row alone,
    // false for the fourth although its file has them.
    QCOMPARE(err.contains(QLatin1String("Debug: ")), exchangesInFile && !systemd);
    QVERIFY2(err.contains(warning), qPrintable(err));
}

void TestLoggerLog::removesOldDayFolders()
{
    QTemporaryDir state;
    QVERIFY(state.isValid());
    const QDir log(state.filePath(QStringLiteral("Log")));
    const QDate today = QDate::currentDate();
    // Names a folder the given number of days back from one fixed date, so all names agree even if
    // midnight passes while they are made.
    const auto day = [&](int daysAgo) {
        return today.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd"));
    };
    // With --keep-logs 10 the folder exactly 10 days old stays and the one 11 days old goes. The
    // last two names must survive because they are no dates: one is a plain word, the other has
    // the shape of a date but a month 13.
    const QStringList kept{day(10), day(1), QStringLiteral("notes"), QStringLiteral("2026-13-45")};
    const QStringList removed{day(400), day(11)};
    for (const QString &name : kept + removed) {
        QVERIFY(log.mkpath(name));
        // Each folder gets a file, so removal has to cope with folders that are not empty, and the
        // kept ones can be checked for their content too.
        QFile hour(log.filePath(name + QStringLiteral("/07.txt")));
        QVERIFY(hour.open(QIODevice::WriteOnly));
    }
    LoggerProcess logger;
    logger.setEnvironment(QStringLiteral("STATE_DIRECTORY"), state.path());
    // The device path does not exist: the cleanup at start must work without an instrument.
    QVERIFY(logger.start({QStringLiteral("--device"), state.filePath(QStringLiteral("no-port")),
                          QStringLiteral("--record"), state.filePath(QStringLiteral("records")),
                          QStringLiteral("--keep-logs"), QStringLiteral("10")}));
    // The 2 is the size of the removed list and the 10 the --keep-logs value, so a change to
    // either must be made here as well. Waiting for this line also ensures the cleanup was
    // reported before the folders are checked.
    QVERIFY(QTest::qWaitFor(
        [&] { return logger.errorOutput().contains("2 log day folders older than 10 days"); },
        eventWaitMs));
    QVERIFY(logger.terminate(10000));
    for (const QString &name : kept)
        QVERIFY2(log.exists(name + QStringLiteral("/07.txt")), qPrintable(name));
    for (const QString &name : removed)
        QVERIFY2(!log.exists(name), qPrintable(name));
    // The setup made no folder for today, so this one comes from the logger's own messages.
    QVERIFY(log.exists(today.toString(QStringLiteral("yyyy-MM-dd"))));
}

QTEST_GUILESS_MAIN(TestLoggerLog)
#include "tst_logger_log.moc"
