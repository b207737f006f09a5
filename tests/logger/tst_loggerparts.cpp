// The logger's parts that compute: the command line, the metrics address, the retry delay, the
// port candidates and their stable names, the gap journal and what one scrape shows.
#include "gapjournal.h"
#include "loggeroptions.h"
#include "metermetrics.h"
#include "metricsaddress.h"
#include "portcandidates.h"
#include "retrydelay.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
    void scrapeLeavesOutWhatHasNoValue();
    void scrapeLabelsEveryFigure();
};

void TestLoggerParts::parsesCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("every");
    QTest::addColumn<QString>("metrics");

    QTest::newRow("device, defaults") << QStringList{"--device", "/dev/ttyUSB0"} << "/dev/ttyUSB0"
                                      << ""
                                      << "" << 60 << "";
    QTest::newRow("serial, everything")
        << QStringList{"--serial", "SN1", "--record", "/r", "--every", "1", "--metrics", "9731"}
        << ""
        << "SN1"
        << "/r" << 1 << "127.0.0.1:9731";
    QTest::newRow("= form") << QStringList{"--serial=SN1", "--every=86400",
                                           "--metrics=0.0.0.0:9100"}
                            << ""
                            << "SN1"
                            << "" << 86400 << "0.0.0.0:9100";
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
    QCOMPARE(options.metrics ? options.metrics->text() : QString(), metrics);
}

void TestLoggerParts::refusesBadCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("both instruments") << QStringList{"--device", "/dev/x", "--serial", "S"};
    QTest::newRow("no value") << QStringList{"--device"};
    QTest::newRow("empty value") << QStringList{"--serial="};
    QTest::newRow("unknown option") << QStringList{"--device", "/dev/x", "--baud", "9600"};
    QTest::newRow("stray argument") << QStringList{"--device", "/dev/x", "extra"};
    QTest::newRow("every 0") << QStringList{"--device", "/dev/x", "--every", "0"};
    QTest::newRow("every fraction") << QStringList{"--device", "/dev/x", "--every", "1.5"};
    QTest::newRow("every too long") << QStringList{"--device", "/dev/x", "--every", "86401"};
    QTest::newRow("bad metrics") << QStringList{"--device", "/dev/x", "--metrics", "host:x"};
    QTest::newRow("bad scpi") << QStringList{"--device", "/dev/x", "--scpi", "5025:x"};
}

void TestLoggerParts::refusesBadCommandLine()
{
    QFETCH(QStringList, arguments);
    LoggerOptions options;
    QString error;
    QVERIFY(!LoggerOptions::parse(arguments, options, error));
    QVERIFY(!error.isEmpty());
}

void TestLoggerParts::parsesMetricsAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed"); // empty: refused

    QTest::newRow("bare port is loopback") << "9731"
                                           << "127.0.0.1:9731";
    QTest::newRow("any address") << "0.0.0.0:9731"
                                 << "0.0.0.0:9731";
    QTest::newRow("localhost") << "localhost:80"
                               << "127.0.0.1:80";
    QTest::newRow("port 0 picks one") << "0"
                                      << "127.0.0.1:0";
    QTest::newRow("port too high") << "65536"
                                   << "";
    QTest::newRow("signed port") << "+80"
                                 << "";
    QTest::newRow("no port") << "127.0.0.1:"
                             << "";
    QTest::newRow("host name") << "example.org:80"
                               << "";
    QTest::newRow("octet too high") << "10.0.0.256:80"
                                    << "";
    QTest::newRow("three octets") << "10.0.1:80"
                                  << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestLoggerParts::parsesMetricsAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    const std::optional<MetricsAddress> address = MetricsAddress::parse(text);
    QCOMPARE(address ? address->text() : QString(), parsed);
}

void TestLoggerParts::retryDelayDoublesToItsCeiling()
{
    RetryDelay delay;
    QList<int> waits;
    for (int i = 0; i < 8; ++i)
        waits << delay.next();
    QCOMPARE(waits, (QList<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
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
    for (const char *device : {"dev/ttyUSB0", "dev/ttyUSB1", "dev/ttyACM0"}) {
        QFile file(path(QLatin1String(device)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(path("dev/ttyUSB1"), path("by-id/usb-Maker_Meter_A1-if00")));
    QVERIFY(QFile::link(path("dev/gone"), path("by-id/usb-Maker_Meter_Z9-if00"))); // dangling

    const PortCandidates candidates({path("dev/tty*"), path("by-id/*"), path("dev/missing")},
                                    path("by-id"));
    QCOMPARE(candidates.list(),
             (QStringList{path("by-id/usb-Maker_Meter_A1-if00"), path("dev/ttyACM0"),
                          path("dev/ttyUSB0")}));
    QCOMPARE(candidates.stableName(path("dev/ttyUSB1")), path("by-id/usb-Maker_Meter_A1-if00"));
    QCOMPARE(candidates.stableName(path("dev/ttyUSB0")), path("dev/ttyUSB0"));
    QCOMPARE(candidates.stableName(path("by-id/usb-Maker_Meter_A1-if00")),
             path("by-id/usb-Maker_Meter_A1-if00"));
}

void TestLoggerParts::gapJournalTellsEachGapOnce()
{
    const QDateTime t0(QDate(2026, 5, 6), QTime(23, 59, 58));
    GapJournal gaps;
    QVERIFY(gaps.readingBack(t0).isNull()); // a reading without a gap before it
    gaps.readingMissing(t0);
    gaps.readingMissing(t0.addSecs(1)); // still the same gap
    QVERIFY(gaps.inGap());
    QCOMPARE(gaps.readingBack(t0.addSecs(5)),
             QStringLiteral("gap from 2026-05-06 23:59:58 to 2026-05-07 00:00:03"));
    QVERIFY(!gaps.inGap());
    QVERIFY(gaps.readingBack(t0.addSecs(6)).isNull());
}

void TestLoggerParts::scrapeLeavesOutWhatHasNoValue()
{
    MeterMetrics metrics;
    metrics.serial = QStringLiteral("SN1");
    metrics.port = QStringLiteral("/dev/serial/by-id/usb-meter");
    QString text = QString::fromStdString(metrics.text());
    // No reading, frequency or offset yet: absent, never a 0 that would plot as a value.
    QVERIFY(!text.contains(QLatin1String(MetricNames::power)));
    QVERIFY(!text.contains(QLatin1String(MetricNames::frequency)));
    QVERIFY(!text.contains(QLatin1String(MetricNames::offset)));
    QVERIFY(text.contains(QStringLiteral(
        "omx731_reading_valid{port=\"/dev/serial/by-id/usb-meter\",serial=\"SN1\"} 0\n")));

    metrics.powerDbm = -23.57;
    metrics.readingValid = true;
    metrics.frequencyHz = MeterMetrics::hertz(2.4, QStringLiteral("GHz"));
    text = QString::fromStdString(metrics.text());
    QVERIFY2(text.contains(QStringLiteral("omx731_power_dbm{port=\"/dev/serial/by-id/usb-meter\","
                                          "serial=\"SN1\"} -23.57\n")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("serial=\"SN1\"} 2400000000\n")));
}

void TestLoggerParts::scrapeLabelsEveryFigure()
{
    MeterMetrics metrics;
    metrics.identity = QStringLiteral("OMX731 RF Power Meter,SN \"7\",FW 1.0");
    metrics.serial = MeterMetrics::serialNumber(metrics.identity);
    QCOMPARE(metrics.serial, QStringLiteral("SN \"7\""));
    metrics.port = QStringLiteral("/dev/ttyUSB0");
    metrics.version = QStringLiteral("1.0.0");
    metrics.rowsWithReading = 5;
    metrics.rowsWithoutReading = 2;
    const QString text = QString::fromStdString(metrics.text());
    // Every sample line of ours carries both labels, quotes in a value escaped.
    int samples = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("omx731_")))
            continue;
        ++samples;
        QVERIFY2(line.contains(QLatin1String("port=\"/dev/ttyUSB0\",serial=\"SN \\\"7\\\"\"")),
                 qPrintable(line));
    }
    QCOMPARE(samples, 8); // no power, frequency or offset yet
    QVERIFY(text.contains(QLatin1String("reading=\"yes\"} 5\n")));
    QVERIFY(text.contains(QLatin1String("reading=\"no\"} 2\n")));
    QVERIFY(text.contains(
        QLatin1String("idn=\"OMX731 RF Power Meter,SN \\\"7\\\",FW 1.0\",version=\"1.0.0\"} 1\n")));
    QVERIFY(text.contains(QLatin1String("# TYPE omx731_readings_total counter")));
    QCOMPARE(MeterMetrics::serialNumber(QStringLiteral("no fields")), QString());
}

QTEST_GUILESS_MAIN(TestLoggerParts)
#include "tst_loggerparts.moc"
