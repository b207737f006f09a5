// The logger's service without an instrument, one row a second, on the real monotonic clock:
// under a wall clock of the test's own that is set a day forward and an hour back, a timer held
// up by a busy event loop, and a record folder that is away for a while. No two rows share a
// time, every second is a row or told as a gap, the clock's steps and the gap's true length are
// in the log, and the rows waiting are counted in the log and the metrics.
#include "loggerservice.h"
#include "metricspublisher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

const int eventWaitMs = 8000;
const QString rowFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");
const QString logFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QStringList *caughtMessages = nullptr;

void catchMessage(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    if (caughtMessages)
        *caughtMessages << msg;
}

// The program's messages while it lives.
class Messages
{
public:
    Messages()
    {
        caughtMessages = &lines;
        previous = qInstallMessageHandler(catchMessage);
    }
    ~Messages()
    {
        qInstallMessageHandler(previous);
        caughtMessages = nullptr;
    }
    QStringList lines;

private:
    QtMessageHandler previous = nullptr;
};

// The rows' times of every day file in folder, day by day, in the order they stand.
QStringList rowTimes(const QString &folder)
{
    QStringList times;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
        for (int i = 1; i < lines.size(); ++i) {
            if (!lines.at(i).isEmpty())
                times << lines.at(i).section(QLatin1Char(','), 0, 0);
        }
    }
    return times;
}

bool rowsReach(const QString &folder, int count)
{
    return QTest::qWaitFor([&] { return rowTimes(folder).size() >= count; }, eventWaitMs);
}

LoggerService::Settings everySecond(const QTemporaryDir &scratch, const QString &folder)
{
    LoggerService::Settings settings;
    settings.target = {scratch.filePath(QStringLiteral("no-such-port")), QString()};
    settings.recordFolder = folder;
    settings.everySeconds = 1;
    return settings;
}

QString duplicates(const QStringList &times)
{
    QSet<QString> seen;
    QStringList twice;
    for (const QString &time : times) {
        if (seen.contains(time))
            twice << time;
        seen.insert(time);
    }
    return twice.join(QLatin1String(", "));
}

} // namespace

class TestLoggerClock : public QObject
{
    Q_OBJECT

private slots:
    void wallClockStepsKeepRowsAndLengths();
    void heldUpTimerWritesNoSecondTwice();
    void rowsWaitingAreCounted();
};

void TestLoggerClock::wallClockStepsKeepRowsAndLengths()
{
    QTemporaryDir scratch;
    QElapsedTimer real;
    real.start();
    const QDateTime base(QDate(2026, 3, 1), QTime(10, 0));
    qint64 shiftMs = 0;
    Messages messages;
    {
        LoggerService service(everySecond(scratch, scratch.path()), PortCandidates(), nullptr,
                              [&] { return base.addMSecs(real.elapsed() + shiftMs); });
        QSignalSpy failed(service.session(), &MeterConnection::openFailed);
        QVERIFY(service.start());
        QVERIFY(failed.wait(eventWaitMs)); // the gap begins
        QVERIFY(rowsReach(scratch.path(), 2));
        shiftMs += 24 * 3600 * 1000;
        QVERIFY(rowsReach(scratch.path(), 4));
        shiftMs -= 3600 * 1000;
        QVERIFY(rowsReach(scratch.path(), 6));
        service.stop();
    }
    const qint64 lastedS = real.elapsed() / 1000;

    const QStringList jumps = messages.lines.filter(QStringLiteral("the clock jumped"));
    QCOMPARE(jumps.size(), 2);
    QVERIFY2(
        jumps.at(0).startsWith(QStringLiteral("the clock jumped forward by 1 d, from 2026-03-01 "
                                              "10:00:")),
        qPrintable(jumps.at(0)));
    QVERIFY2(jumps.at(1).startsWith(QStringLiteral("the clock jumped back by 1 h, from 2026-03-02 "
                                                   "10:00:")),
             qPrintable(jumps.at(1)));

    // The gap from the first failed open to the stop: its stamps on either side of the steps,
    // its length as long as the test ran.
    static const QRegularExpression gap(QStringLiteral(
        "^gap from 2026-03-01 10:00:0\\d to 2026-03-02 09:00:\\d\\d \\((\\d+) s long, the clock "
        "was set meanwhile\\) \\(stopped\\)$"));
    const QStringList gaps = messages.lines.filter(QStringLiteral("gap from"));
    QCOMPARE(gaps.size(), 1);
    const QRegularExpressionMatch m = gap.match(gaps.first());
    QVERIFY2(m.hasMatch(), qPrintable(gaps.first()));
    QVERIFY2(qAbs(m.captured(1).toLongLong() - lastedS) <= 1, qPrintable(gaps.first()));

    // The rows follow the clock, a day forward and an hour back, and share no time.
    const QStringList times = rowTimes(scratch.path());
    QVERIFY2(duplicates(times).isEmpty(), qPrintable(duplicates(times)));
    QVERIFY2(times.first().startsWith(QStringLiteral("2026/03/01 10:00:0")),
             qPrintable(times.first()));
    QVERIFY2(times.last().startsWith(QStringLiteral("2026/03/02 09:00:")),
             qPrintable(times.last()));
}

// The event loop held up for more than three seconds: one row when the timer fires at last, the
// seconds in between a gap; from the first row to the last, each second is either a row or in a
// gap line, never both.
void TestLoggerClock::heldUpTimerWritesNoSecondTwice()
{
    QTemporaryDir scratch;
    Messages messages;
    {
        LoggerService service(everySecond(scratch, scratch.path()), PortCandidates());
        QVERIFY(service.start());
        QVERIFY(rowsReach(scratch.path(), 2));
        QThread::msleep(3300);
        QVERIFY(rowsReach(scratch.path(), rowTimes(scratch.path()).size() + 2));
        service.stop();
    }
    const QStringList times = rowTimes(scratch.path());
    QVERIFY2(duplicates(times).isEmpty(), qPrintable(duplicates(times)));

    QMap<QDateTime, QString> seconds; // each second, and what it was
    for (const QString &time : times)
        seconds.insert(QDateTime::fromString(time, rowFormat), QStringLiteral("row"));
    static const QRegularExpression gap(QStringLiteral(
        "^gap in the record (?:at (\\S+ \\S+): 1 row|from (\\S+ \\S+) to (\\S+ \\S+): (\\d+) rows) "
        "not taken$"));
    int missed = 0;
    for (const QString &line : messages.lines.filter(QStringLiteral("gap in the record"))) {
        const QRegularExpressionMatch m = gap.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        const QDateTime from = QDateTime::fromString(
            m.captured(1).isEmpty() ? m.captured(2) : m.captured(1), logFormat);
        const QDateTime to
            = m.captured(1).isEmpty() ? QDateTime::fromString(m.captured(3), logFormat) : from;
        const int count = m.captured(1).isEmpty() ? m.captured(4).toInt() : 1;
        QCOMPARE(from.secsTo(to) + 1, qint64(count));
        for (QDateTime t = from; t <= to; t = t.addSecs(1)) {
            QVERIFY2(!seconds.contains(t), qPrintable(line));
            seconds.insert(t, line);
        }
        missed += count;
    }
    QVERIFY2(missed >= 2, qPrintable(messages.lines.join(QLatin1Char('\n'))));
    const QDateTime first = seconds.firstKey();
    QCOMPARE(first.secsTo(seconds.lastKey()) + 1, qint64(seconds.size()));
}

// A record folder away for a few rows: the log says why and how many rows wait, the metrics
// count them, and once the folder is back they are written in order.
void TestLoggerClock::rowsWaitingAreCounted()
{
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("stick/DataRecord"));
    Messages messages;
    LoggerService service(everySecond(scratch, folder), PortCandidates());
    const MeterMetrics &served = service.metrics()->metrics();
    QVERIFY(service.start());
    QVERIFY(QTest::qWaitFor([&] { return served.rowsWaiting >= 2; }, eventWaitMs));
    const QStringList told
        = messages.lines.filter(QStringLiteral("record folder cannot be written"));
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(QStringLiteral("No such file or directory, ") + folder)
                 && told.first().contains(QStringLiteral("1 row waiting")),
             qPrintable(told.first()));

    QVERIFY(QDir().mkpath(folder));
    const int waiting = served.rowsWaiting;
    QVERIFY(QTest::qWaitFor([&] { return served.rowsWaiting == 0; }, eventWaitMs));
    service.stop();
    const QStringList times = rowTimes(folder);
    QVERIFY(times.size() > waiting);
    QStringList sorted = times;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(times, sorted);
    QVERIFY2(duplicates(times).isEmpty(), qPrintable(duplicates(times)));
    QVERIFY(!messages.lines.filter(QStringLiteral("record folder written again")).isEmpty());
}

QTEST_GUILESS_MAIN(TestLoggerClock)
#include "tst_loggerclock.moc"
