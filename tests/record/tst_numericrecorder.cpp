// The numeric record beside the day file: each row against the day file's row of the same
// moment, its header and UTC day files, and rows kept whole when the file cannot grow.
#include "datarecorder.h"
#include "filesizelimit.h"
#include "meterstate.h"
#include "numericsample.h"
#include "statesample.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// 15:03:10 an hour east of UTC: 14:03:10 UTC.
const QDateTime moment(QDate(2027, 1, 5), QTime(15, 3, 10), Qt::OffsetFromUTC, 3600);

QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What a state holding these took for its latest poll: "" no reading, "OVER" the power beyond
// the sensor's range, otherwise "<dBm>|<display text>".
void takeReading(MeterState &state, const QString &reading)
{
    if (reading == QLatin1String("OVER"))
        state.takeOverRange(1, reading);
    else if (!reading.isEmpty())
        state.takeReading(reading.section(QLatin1Char('|'), 0, 0).toDouble(),
                          reading.section(QLatin1Char('|'), 1));
}

} // namespace

class TestNumericRecorder : public QObject
{
    Q_OBJECT

private slots:
    void rowBesideTheDayFileRow_data();
    void rowBesideTheDayFileRow();
    void headerAndOneFilePerUtcDay();
    void fullFileKeepsRowsWholeAndWaiting();
};

void TestNumericRecorder::rowBesideTheDayFileRow_data()
{
    QTest::addColumn<QString>("frequency"); // as the instrument confirmed it; "" unknown
    QTest::addColumn<QVariant>("offset"); // null: unknown
    QTest::addColumn<QVariant>("relative"); // null: unknown
    QTest::addColumn<bool>("dBmUnit");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("zeroedSecondsAgo"); // -1: not zeroed since the open
    QTest::addColumn<QString>("dayRow");
    QTest::addColumn<QString>("numericRow");

    const QVariant none;
    QTest::newRow("reading") << "50MHz" << QVariant(0.0) << QVariant(false) << true
                             << "-19.93|-19.93 dBm"
                             << "" << -1 << "2027/01/05 15:03,0.05,0,-19.93dBm,-19.93 dBm"
                             << "2027-01-05T14:03:10Z,-19.93,1.01625e-05,dBm,off,50000000,0,16,,";
    QTest::newRow("no reading") << "2.4GHz" << QVariant(6.5) << QVariant(false) << true << ""
                                << "" << -1 << "2027/01/05 15:03,2.4,6.5,,"
                                << "2027-01-05T14:03:10Z,,,dBm,off,2400000000,6.5,16,,";
    QTest::newRow("over range") << "50MHz" << QVariant(0.0) << QVariant(false) << true << "OVER"
                                << "" << -1 << "2027/01/05 15:03,0.05,0,,OVER"
                                << "2027-01-05T14:03:10Z,,,dBm,off,50000000,0,16,,";
    // The W unit changes what is displayed, not the dBm figure sent first.
    QTest::newRow("W unit") << "39999999KHz" << QVariant(-1.25) << QVariant(false) << false
                            << "-10.00|100 uW"
                            << "" << -1 << "2027/01/05 15:03,39.999999,-1.25,-10.00dBm,100 uW"
                            << "2027-01-05T14:03:10Z,-10.00,0.0001,W,off,39999999000,-1.25,16,,";
    // Read against the instrument's reference: the figure as sent, and no watts made of it.
    QTest::newRow("relative mode")
        << "50MHz" << QVariant(0.0) << QVariant(true) << false << "0.03|+0.03 dB"
        << "" << -1 << "2027/01/05 15:03,0.05,0,0.03dBm,+0.03 dB"
        << "2027-01-05T14:03:10Z,0.03,,W,on,50000000,0,16,,";
    // Not known to be outside relative mode: no watts.
    QTest::newRow("relative state unknown")
        << "50MHz" << QVariant(0.0) << none << true << "-19.93|-19.93 dBm"
        << "" << -1 << "2027/01/05 15:03,0.05,0,-19.93dBm,-19.93 dBm"
        << "2027-01-05T14:03:10Z,-19.93,,dBm,,50000000,0,16,,";
    QTest::newRow("unknown frequency and offset")
        << "" << none << QVariant(false) << true << "-59.50|-59.50 dBm"
        << "" << -1 << "2027/01/05 15:03,,,-59.50dBm,-59.50 dBm"
        << "2027-01-05T14:03:10Z,-59.50,1.12202e-09,dBm,off,,,16,,";
    // The file's name only, quoted where it holds a comma.
    QTest::newRow("table name")
        << "50MHz" << QVariant(1.2) << QVariant(false) << true << "-19.93|-19.93 dBm"
        << "/srv/paths/W-12 cable, 2026.csv" << -1
        << "2027/01/05 15:03,0.05,1.2,-19.93dBm,-19.93 dBm"
        << "2027-01-05T14:03:10Z,-19.93,1.01625e-05,dBm,off,50000000,1.2,16,\"W-12 cable, "
           "2026.csv\",";
    QTest::newRow("zero age") << "50MHz" << QVariant(0.0) << QVariant(false) << true
                              << "-19.93|-19.93 dBm"
                              << "" << 125 << "2027/01/05 15:03,0.05,0,-19.93dBm,-19.93 dBm"
                              << "2027-01-05T14:03:10Z,-19.93,1.01625e-05,dBm,off,50000000,0,"
                                 "16,,125";
}

void TestNumericRecorder::rowBesideTheDayFileRow()
{
    QFETCH(QString, frequency);
    QFETCH(QVariant, offset);
    QFETCH(QVariant, relative);
    QFETCH(bool, dBmUnit);
    QFETCH(QString, reading);
    QFETCH(QString, table);
    QFETCH(int, zeroedSecondsAgo);
    QFETCH(QString, dayRow);
    QFETCH(QString, numericRow);

    MeterState state;
    state.setFrequency(frequency.isEmpty() ? std::nullopt
                                           : InstrumentFrequency::fromText(frequency));
    if (!offset.isNull())
        state.setOffset(offset.toDouble());
    state.setAverageCount(16);
    if (!relative.isNull())
        state.setRelative(relative.toBool());
    state.setDbmUnit(dBmUnit);
    takeReading(state, reading);
    const QDateTime zeroedAt
        = zeroedSecondsAgo < 0 ? QDateTime() : moment.addSecs(-zeroedSecondsAgo);

    QCOMPARE(DataRecorder::row(moment, sampleOf(state)), dayRow + QLatin1Char('\n'));
    const QString row = NumericRecorder::row(moment, numericSampleOf(state, table, zeroedAt));
    QCOMPARE(row, numericRow + QLatin1Char('\n'));

    // Watts are the dBm figure converted, to the digits written.
    const QStringList fields = row.trimmed().split(QLatin1Char(','));
    if (!fields.at(2).isEmpty()) {
        const double watts = std::pow(10.0, (fields.at(1).toDouble() - 30.0) / 10.0);
        QVERIFY(qAbs(fields.at(2).toDouble() / watts - 1.0) < 1e-5);
    }
}

void TestNumericRecorder::headerAndOneFilePerUtcDay()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    NumericRecorder recorder;
    NumericSample sample;
    sample.reading = -20.0;
    sample.readingRelative = false;
    // 00:30 an hour east of UTC is still the day before in UTC.
    const QDateTime eastMidnight(QDate(2027, 1, 6), QTime(0, 30), Qt::OffsetFromUTC, 3600);
    QVERIFY(recorder.record(folder.path(), sample, moment));
    QVERIFY(recorder.record(folder.path(), sample, eastMidnight));
    QVERIFY(recorder.record(folder.path(), sample, eastMidnight.addSecs(3600)));

    const QString header = QStringLiteral("time_utc,power_dbm,power_w,unit_shown,relative,"
                                          "frequency_hz,offset_db,averaging,offset_table,"
                                          "zero_age_s\n");
    QCOMPARE(NumericRecorder::header(), header);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
             QStringList({"2027-01-05-numeric.csv", "2027-01-06-numeric.csv"}));
    const QString row = QStringLiteral(",-20.00,1e-05,,,,,,,\n");
    QCOMPARE(fileText(folder.filePath("2027-01-05-numeric.csv")),
             header + "2027-01-05T14:03:10Z" + row + "2027-01-05T23:30:00Z" + row);
    QCOMPARE(fileText(folder.filePath("2027-01-06-numeric.csv")),
             header + "2027-01-06T00:30:00Z" + row);
}

void TestNumericRecorder::fullFileKeepsRowsWholeAndWaiting()
{
    // The writing is the day file's (DayFiles); here only that the numeric rows go through it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    NumericRecorder recorder;
    NumericSample sample;
    sample.averageCount = 16;
    const QString file = NumericRecorder::fileName(folder.path(), moment.toUTC().date());
    QStringList expected;
    {
        FileSizeLimit limit;
        // The header and a row and a half.
        const int rowBytes = int(NumericRecorder::row(moment, sample).size());
        QVERIFY(limit.set(rlim_t(NumericRecorder::header().size() + rowBytes * 3 / 2)));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^numeric record folder cannot be written: File "
                                                "too large, .*-numeric\\.csv - 1 row waiting"));
        for (int i = 0; i < 3; ++i) {
            const QDateTime time = moment.addSecs(i);
            expected << NumericRecorder::row(time, sample);
            QCOMPARE(recorder.record(folder.path(), sample, time), i == 0);
        }
        QCOMPARE(recorder.pendingRows(), 2);
        QCOMPARE(recorder.failureReason(), QStringLiteral("File too large"));
        QCOMPARE(fileText(file), NumericRecorder::header() + expected.first());
    }
    QVERIFY(recorder.writePending(folder.path()));
    QCOMPARE(fileText(file), NumericRecorder::header() + expected.join(QString()));
}

QTEST_GUILESS_MAIN(TestNumericRecorder)
#include "tst_numericrecorder.moc"
