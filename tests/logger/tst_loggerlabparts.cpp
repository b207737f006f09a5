// The parts a lab of loggers rests on, alone: the file_sd target file each logger keeps, and a
// day's record read back into series and written as OpenMetrics for promtool's backfill. Local
// times are Berlin's (an hour is put back on 2026-10-25).
#include "openmetricsexport.h"
#include "recordseries.h"
#include "targetfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <ctime>

namespace {

// A day file writes local time and gigahertz, and its power field carries the unit: "-19.93dBm".
// The numeric record writes UTC, hertz and bare numbers. The rows below must keep each header's
// column order.
const QByteArray dayHeader = "Time,Frequency(GHz),Offset(dB),Power(dBm),Converted Power\n";
const QByteArray numericHeader = "time_utc,power_dbm,power_w,unit_shown,relative,frequency_hz,"
                                 "offset_db,averaging,offset_table,zero_age_s\n";

// The samples of an export, without its comments: "name value seconds" a line.
QByteArray samples(const QByteArray &text)
{
    // The label set is cut from the first opening to the first closing brace, so a serial number
    // with a closing brace in it would break this. "omx731_offset_db{serial="S"} 0 1799139601"
    // becomes "omx731_offset_db 0 1799139601".
    QByteArray lines;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            lines += line.left(line.indexOf('{')) + line.mid(line.indexOf('}') + 1) + '\n';
    }
    return lines;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // Opening for writing empties a file that was there. The count is compared so that a short
    // write fails the test here and not later as a puzzling difference in the export.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills a table, and
// the slot of the same name without the ending then runs once for each row.
class TestLoggerLabParts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void targetIsWhatAScraperHereConnectsTo_data();
    void targetIsWhatAScraperHereConnectsTo();
    void targetFileIsReplacedWholeAndRemoved();
    void hertzKeepEveryDigit_data();
    void hertzKeepEveryDigit();
    void recordBecomesOrderedSeries_data();
    void recordBecomesOrderedSeries();
    void exportIsOpenMetrics();
    void exportPrefersTheNumericRecordBeside();
};

void TestLoggerLabParts::initTestCase()
{
    // Qt Test calls this slot before the tests, so the zone is set before a local time is read.
    // Without it the seconds expected of the day files would hold only on a machine set to
    // Berlin's time.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TestLoggerLabParts::targetIsWhatAScraperHereConnectsTo_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("target");
    QTest::newRow("loopback") << "127.0.0.1"
                              << "127.0.0.1:41234";
    QTest::newRow("every IPv4 interface") << "0.0.0.0"
                                          << "127.0.0.1:41234";
    QTest::newRow("every IPv6 interface") << "::"
                                          << "[::1]:41234";
    // The brackets keep the address's own colons apart from the one before the port.
    QTest::newRow("IPv6 address") << "fd00::7"
                                  << "[fd00::7]:41234";
    QTest::newRow("a LAN address") << "192.168.1.20"
                                   << "192.168.1.20:41234";
}

void TestLoggerLabParts::targetIsWhatAScraperHereConnectsTo()
{
    QFETCH(QString, host);
    QFETCH(QString, target);
    // Port 0 asked, 41234 picked by the system.
    QCOMPARE(TargetFile::target(MetricsAddress{host, 0}, 41234), target);
}

void TestLoggerLabParts::targetFileIsReplacedWholeAndRemoved()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir dir(scratch.path());
    const QString path = dir.filePath(QStringLiteral("3.json"));
    // Reads the file anew at each call. A missing file, broken JSON and any number of groups but
    // one all come back as an empty object. The empty labels below therefore prove something only
    // because the targets are compared first.
    const auto group = [&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        const QJsonArray groups = QJsonDocument::fromJson(file.readAll()).array();
        return groups.size() == 1 ? groups.first().toObject() : QJsonObject();
    };
    {
        // The block bounds the object's life: its end runs the destructor, and the folder listing
        // after it must then be empty.
        TargetFile file(path, QStringLiteral("127.0.0.1:41234"));
        // Before the instrument told its serial number: the target alone.
        QVERIFY(file.write(QString()));
        QCOMPARE(group().value("targets").toArray(), QJsonArray{"127.0.0.1:41234"});
        QCOMPARE(group().value("labels").toObject(), QJsonObject());
        // A serial number with what JSON must escape.
        const QString serial = QStringLiteral("SN \"7\"\\b");
        QVERIFY(file.write(serial));
        // The whole label object is compared, so a further label would fail here too.
        QCOMPARE(group().value("labels").toObject(), (QJsonObject{{"serial", serial}}));
        QVERIFY(file.write(QStringLiteral("SN-8")));
        QCOMPARE(group().value("labels").toObject().value("serial").toString(), "SN-8");
        // No temporary file stays beside it.
        QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden), QStringList{"3.json"});
    }
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden), QStringList());

    // The folder is never made, so the write has to fail, and it must say so by its result and by
    // an error text.
    TargetFile lost(dir.filePath(QStringLiteral("no-folder/3.json")), QStringLiteral("x:1"));
    QVERIFY(!lost.write(QStringLiteral("SN-9")));
    QVERIFY(!lost.errorString().isEmpty());
}

void TestLoggerLabParts::hertzKeepEveryDigit_data()
{
    QTest::addColumn<QByteArray>("gigahertz");
    QTest::addColumn<QByteArray>("hertz");
    // The conversion works on text: the point moves nine places to the right, and zeros fill up or
    // fall away. 0.05 gives 050000000, less its leading zero 50000000.
    QTest::newRow("50 MHz") << QByteArray("0.05") << QByteArray("50000000");
    QTest::newRow("KHz digits") << QByteArray("39.999999") << QByteArray("39999999000");
    QTest::newRow("whole") << QByteArray("40") << QByteArray("40000000000");
    // Ten decimals, of which nine move before the point and one stays behind it, so the fraction
    // of a hertz is not rounded away.
    QTest::newRow("below a hertz") << QByteArray("1.0000000005") << QByteArray("1000000000.5");
    QTest::newRow("below a hertz alone") << QByteArray("0.0000000001") << QByteArray("0.1");
    // An empty result stands for no usable frequency. A sign or an exponent is refused and not
    // converted.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("negative") << QByteArray("-1") << QByteArray();
    QTest::newRow("exponent") << QByteArray("1e3") << QByteArray();
}

void TestLoggerLabParts::hertzKeepEveryDigit()
{
    QFETCH(QByteArray, gigahertz);
    QFETCH(QByteArray, hertz);
    QCOMPARE(RecordSeries::hertzOfGigahertz(gigahertz), hertz);
}

void TestLoggerLabParts::recordBecomesOrderedSeries_data()
{
    // In the numeric record the row at 09:00:03 is in form but has no values, so it yields no
    // sample and is not counted. The row with a space for the T and no Z is the one out of form.
    // The comma inside the quoted table name must not shift the columns, and -0.10 keeps its last
    // zero.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("outOfForm");
    // Counts the rows dropped because an earlier row of the file already holds their time. The
    // first one read wins.
    QTest::addColumn<int>("atSameTime");
    // 2027-01-05 10:00:01 in Berlin is 09:00:01 UTC, 1799139601.
    QTest::newRow("numeric record") << numericHeader
            + "2027-01-05T09:00:03Z,,,dBm,off,,,16,,\n"
              "2027-01-05T09:00:01Z,-19.93,1.01625e-05,dBm,off,50000000,0,16,\"a,b.csv\",4\n"
              "2027-01-05T09:00:02Z,-0.10,,dBm,on,12345678000,-1.5,16,,5\n"
              "2027-01-05 09:00:04,-1,,dBm,on,1,1,16,,5\n"
                                    << QByteArray("omx731_power_dbm -19.93 1799139601\n"
                                                  "omx731_power_dbm -0.10 1799139602\n"
                                                  "omx731_frequency_hertz 50000000 1799139601\n"
                                                  "omx731_frequency_hertz 12345678000 1799139602\n"
                                                  "omx731_offset_db 0 1799139601\n"
                                                  "omx731_offset_db -1.5 1799139602\n")
                                    << 1 << 0;
    // The third row repeats 10:00:02 and is dropped, so -19.93 stays and -30.00 does not appear.
    // The row at 10:01 is in form but empty. The date written with points and the power without
    // its unit make the two rows out of form, and their frequency and offset are dropped with
    // them.
    QTest::newRow("day file, a clock set back")
        << dayHeader
            + "2027/01/05 10:00:02,12.345678,0.5,-19.93dBm,-19.93 dBm\n"
              "2027/01/05 10:00:01,0.05,,,OVER\n"
              "2027/01/05 10:00:02,0.05,0,-30.00dBm,-30.00 dBm\n"
              "2027/01/05 10:01,,,,\n"
              "05.01.2027 10:02,0.05,0,-1.00dBm,x\n"
              "2027/01/05 10:03,0.05,0,-1.00,x\n"
        << QByteArray("omx731_power_dbm -19.93 1799139602\n"
                      "omx731_frequency_hertz 50000000 1799139601\n"
                      "omx731_frequency_hertz 12345678000 1799139602\n"
                      "omx731_offset_db 0.5 1799139602\n")
        << 2 << 1;
    // The hour put back: 02:30 comes twice, 02:10 after it is read as the first 02:10.
    QTest::newRow("day file, the hour put back")
        << dayHeader
            + "2026/10/25 02:30,0.05,0,-10.00dBm,a\n"
              "2026/10/25 02:10,0.05,0,-11.00dBm,b\n"
              "2026/10/25 02:30,0.05,0,-12.00dBm,c\n"
        << QByteArray("omx731_power_dbm -11.00 1792887000\n"
                      "omx731_power_dbm -10.00 1792888200\n"
                      "omx731_frequency_hertz 50000000 1792887000\n"
                      "omx731_frequency_hertz 50000000 1792888200\n"
                      "omx731_offset_db 0 1792887000\n"
                      "omx731_offset_db 0 1792888200\n")
        << 0 << 1;
}

void TestLoggerLabParts::recordBecomesOrderedSeries()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, expected);
    QFETCH(int, outOfForm);
    QFETCH(int, atSameTime);
    // The content picks the reader, not a file name.
    const RecordSeries series = RecordSeries::isNumericRecord(record)
        ? RecordSeries::fromNumericRecord(record)
        : RecordSeries::fromDayFile(record);
    // Compared as exported text, so the order counts as well: family by family, and by rising time
    // within each, whatever the order of the rows in the record.
    QCOMPARE(samples(OpenMetricsExport::text(series, QStringLiteral("S"))), expected);
    QCOMPARE(series.rowsOutOfForm, outOfForm);
    QCOMPARE(series.rowsAtSameTime, atSameTime);
}

void TestLoggerLabParts::exportIsOpenMetrics()
{
    RecordSeries series;
    // Values are kept as text, so the export repeats the record's digits. The series differ in
    // length on purpose: each family lists its own samples.
    series.power = {{1799139601, "-19.93"}};
    series.offset = {{1799139601, "0"}, {1799139602, "0.5"}};
    // No frequency known: no family for it.
    QCOMPARE(OpenMetricsExport::text(series, QStringLiteral("SN \"7\"\\\n")),
             QByteArray("# TYPE omx731_power_dbm gauge\n"
                        "# HELP omx731_power_dbm The reading in dBm, of each record row that had "
                        "one.\n"
                        "omx731_power_dbm{serial=\"SN \\\"7\\\"\\\\\\n\"} -19.93 1799139601\n"
                        "# TYPE omx731_offset_db gauge\n"
                        "# HELP omx731_offset_db The offset the instrument held, in dB.\n"
                        "omx731_offset_db{serial=\"SN \\\"7\\\"\\\\\\n\"} 0 1799139601\n"
                        "omx731_offset_db{serial=\"SN \\\"7\\\"\\\\\\n\"} 0.5 1799139602\n"
                        "# EOF\n"));
    // With no sample at all the closing line still stands, since OpenMetrics requires it at the
    // end of an exposition.
    QCOMPARE(OpenMetricsExport::text(RecordSeries(), QStringLiteral("S")), QByteArray("# EOF\n"));
}

void TestLoggerLabParts::exportPrefersTheNumericRecordBeside()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir dir(scratch.path());
    const QString day = dir.filePath(QStringLiteral("2027-01-05.csv"));
    QVERIFY(writeFile(day, dayHeader + "2027/01/05 10:00:01,0.05,0,-1.00dBm,x\n"));
    // Runs the export into a temporary file and returns its sample lines. The exit code and the
    // error text go out through the references, while the notes are not looked at.
    const auto exported = [](const QString &file, int &code, QString &error) {
        std::FILE *out = std::tmpfile();
        QString notes;
        code = OpenMetricsExport::run(file, QStringLiteral("S"), out, error, notes);
        // A C stream must be repositioned between writing and reading, and the reading has to
        // start at the beginning.
        std::rewind(out);
        // Room for 4096 bytes, then cut to what was read. A longer export would lose its end here,
        // so the records in this test stay short.
        QByteArray text(4096, '\0');
        text.resize(int(std::fread(text.data(), 1, size_t(text.size()), out)));
        std::fclose(out);
        return samples(text);
    };
    // Starts at a value that is not expected, so the 0 has to come from the export.
    int code = -1;
    QString error;
    QCOMPARE(exported(day, code, error),
             QByteArray("omx731_power_dbm -1.00 1799139601\n"
                        "omx731_frequency_hertz 50000000 1799139601\n"
                        "omx731_offset_db 0 1799139601\n"));
    QCOMPARE(code, 0);

    // All three values differ from the day file's at the same second, so a sample taken from the
    // wrong file shows. The 7 is in hertz already and must not be scaled as gigahertz. The export
    // is still asked for the day file's path.
    QVERIFY(writeFile(OpenMetricsExport::numericRecordBeside(day),
                      numericHeader + "2027-01-05T09:00:01Z,-2.00,,dBm,off,7,1,16,,\n"));
    QCOMPARE(exported(day, code, error),
             QByteArray("omx731_power_dbm -2.00 1799139601\n"
                        "omx731_frequency_hertz 7 1799139601\n"
                        "omx731_offset_db 1 1799139601\n"));
    QCOMPARE(code, 0);

    const QString notRecord = dir.filePath(QStringLiteral("notes.csv"));
    QVERIFY(writeFile(notRecord, "a,b\n"));
    // One file exists but has neither header, the other does not exist. Both must end with code 1
    // and without a sample.
    for (const QString &file : {notRecord, dir.filePath(QStringLiteral("none.csv"))}) {
        QCOMPARE(exported(file, code, error), QByteArray());
        QCOMPARE(code, 1);
        // The two names differ, so an error text left over from the first round could not pass for
        // the second.
        QVERIFY2(error.contains(QFileInfo(file).fileName()), qPrintable(error));
    }
}

QTEST_GUILESS_MAIN(TestLoggerLabParts)
#include "tst_loggerlabparts.moc"
