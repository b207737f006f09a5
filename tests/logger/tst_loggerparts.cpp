// The logger's parts that compute: the command line, the metrics address, the retry delay, the
// port candidates and their stable names, the gap journal, the wall clock's steps, the rows'
// schedule and what one scrape shows.
#include "clockwatch.h"
#include "gapjournal.h"
#include "instrumentfrequency.h"
#include "loggerlog.h"
#include "loggeroptions.h"
#include "metermetrics.h"
#include "metricsaddress.h"
#include "portcandidates.h"
#include "retrydelay.h"
#include "rowschedule.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The parts take their moments as arguments, so these tests pass through hours and days without
// waiting for a real clock.
class TestLoggerParts : public QObject
{
    Q_OBJECT

private slots:
    void parsesCommandLine_data();
    void parsesCommandLine();
    void refusesBadCommandLine_data();
    void refusesBadCommandLine();
    void parsesMetricsAddress_data();
    void parsesMetricsAddress();
    void retryDelayDoublesToItsCeiling();
    void candidatesNameEachDeviceOnceByItsLink();
    void gapJournalTellsEachGapOnce();
    void gapLengthIsTheMonotonicClocks_data();
    void gapLengthIsTheMonotonicClocks();
    void clockWatchTellsEachStepOnce_data();
    void clockWatchTellsEachStepOnce();
    void rowScheduleTakesOneRowPerMomentSampled_data();
    void rowScheduleTakesOneRowPerMomentSampled();
    void throttleLetsABurstThroughEachWindow();
    void scrapeLeavesOutWhatHasNoValue();
    void scrapeLabelsEveryFigure_data();
    void scrapeLabelsEveryFigure();
};

void TestLoggerParts::parsesCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("every");
    // The address in its normal form, or empty when no metrics are asked for.
    QTest::addColumn<QString>("metrics");

    // Without --every a row is due each 60 seconds.
    QTest::newRow("device, defaults") << QStringList{"--device", "/dev/ttyUSB0"} << "/dev/ttyUSB0"
                                      << ""
                                      << "" << 60 << "";
    QTest::newRow("serial, everything")
        << QStringList{"--serial",  "SN1",  "--record",    "/r", "--every",  "1",
                       "--metrics", "9731", "--keep-logs", "30", "--verbose"}
        << ""
        << "SN1"
        << "/r" << 1 << "127.0.0.1:9731";
    // The value may also follow an equals sign. 86400 is the longest interval taken; 86401 stands
    // among the refused ones below.
    QTest::newRow("= form") << QStringList{"--serial=SN1", "--every=86400",
                                           "--metrics=0.0.0.0:9100"}
                            << ""
                            << "SN1"
                            << "" << 86400 << "0.0.0.0:9100";
    QTest::newRow("remote control for some clients only")
        << QStringList{"--device=/dev/x", "--scpi=0.0.0.0:5025", "--scpi-allow", "192.168.10.0/24",
                       "--scpi-allow=127.0.0.1/32"}
        << "/dev/x"
        << ""
        << "" << 60 << "";
    // An idle time of 0 is a valid value here, unlike 0 for --every and --keep-logs.
    QTest::newRow("remote control over VXI-11 too, never idle")
        << QStringList{"--device", "/dev/x", "--scpi",       "[::1]:5025", "--vxi11",
                       "--scpi-idle", "0",      "--numeric"}
        << "/dev/x"
        << ""
        << "" << 60 << "";
}

void TestLoggerParts::parsesCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, metrics);
    LoggerOptions options;
    QString error;
    QVERIFY2(LoggerOptions::parse(arguments, options, error), qPrintable(error));
    QTEST(options.device, "device");
    QTEST(options.serial, "serial");
    QTEST(options.recordFolder, "record");
    QTEST(options.everySeconds, "every");
    // The optional address is empty when the option was not given, and the empty text stands for
    // that in the table.
    QCOMPARE(options.metrics ? options.metrics->text() : QString(), metrics);
    // Looks for the option as a word of its own. A row written "--keep-logs=30" would be expected
    // to keep the default of 14 days, so rows for this option need the form in two words, and 30
    // as the value.
    QCOMPARE(options.keepLogDays, arguments.contains("--keep-logs") ? 30 : 14);
    QCOMPARE(options.verbose, arguments.contains("--verbose"));
    QCOMPARE(options.vxi11, arguments.contains("--vxi11"));
    QCOMPARE(options.numeric, arguments.contains("--numeric"));
    // The same holds here: an idle time in a row must be written as two words and be 0, or the
    // default of 60 is expected.
    QCOMPARE(options.scpiIdleSeconds, arguments.contains("--scpi-idle") ? 0 : 60);
    // Each --scpi-allow counts, in the order given.
    QStringList allowed;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--scpi-allow" && i + 1 < arguments.size())
            allowed << arguments[i + 1];
        else if (arguments[i].startsWith("--scpi-allow="))
            allowed << arguments[i].section('=', 1);
    }
    QCOMPARE(options.scpiAllow.entries(), allowed);
}

void TestLoggerParts::refusesBadCommandLine_data()
{
    // The test asks only that the line is refused with some error text, not which one. A new row
    // should therefore hold a single mistake, or it may pass for another reason.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("both instruments") << QStringList{"--device", "/dev/x", "--serial", "S"};
    QTest::newRow("no value") << QStringList{"--device"};
    QTest::newRow("empty value") << QStringList{"--serial="};
    QTest::newRow("unknown option") << QStringList{"--device", "/dev/x", "--baud", "9600"};
    QTest::newRow("stray argument") << QStringList{"--device", "/dev/x", "extra"};
    QTest::newRow("every 0") << QStringList{"--device", "/dev/x", "--every", "0"};
    QTest::newRow("every fraction") << QStringList{"--device", "/dev/x", "--every", "1.5"};
    // One second more than a day, the first value above the range.
    QTest::newRow("every too long") << QStringList{"--device", "/dev/x", "--every", "86401"};
    QTest::newRow("bad metrics") << QStringList{"--device", "/dev/x", "--metrics", "host:x"};
    QTest::newRow("keep-logs 0") << QStringList{"--device", "/dev/x", "--keep-logs", "0"};
    QTest::newRow("keep-logs words") << QStringList{"--device", "/dev/x", "--keep-logs", "two"};
    QTest::newRow("verbose with a value") << QStringList{"--device", "/dev/x", "--verbose=1"};
    QTest::newRow("bad scpi") << QStringList{"--device", "/dev/x", "--scpi", "5025:x"};
    // An option that only adds to another one is refused without it, so that it is not silently
    // without effect. The same goes for --scpi-allow and --sd-file below.
    QTest::newRow("vxi11 without scpi") << QStringList{"--device", "/dev/x", "--vxi11"};
    // An IPv4 prefix has at most 32 bits.
    QTest::newRow("scpi-allow a bad range")
        << QStringList{"--device", "/dev/x", "--scpi", "5025", "--scpi-allow", "10.0.0.0/33"};
    // One bad entry refuses the whole line, although a good one came before it. Names are not
    // looked up.
    QTest::newRow("scpi-allow a host name, after a good one")
        << QStringList{"--device",     "/dev/x",    "--scpi",       "5025",
                       "--scpi-allow", "127.0.0.1", "--scpi-allow", "lab-pc"};
    QTest::newRow("scpi-allow empty")
        << QStringList{"--device", "/dev/x", "--scpi", "5025", "--scpi-allow="};
    QTest::newRow("scpi-allow without scpi")
        << QStringList{"--device", "/dev/x", "--scpi-allow", "127.0.0.1"};
    QTest::newRow("scpi-idle negative") << QStringList{"--device", "/dev/x", "--scpi-idle", "-1"};
    QTest::newRow("scpi-idle a day and more")
        << QStringList{"--device", "/dev/x", "--scpi-idle", "86401"};
    QTest::newRow("sd-file without metrics") << QStringList{"--device", "/dev/x", "--sd-file", "a"};
    // The export needs a serial number for its labels, since the record's columns hold none.
    QTest::newRow("export without serial") << QStringList{"--export-openmetrics", "d.csv"};
    // Here the serial number is given, so what is refused is the export together with an option of
    // the running logger.
    QTest::newRow("export beside a logger")
        << QStringList{"--export-openmetrics", "d.csv", "--serial", "S", "--metrics", "0"};
}

void TestLoggerParts::refusesBadCommandLine()
{
    QFETCH(QStringList, arguments);
    LoggerOptions options;
    QString error;
    QVERIFY(!LoggerOptions::parse(arguments, options, error));
    // The caller has nothing else to show the user, so a refusal without a text would be a failure
    // too.
    QVERIFY(!error.isEmpty());
}

void TestLoggerParts::parsesMetricsAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed"); // empty: refused

    // Without a host the metrics are offered to this machine alone. Listening on every interface
    // has to be asked for, as in the next row.
    QTest::newRow("bare port is loopback") << "9731"
                                           << "127.0.0.1:9731";
    QTest::newRow("any address") << "0.0.0.0:9731"
                                 << "0.0.0.0:9731";
    QTest::newRow("localhost") << "localhost:80"
                               << "127.0.0.1:80";
    // Port 0 is valid: the system picks a free port when the socket is bound.
    QTest::newRow("port 0 picks one") << "0"
                                      << "127.0.0.1:0";
    // Ports have 16 bits, so 65535 is the last one.
    QTest::newRow("port too high") << "65536"
                                   << "";
    // Common number conversions accept a leading plus, so this form needs a refusal of its own.
    QTest::newRow("signed port") << "+80"
                                 << "";
    QTest::newRow("no port") << "127.0.0.1:"
                             << "";
    QTest::newRow("host name") << "example.org:80"
                               << "";
    QTest::newRow("octet too high") << "10.0.0.256:80"
                                    << "";
    // Some address parsers accept three parts and read 10.0.1 as 10.0.0.1. Here it takes all four.
    QTest::newRow("three octets") << "10.0.1:80"
                                  << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("IPv6 loopback") << "[::1]:5025"
                                   << "[::1]:5025";
    QTest::newRow("IPv6 any") << "[::]:9731"
                              << "[::]:9731";
    // The address is read and written anew, not copied, so two spellings of one address give the
    // same text.
    QTest::newRow("IPv6 written long") << "[0:0:0:0:0:0:0:1]:80"
                                       << "[::1]:80";
    // Without brackets this is itself a valid IPv6 address, so where the port begins would be a
    // guess.
    QTest::newRow("IPv6 without brackets") << "::1:80"
                                           << "";
    QTest::newRow("IPv6 without port") << "[::1]"
                                       << "";
    QTest::newRow("IPv6 with a zone") << "[fe80::1%eth0]:80"
                                      << "";
    // The name localhost is taken bare, as above, but brackets are for IPv6 addresses only.
    QTest::newRow("name in brackets") << "[localhost]:80"
                                      << "";
}

void TestLoggerParts::parsesMetricsAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    const std::optional<MetricsAddress> address = MetricsAddress::parse(text);
    // A refused text gives no address, which compares equal to the empty column.
    QCOMPARE(address ? address->text() : QString(), parsed);
}

void TestLoggerParts::retryDelayDoublesToItsCeiling()
{
    RetryDelay delay;
    QList<int> waits;
    for (int i = 0; i < 8; ++i)
        waits << delay.next();
    // The wait doubles from 1000 to 16000. The next step would be 32000 and is cut to 30000, where
    // it stays however often it is asked for.
    QCOMPARE(waits, (QList<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    // Back to the first wait, so that a later loss is not met with the long delay of an earlier
    // one.
    delay.reset();
    QCOMPARE(delay.next(), 1000);
}

void TestLoggerParts::candidatesNameEachDeviceOnceByItsLink()
{
    // Devices are plain files here; what matters is the links and names, not the device kind.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto path = [&](const QString &name) {
        return dir.filePath(name);
    };
    QVERIFY(QDir().mkpath(path("dev")));
    QVERIFY(QDir().mkpath(path("by-id")));
    // Created in an order that differs from the expected one, so the list cannot pass by following
    // the order of creation.
    for (const char *device : {"dev/ttyUSB0", "dev/ttyUSB1", "dev/ttyACM0"}) {
        QFile file(path(QLatin1String(device)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // From here on ttyUSB1 can be reached by two paths, its own and the link, and both match a
    // pattern below.
    QVERIFY(QFile::link(path("dev/ttyUSB1"), path("by-id/usb-Maker_Meter_A1-if00")));
    QVERIFY(QFile::link(path("dev/gone"), path("by-id/usb-Maker_Meter_Z9-if00"))); // dangling

    // Two patterns and one plain path that does not exist. The second argument is the folder whose
    // links give the stable names.
    const PortCandidates candidates({path("dev/tty*"), path("by-id/*"), path("dev/missing")},
                                    path("by-id"));
    // ttyUSB1 appears once and by its link. The dangling link and the missing path are left out,
    // and ttyACM0 comes before ttyUSB0.
    QCOMPARE(candidates.list(),
             (QStringList{path("by-id/usb-Maker_Meter_A1-if00"), path("dev/ttyACM0"),
                          path("dev/ttyUSB0")}));
    // A device with a link is named by the link, one without keeps its path, and a link given as
    // the argument comes back as it is. Asking again with a stable name thus changes nothing.
    QCOMPARE(candidates.stableName(path("dev/ttyUSB1")), path("by-id/usb-Maker_Meter_A1-if00"));
    QCOMPARE(candidates.stableName(path("dev/ttyUSB0")), path("dev/ttyUSB0"));
    QCOMPARE(candidates.stableName(path("by-id/usb-Maker_Meter_A1-if00")),
             path("by-id/usb-Maker_Meter_A1-if00"));
}

namespace {

// Where the wall clock starts in the tests below. Their expected texts contain this date and hour,
// so a change here means changing them as well.
const QDateTime ten(QDate(2026, 3, 1), QTime(10, 0));

// A moment ms after t0 on a monotonic clock that started with it, the wall clock set by shiftMs.
ClockMoment at(const QDateTime &t0, qint64 ms, qint64 shiftMs = 0)
{
    // Only the wall time takes the shift. at(ten, 5000, -1000) is 10:00:04 on the wall and still
    // 5000 on the monotonic clock.
    return {t0.addMSecs(ms + shiftMs), ms};
}

} // namespace

void TestLoggerParts::gapJournalTellsEachGapOnce()
{
    // Two seconds before midnight, so the gap of five seconds ends on the next day and both of its
    // stamps need their date.
    const QDateTime t0(QDate(2026, 5, 6), QTime(23, 59, 58));
    GapJournal gaps;
    QVERIFY(gaps.readingBack(at(t0, 0)).isNull()); // a reading without a gap before it
    gaps.readingMissing(at(t0, 0));
    gaps.readingMissing(at(t0, 1000)); // still the same gap
    QVERIFY(gaps.inGap());
    // The gap counts from the first missing reading at 0 ms, not from the second at 1000 ms.
    QCOMPARE(gaps.readingBack(at(t0, 5000)),
             QStringLiteral("gap from 2026-05-06 23:59:58 to 2026-05-07 00:00:03"));
    QVERIFY(!gaps.inGap());
    // The line was handed out above and the gap closed with it, so a further reading has nothing
    // to tell.
    QVERIFY(gaps.readingBack(at(t0, 6000)).isNull());

    // One poll missed: no "gap from 23:59:58 to 23:59:58", and the next gap starts afresh.
    gaps.readingMissing(at(t0, 100));
    // One millisecond under the limit: nothing is told, yet the gap is closed. Were it left open,
    // the next gap would start at this one's beginning.
    QVERIFY(gaps.readingBack(at(t0, 100 + GapJournal::shortestMs - 1)).isNull());
    QVERIFY(!gaps.inGap());
    gaps.readingMissing(at(t0, 10100));
    // A gap of exactly the shortest length is told. It starts at 10100 ms, which is 00:00:08.1.
    // The expected end of 00:00:09 holds only while shortestMs is from 900 to 1899, so a change of
    // that constant can call for a new text here.
    QCOMPARE(gaps.readingBack(at(t0, 10100 + GapJournal::shortestMs)),
             QStringLiteral("gap from 2026-05-07 00:00:08 to 2026-05-07 00:00:09"));
}

// The wall clock set while the reading is away: the length is still the gap's own.
void TestLoggerParts::gapLengthIsTheMonotonicClocks_data()
{
    QTest::addColumn<qint64>("lengthMs");
    QTest::addColumn<qint64>("shiftMs"); // the wall clock set by this in the middle
    QTest::addColumn<QString>("told");
    const qint64 hour = 3600 * 1000;
    // The stamps are the wall clock's and run backwards, from 10:00:00 to 09:00:20, so no length
    // could be read from them. That is why the line adds the 20 s and the reason.
    QTest::newRow("20 s across an hour back")
        << qint64(20000) << -hour
        << "gap from 2026-03-01 10:00:00 to 2026-03-01 09:00:20 (20 s long, the clock was set "
           "meanwhile)";
    QTest::newRow("10 s across a day forward")
        << qint64(10000) << 24 * hour
        << "gap from 2026-03-01 10:00:00 to 2026-03-02 10:00:10 (10 s long, the clock was set "
           "meanwhile)";
    // By the stamps this would be a gap of a day. Measured on the monotonic clock it is 600 ms,
    // too short to tell.
    QTest::newRow("one missed poll across a day forward") << qint64(600) << 24 * hour << QString();
    // A shift of 400 ms is taken as the clock being steered, not set, so the line has no remark
    // about it.
    QTest::newRow("NTP's slewing")
        << qint64(30000) << qint64(400) << "gap from 2026-03-01 10:00:00 to 2026-03-01 10:00:30";
}

void TestLoggerParts::gapLengthIsTheMonotonicClocks()
{
    QFETCH(qint64, lengthMs);
    QFETCH(qint64, shiftMs);
    QFETCH(QString, told);
    GapJournal gaps;
    gaps.readingMissing(at(ten, 0));
    // The shift is first seen here, halfway through the gap, and stays the same until the reading
    // is back. This call must not start a new gap at the shifted time.
    gaps.readingMissing(at(ten, lengthMs / 2, shiftMs));
    QCOMPARE(gaps.readingBack(at(ten, lengthMs, shiftMs)), told);
}

void TestLoggerParts::clockWatchTellsEachStepOnce_data()
{
    QTest::addColumn<qint64>("shiftMs");
    QTest::addColumn<QString>("told");
    const qint64 s = 1000;
    QTest::newRow("a day forward")
        << 24 * 3600 * s
        << "the clock jumped forward by 1 d, from 2026-03-01 10:00:05 to 2026-03-02 10:00:05";
    // A step back is told by its size and the word "back", without a sign.
    QTest::newRow("an hour back") << -3600
            * s << "the clock jumped back by 1 h, from 2026-03-01 10:00:05 to 2026-03-01 09:00:05";
    // 93665 seconds: 86400 make the day, 7200 the two hours, 60 the minute, and 5 are left. Added
    // to 10:00:05 this gives 12:01:10 on the next day.
    QTest::newRow("every unit") << (26 * 3600 + 65) * s
                                << "the clock jumped forward by 1 d 2 h 1 min 5 s, from "
                                   "2026-03-01 10:00:05 to 2026-03-02 12:01:10";
    QTest::newRow("a second back") << -s
                                   << "the clock jumped back by 1 s, from 2026-03-01 10:00:05 to "
                                      "2026-03-01 10:00:04";
    // 300 ms must stay silent while the whole second in the row above is told, so the limit lies
    // between the two.
    QTest::newRow("NTP's slewing") << qint64(300) << QString();
}

void TestLoggerParts::clockWatchTellsEachStepOnce()
{
    QFETCH(qint64, shiftMs);
    QFETCH(QString, told);
    ClockWatch watch;
    // The first look has no earlier moment to compare with, so it can only take its bearings.
    QVERIFY(watch.look(at(ten, 0)).isNull());
    QVERIFY(watch.look(at(ten, 2500)).isNull());
    // The last look was at 10:00:02.5, but the line says "from 10:00:05": that is the time the
    // clock would show now had it not been set. The time that passed between two looks is
    // therefore not counted into the step.
    QCOMPARE(watch.look(at(ten, 5000, shiftMs)), told);
    // Told once: from then on the clock goes on from where it was set.
    QVERIFY(watch.look(at(ten, 9000, shiftMs)).isNull());
}

// Row moments taken (monotonic ms after the start) with the wall clock set by a shift at each:
// the rows' times and the gap lines, in the order they come.
void TestLoggerParts::rowScheduleTakesOneRowPerMomentSampled_data()
{
    QTest::addColumn<int>("everySeconds");
    QTest::addColumn<QList<qint64>>("takesMs");
    // One shift for each moment taken. The test reads both lists by the same index, so they must
    // be equally long.
    QTest::addColumn<QList<qint64>>("shiftsMs");
    QTest::addColumn<QStringList>("told");
    // The timer may fire a little late or early. At 1990 ms the row of the second moment is
    // already due and gets the time 10:00:02, not the 10:00:01 that cutting off the milliseconds
    // would give a second time.
    QTest::newRow("on time") << 1 << QList<qint64>{1003, 1990, 3000} << QList<qint64>{0, 0, 0}
                             << QStringList{"10:00:01", "10:00:02", "10:00:03"};
    // A timer held up for three seconds sampled once: no second written twice, the seconds it
    // could not sample told as a gap.
    QTest::newRow("held up timer")
        << 1 << QList<qint64>{1000, 4200, 5000, 7100} << QList<qint64>{0, 0, 0, 0}
        << QStringList{"10:00:01",
                       "gap in the record from 2026-03-01 10:00:02 to 2026-03-01 10:00:03: 2 rows "
                       "not taken",
                       "10:00:04",
                       "10:00:05",
                       "gap in the record at 2026-03-01 10:00:06: 1 row not taken",
                       "10:00:07"};
    // At 2000 and 3000 ms the clock shows 10:00:00 and 10:00:01, not later than the row already
    // written, so both moments are told as not taken. At 4000 ms it shows 10:00:02, a new time,
    // and rows go on.
    QTest::newRow("clock two seconds back")
        << 1 << QList<qint64>{1000, 2000, 3000, 4000} << QList<qint64>{0, -2000, -2000, -2000}
        << QStringList{"10:00:01", "gap in the record at 2026-03-01 10:00:00: 1 row not taken",
                       "gap in the record at 2026-03-01 10:00:01: 1 row not taken", "10:00:02"};
    // After a step this large the rows do not wait until the clock has caught up, which would cost
    // an hour of the record. They go on at the earlier time at once.
    QTest::newRow("clock an hour back")
        << 1 << QList<qint64>{1000, 2000} << QList<qint64>{0, -3600 * 1000}
        << QStringList{"10:00:01", "09:00:02"};
    // No gap is told for the day that was skipped: on the monotonic clock only one second passed
    // and no row was missed.
    QTest::newRow("clock a day forward")
        << 1 << QList<qint64>{1000, 2000} << QList<qint64>{0, 24 * 3600 * 1000}
        << QStringList{"10:00:01", "2026-03-02 10:00:02"};
    // The record shows minutes here. At 120000 ms the clock reads 10:01:30, which would be written
    // as 10:01 like the row before, so it is not taken. The next moment reads 10:02:30 and has a
    // minute of its own.
    QTest::newRow("minutes, clock half a minute back")
        << 60 << QList<qint64>{60000, 120000, 180000} << QList<qint64>{0, -30000, -30000}
        << QStringList{"10:01:00", "gap in the record at 2026-03-01 10:01:30: 1 row not taken",
                       "10:02:30"};
}

void TestLoggerParts::rowScheduleTakesOneRowPerMomentSampled()
{
    QFETCH(int, everySeconds);
    QFETCH(QList<qint64>, takesMs);
    QFETCH(QList<qint64>, shiftsMs);
    QFETCH(QStringList, told);
    // The record's resolution, as the logger has it: seconds below a minute.
    RowSchedule schedule(
        everySeconds,
        QLatin1String(everySeconds < 60 ? "yyyy/MM/dd hh:mm:ss" : "yyyy/MM/dd hh:mm"));
    schedule.start(0);
    // 100 ms ahead of the first moment is too early, whereas the 10 ms of the "on time" row are
    // not.
    QVERIFY(!schedule.due(900));
    QStringList events;
    for (int i = 0; i < takesMs.size(); ++i) {
        QVERIFY(schedule.due(takesMs.at(i)));
        const RowSchedule::Row row = schedule.take(at(ten, takesMs.at(i), shiftsMs.at(i)));
        // The gap goes first because its seconds lie before the row's. One moment can bring a gap,
        // a row or both.
        if (!row.gap.isNull())
            events << row.gap;
        // Rows on the starting day are noted by their time alone, and others with their date, so
        // that a jump to another day shows in the expected list.
        if (row.take)
            events << row.time.toString(row.time.date() == ten.date()
                                            ? QStringLiteral("hh:mm:ss")
                                            : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // Taking a moment uses it up even when no row came of it. Otherwise a timer firing again
        // at once would tell the same gap twice.
        QVERIFY(!schedule.due(takesMs.at(i)));
    }
    QCOMPARE(events, told);
}

void TestLoggerParts::throttleLetsABurstThroughEachWindow()
{
    // Three messages for each place within 1000 ms.
    LogThrottle throttle(3, 1000);
    const QDateTime t0(QDate(2026, 5, 6), QTime(12, 0));
    // Starts at a value that is not expected, so the first call has to set it.
    int leftOut = -1;
    QStringList admitted;
    // Five messages within 400 ms, of which numbers 3 and 4 are turned away. The count stays 0
    // even for these, since it is told only with a message let through in a later window.
    for (int i = 0; i < 5; ++i) {
        if (throttle.admit("a.cpp:10", t0.addMSecs(i * 100), leftOut))
            admitted << QString::number(i);
        QCOMPARE(leftOut, 0);
    }
    QCOMPARE(admitted, QStringList({"0", "1", "2"}));
    // Another place has a window of its own.
    QVERIFY(throttle.admit("a.cpp:11", t0.addMSecs(500), leftOut));
    // The next window lets the first through and says how many the last one left out.
    QVERIFY(throttle.admit("a.cpp:10", t0.addMSecs(1000), leftOut));
    // Numbers 3 and 4 of the first burst. The message from a.cpp:11 is not among them, as each
    // place is counted by itself.
    QCOMPARE(leftOut, 2);
    QVERIFY(throttle.admit("a.cpp:10", t0.addMSecs(1100), leftOut));
    // The two left out were told with the message before, so they must not be told again.
    QCOMPARE(leftOut, 0);
}

void TestLoggerParts::scrapeLeavesOutWhatHasNoValue()
{
    MeterMetrics metrics;
    metrics.serial = QStringLiteral("SN1");
    metrics.port = QStringLiteral("/dev/serial/by-id/usb-meter");
    QString text = QString::fromStdString(metrics.text());
    // No reading, frequency or offset yet: absent, never a 0 that would plot as a value.
    QVERIFY(!text.contains(QLatin1String(MetricNames::power)));
    // The bare name is searched for, so the family's TYPE and HELP lines must be missing as well.
    QVERIFY(!text.contains(QLatin1String(MetricNames::frequency)));
    QVERIFY(!text.contains(QLatin1String(MetricNames::offset)));
    // Whether a reading is valid can be told from the start, so this figure is there with 0 while
    // the power itself is absent.
    QVERIFY(text.contains(QStringLiteral("omx731_reading_valid{serial=\"SN1\"} 0\n")));

    metrics.powerDbm = -23.57;
    metrics.readingValid = true;
    // 2.4 has no exact binary form. The product must still come out as 2400000000 below, without a
    // fraction or an exponent.
    metrics.frequencyHz = InstrumentFrequency::hertzOf(2.4, QStringLiteral("GHz"));
    text = QString::fromStdString(metrics.text());
    QVERIFY2(text.contains(QStringLiteral("omx731_power_dbm{serial=\"SN1\"} -23.57\n")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("omx731_frequency_hertz{serial=\"SN1\"} 2400000000\n")));
}

void TestLoggerParts::scrapeLabelsEveryFigure_data()
{
    QTest::addColumn<QString>("device"); // empty: named by the serial number
    QTest::addColumn<QString>("name"); // the label every series carries
    QTest::addColumn<QString>("infoLabels");
    // Without a device the serial number names the series and stands first in the info line. The
    // quotes inside it are escaped wherever it appears, in the identity too.
    QTest::newRow("by serial number")
        << ""
        << "serial=\"SN \\\"7\\\"\""
        << "{serial=\"SN \\\"7\\\"\",idn=\"OMX731 RF Power Meter,SN \\\"7\\\",FW 1.0\","
           "port=\"/dev/ttyUSB0\",version=\"1.0.0\"} 1\n";
    // With a device, its path names every series and the serial number moves into the info line,
    // in its place among the other labels.
    QTest::newRow("by device")
        << "/dev/serial/by-id/usb-m"
        << "device=\"/dev/serial/by-id/usb-m\""
        << "{device=\"/dev/serial/by-id/usb-m\",idn=\"OMX731 RF Power Meter,SN \\\"7\\\",FW "
           "1.0\",port=\"/dev/ttyUSB0\",serial=\"SN \\\"7\\\"\",version=\"1.0.0\"} 1\n";
}

void TestLoggerParts::scrapeLabelsEveryFigure()
{
    QFETCH(QString, device);
    QFETCH(QString, name);
    QFETCH(QString, infoLabels);
    MeterMetrics metrics;
    metrics.identity = QStringLiteral("OMX731 RF Power Meter,SN \"7\",FW 1.0");
    // The serial number is the second of the identity's fields separated by commas, quotes
    // included.
    metrics.serial = MeterMetrics::serialNumber(metrics.identity);
    QCOMPARE(metrics.serial, QStringLiteral("SN \"7\""));
    metrics.device = device;
    metrics.port = QStringLiteral("/dev/ttyUSB0");
    metrics.version = QStringLiteral("1.0.0");
    metrics.rowsWithReading = 5;
    metrics.rowsWithoutReading = 2;
    const QString text = QString::fromStdString(metrics.text());
    // Every sample line carries the one naming label, quotes in a value escaped; the port, the
    // identity and the version only the info line.
    QStringList samples;
    // Skips the HELP and TYPE lines and the empty piece after the last line break, so what is left
    // are the samples.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("omx731_")))
            continue;
        samples << line.section(QLatin1Char('{'), 0, 0);
        // Together with the opening brace this asks that the naming label is the first one in the
        // line.
        QVERIFY2(line.contains(QLatin1Char('{') + name), qPrintable(line));
        if (!line.startsWith(QLatin1String(MetricNames::info)))
            QVERIFY2(!line.contains(QLatin1String("port=")), qPrintable(line));
    }
    // Names and order are both fixed here. The rows total stands twice, once for each value of its
    // reading label, and power, frequency and offset are missing because none was set.
    QCOMPARE(samples,
             QStringList({"omx731_reading_valid", "omx731_over_range", "omx731_readings_total",
                          "omx731_read_timeouts_total", "omx731_link_losses_total",
                          "omx731_record_rows_total", "omx731_record_rows_total",
                          "omx731_record_rows_waiting", "omx731_info"}));
    QVERIFY(text.contains(QLatin1String("reading=\"yes\"} 5\n")));
    QVERIFY(text.contains(QLatin1String("reading=\"no\"} 2\n")));
    QVERIFY2(text.contains(QLatin1String("omx731_info") + infoLabels), qPrintable(text));
    QVERIFY(text.contains(QLatin1String("# TYPE omx731_readings_total counter")));
    // An identity without commas has no second field. It gives an empty serial number and not the
    // whole text.
    QCOMPARE(MeterMetrics::serialNumber(QStringLiteral("no fields")), QString());
}

QTEST_GUILESS_MAIN(TestLoggerParts)
#include "tst_loggerparts.moc"
