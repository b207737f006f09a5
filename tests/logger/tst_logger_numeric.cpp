// The logger's numeric record against the simulated instrument: a row beside each row of the day
// file, whose every value the instrument held when it sent it (the simulator's --states file),
// through a relative stretch, the W unit and a zero.
#include "instrumentfrequency.h"
#include "loggerservice.h"
#include "metercontrol.h"
#include "sentreplies.h"
#include "simulatedinstrument.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Each wait gets this limit for itself, so it bounds a single step and not the test as a whole.
const int eventWaitMs = 20000;

// Reads the matching files in name order and strings their rows together, so two patterns can be
// compared row by row. With no matching file the list is empty, which lets callers poll before the
// first row exists.
QStringList dataLines(const QString &folder, const QString &pattern)
{
    QStringList lines;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({pattern}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        // The first line is dropped from each file, not once from the whole list, so a header
        // never counts as a row.
        if (file.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts).mid(1);
    }
    return lines;
}

// A setting asked of the instrument, done once it is confirmed and read back.
bool settled(const std::function<void(const LinkDone &)> &ask)
{
    bool done = false;
    bool confirmed = false;
    ask([&](const LinkResult &result) {
        done = true;
        confirmed = result.confirmed();
    });
    // The wait runs the event loop, which lets the answer arrive; a timeout gives false without
    // looking at confirmed.
    return QTest::qWaitFor([&] { return done; }, eventWaitMs) && confirmed;
}

// The settings columns of a numeric row as the simulator writes what it held.
QString heldSettings(const SentReply &reply)
{
    const std::optional<InstrumentFrequency> frequency
        = InstrumentFrequency::fromText(reply.frequency);
    // The order must match columns 3 to 7 of the numeric row, as in "W,off,50000000,2.5,16".
    // Passing the offset through a double drops padding: "2.50" becomes "2.5". A frequency that
    // cannot be parsed leaves its column empty.
    return QStringList{reply.unit, reply.relative.toLower(),
                       frequency ? frequency->valueText(InstrumentFrequency::Unit::Hz) : QString(),
                       QString::number(reply.offset.toDouble(), 'g', 6), reply.averaging}
        .join(QLatin1Char(','));
}

} // namespace

class TestLoggerNumeric : public QObject
{
    Q_OBJECT

private slots:
    void everyValueIsOneTheInstrumentHeld();
};

void TestLoggerNumeric::everyValueIsOneTheInstrumentHeld()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString states = scratch.filePath(QStringLiteral("states.txt"));
    const QString records = scratch.filePath(QStringLiteral("records"));
    QVERIFY(QDir().mkpath(records));
    SimulatedInstrument meter;
    QVERIFY(meter.start(
        {QStringLiteral("--states"), states, QStringLiteral("--zero-ms"), QStringLiteral("300")}));
    LoggerService::Settings settings;
    settings.target = {meter.devicePath(), QString()};
    settings.recordFolder = records;
    settings.everySeconds = 1;
    LoggerService service(settings, PortCandidates());
    service.setNumericRecord(true);
    // The spy exists before start() so that the signal cannot slip past it.
    QSignalSpy opened(service.session(), &MeterConnection::opened);
    QVERIFY(service.start());
    QVERIFY(opened.wait(eventWaitMs));
    MeterControl *control = service.session()->control();
    // Counts from the rows present at the call: with 3 on file, rowsReach(2) waits for 5. The
    // files are read again at each poll.
    const auto rowsReach = [&](int more) {
        const int count = int(dataLines(records, QStringLiteral("*-numeric.csv")).size()) + more;
        return QTest::qWaitFor(
            [&] { return dataLines(records, QStringLiteral("*-numeric.csv")).size() >= count; },
            eventWaitMs);
    };

    // These rows come before the zero, so their age column has to be empty.
    QVERIFY(rowsReach(2));
    QVERIFY(settled([&](const LinkDone &done) { control->setPowerUnit(false, done); }));
    QVERIFY(settled([&](const LinkDone &done) { control->setOffset(2.5, done); }));
    QVERIFY(rowsReach(2));
    QVERIFY(settled([&](const LinkDone &done) { control->zero(QString(), 10000, done); }));
    // Taken once the confirmation has arrived, so it can lag a little behind the instrument's own
    // moment; the age check below allows a second for this.
    const QDateTime zeroed = QDateTime::currentDateTimeUtc();
    QVERIFY(rowsReach(2));
    // Relative comes last: the rows before it supply the watts to check, those after it the empty
    // watts column.
    QVERIFY(settled([&](const LinkDone &done) { control->setRelative(true, done); }));
    QVERIFY(rowsReach(3));
    // Stopped before the files are read, so that no row is added between reading one kind and the
    // other.
    service.stop();

    const QVector<SentReply> replies = readSentReplies(states);
    QSet<QString> held; // the settings columns
    QSet<QString> readings; // power_dbm and the settings columns
    for (const SentReply &reply : replies) {
        // Every reply counts here, since a row without a reading still carries settings.
        held.insert(heldSettings(reply));
        if (reply.request == "GET?")
            readings.insert(reply.reading + QLatin1Char(',') + heldSettings(reply));
    }

    const QStringList numeric = dataLines(records, QStringLiteral("*-numeric.csv"));
    // The digit before ".csv" keeps the "-numeric.csv" files out of this pattern.
    const QStringList day = dataLines(records, QStringLiteral("*[0-9].csv"));
    // Rows are paired by index below, which needs equal counts.
    QCOMPARE(numeric.size(), day.size());
    int withReading = 0;
    int relativeReadings = 0;
    int zeroAges = 0;
    for (int i = 0; i < numeric.size(); ++i) {
        const QStringList f = numeric.at(i).split(QLatin1Char(','));
        QCOMPARE(f.size(), 10);
        const QString why = numeric.at(i) + QStringLiteral(" beside ") + day.at(i);
        // The same moment as the day file's row, in UTC.
        const QDateTime time = QDateTime::fromString(f.at(0), Qt::ISODate);
        QVERIFY2(time.isValid() && time.timeSpec() == Qt::UTC && f.at(0).endsWith('Z'),
                 qPrintable(why));
        QCOMPARE(time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")),
                 day.at(i).section(QLatin1Char(','), 0, 0));
        const QString settingsColumns = f.mid(3, 5).join(QLatin1Char(','));
        QVERIFY2(held.contains(settingsColumns), qPrintable(why));
        // The day file's power cell is the same figure, the unit glued on.
        const QString dayPower = day.at(i).section(QLatin1Char(','), 3, 3);
        QCOMPARE(dayPower, f.at(1).isEmpty() ? QString() : f.at(1) + QStringLiteral("dBm"));
        if (!f.at(1).isEmpty()) {
            ++withReading;
            QVERIFY2(readings.contains(f.at(1) + QLatin1Char(',') + settingsColumns),
                     qPrintable(why));
            // Column 4 is the relative setting, the second of the five settings columns.
            if (f.at(4) == QLatin1String("on")) {
                ++relativeReadings;
                QVERIFY2(f.at(2).isEmpty(), qPrintable(why));
            } else {
                // dBm to watts: 30 dBm gives 1 W, 0 dBm gives 0.001 W. The tolerance is a ratio,
                // so it is as strict for tiny powers as for large ones.
                const double watts = std::pow(10.0, (f.at(1).toDouble() - 30.0) / 10.0);
                QVERIFY2(qAbs(f.at(2).toDouble() / watts - 1.0) < 1e-5, qPrintable(why));
            }
        } else {
            QVERIFY2(f.at(2).isEmpty(), qPrintable(why));
        }
        QVERIFY2(f.at(8).isEmpty(), qPrintable(why)); // the logger applies no table
        // The zero's age from the instrument's confirmation: none before it.
        if (time.secsTo(zeroed) > 1) {
            // secsTo() drops fractions, so this covers rows at least 2 s before the zero; those
            // between that and zeroed get neither check.
            QVERIFY2(f.at(9).isEmpty(), qPrintable(why));
        } else if (time > zeroed) {
            ++zeroAges;
            // With zeroed at 10.4 s and a row at 15 s, secsTo() gives 4, and an age of 3, 4 or 5
            // passes.
            QVERIFY2(qAbs(f.at(9).toLongLong() - zeroed.secsTo(time)) <= 1, qPrintable(why));
        }
    }
    // At least half the rows need a reading: of 9 rows, 5. This and the next two checks keep the
    // loop from passing on rows that never reached its branches.
    QVERIFY2(withReading * 2 >= numeric.size(), qPrintable(numeric.join('\n')));
    QVERIFY2(relativeReadings > 0, qPrintable(numeric.join('\n')));
    QVERIFY2(zeroAges > 0, qPrintable(numeric.join('\n')));
    // The W unit and the offset must show together in a row with relative still off; the outer
    // commas make the first and last columns match whole.
    QVERIFY(numeric.filter(QStringLiteral(",W,off,50000000,2.5,16,")).size() > 0);
}

QTEST_GUILESS_MAIN(TestLoggerNumeric)
#include "tst_logger_numeric.moc"
