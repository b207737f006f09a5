/*
 * Checks the operator core without a window: running trend statistics, power limits, the CSV
 * export of a trend, stored settings and the watch that decides when to reopen a lost port. The
 * statistics are checked against figures worked out by hand in a table of rows and against
 * bruteForce over a long random run, with both sides fed the same readings at the same capacity.
 * The other tests walk an object through a sequence of calls or write something out and read it
 * back, so an expected value often depends on the calls before it.
 */
#include "livetrend.h"
#include "operatorsettings.h"
#include "powerlimits.h"
#include "reconnectwatch.h"
#include "trendstatistics.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The statistics computed the slow, obvious way, to check the running ones against.
TrendStatistics::Summary bruteForce(const std::vector<double> &values)
{
    TrendStatistics::Summary s;
    s.count = int(values.size());
    if (values.empty())
        return s;
    s.minimumDbm = *std::min_element(values.begin(), values.end());
    s.maximumDbm = *std::max_element(values.begin(), values.end());
    // The two figures need different averages: meanDbm averages power in milliwatts and goes back
    // to dBm, while the deviation is taken around the plain average of the dB values. For -10 and
    // -20 the first is 0.055 mW, or -12.596 dBm, and the second is -15.
    double milliwatt = 0.0, mean = 0.0;
    for (double v : values) {
        milliwatt += std::pow(10.0, v / 10.0);
        mean += v;
    }
    mean /= values.size();
    s.meanDbm = 10.0 * std::log10(milliwatt / values.size());
    s.peakToAverageDb = s.maximumDbm - s.meanDbm;
    // The divisor is one less than the count, so a single value would divide by zero. For -10 and
    // -20 the squares are 25 + 25, divided by 1, whose root is 7.0711.
    if (values.size() >= 2) {
        double squares = 0.0;
        for (double v : values)
            squares += (v - mean) * (v - mean);
        s.deviationDb = std::sqrt(squares / (values.size() - 1));
    }
    return s;
}

QList<double> toList(const QString &text)
{
    QList<double> values;
    for (const QString &field : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        values << field.toDouble();
    return values;
}

} // namespace

class TestOperatorCore : public QObject
{
    Q_OBJECT

private slots:
    void statisticsOfTheWindow_data();
    void statisticsOfTheWindow();
    void statisticsFollowALongRunWithChangingPeriods();
    void limitsCountCrossingsBothWays();
    void csvExportReadsBack();
    void settingsRoundTripAndSurviveGarbage();
    void reconnectWaitsForTheDeviceToComeBack();
};

void TestOperatorCore::statisticsOfTheWindow_data()
{
    QTest::addColumn<QString>("pushed");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("deviation");

    QTest::newRow("none") << "" << 600 << 0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("one point") << "-42.5" << 600 << 1 << -42.5 << -42.5 << -42.5 << 0.0;
    // 10 log10((0.1 + 0.01) / 2) = -12.596, not the -15 of the dB mean.
    QTest::newRow("linear mean") << "-10 -20" << 600 << 2 << -20.0 << -10.0 << -12.596 << 7.0711;
    QTest::newRow("equal readings") << "3 3 3" << 600 << 3 << 3.0 << 3.0 << 3.0 << 0.0;
    // The chart keeps capacity + 1 points: with 2, pushing five leaves the last three.
    QTest::newRow("window trims the oldest")
        << "-5 -60 -30 -20 -10" << 2 << 3 << -30.0 << -10.0 << -14.32 << 10.0;
    // The 20 and the -70 are the extremes of all five readings but not of the last three, so an
    // extreme that outlived its point would fail here. The mean of 0, 1 and 2 dBm is about 1.281
    // mW, or 1.076 dBm, within the test's tolerance of 0.01.
    QTest::newRow("extremes leave with their points")
        << "20 -70 0 1 2" << 2 << 3 << 0.0 << 2.0 << 1.07 << 1.0;
}

void TestOperatorCore::statisticsOfTheWindow()
{
    QFETCH(QString, pushed);
    QFETCH(int, capacity);

    TrendStatistics statistics;
    for (double value : toList(pushed))
        statistics.push(value, capacity);
    const TrendStatistics::Summary s = statistics.summary();

    QTEST(s.count, "count");
    QTEST(s.minimumDbm, "minimum");
    QTEST(s.maximumDbm, "maximum");
    QFETCH(double, mean);
    QVERIFY2(std::abs(s.meanDbm - mean) < 0.01,
             qPrintable(QString("mean %1 dBm, expected %2").arg(s.meanDbm).arg(mean)));
    QFETCH(double, deviation);
    QVERIFY2(std::abs(s.deviationDb - deviation) < 0.001,
             qPrintable(QString("deviation %1 dB, expected %2").arg(s.deviationDb).arg(deviation)));
    QVERIFY(std::abs(s.peakToAverageDb - (s.maximumDbm - s.meanDbm)) < 1e-12);
}

// Hours of readings spanning 90 dB, with the period shortened and lengthened along the way:
// the running figures must match a fresh computation over the same window every time.
void TestOperatorCore::statisticsFollowALongRunWithChangingPeriods()
{
    QRandomGenerator random(731);
    TrendStatistics statistics;
    std::vector<double> window;
    int capacity = 600;
    for (int i = 0; i < 20000; ++i) {
        if (i % 3000 == 0)
            capacity = 60 * (1 + int(random.bounded(10)));
        // Mostly a steady level with bursts far above it, the hard case for running sums.
        const double value
            = (random.bounded(50) == 0) ? 20.0 - random.bounded(5.0) : -70.0 + random.bounded(2.0);
        // At most one point leaves per push, and the statistics must do the same. When the
        // capacity falls from 600 to 60, a full window of 601 loses one and gains one, so it stays
        // at 601 instead of shrinking; a larger capacity lets it grow again.
        if (int(window.size()) > capacity)
            window.erase(window.begin());
        window.push_back(value);
        statistics.push(value, capacity);

        // A full recomputation walks the whole window, so only every 97th reading is compared.
        // Errors made in between still show, because the statistics are not restarted.
        if (i % 97 != 0)
            continue;
        const TrendStatistics::Summary got = statistics.summary();
        const TrendStatistics::Summary want = bruteForce(window);
        QCOMPARE(got.count, want.count);
        QCOMPARE(got.minimumDbm, want.minimumDbm);
        QCOMPARE(got.maximumDbm, want.maximumDbm);
        // A burst near 20 dBm is about 100 mW and the steady level near -70 dBm about 1e-7 mW, so
        // even a tiny remainder left by a departed burst would show in this mean.
        QVERIFY2(std::abs(got.meanDbm - want.meanDbm) < 1e-6,
                 qPrintable(QString("reading %1: mean %2, expected %3")
                                .arg(i)
                                .arg(got.meanDbm, 0, 'g', 12)
                                .arg(want.meanDbm, 0, 'g', 12)));
        QVERIFY2(std::abs(got.deviationDb - want.deviationDb) < 1e-6,
                 qPrintable(QString("reading %1: deviation %2, expected %3")
                                .arg(i)
                                .arg(got.deviationDb)
                                .arg(want.deviationDb)));
    }
    statistics.clear();
    QCOMPARE(statistics.summary().count, 0);
}

void TestOperatorCore::limitsCountCrossingsBothWays()
{
    PowerLimits limits;
    QVERIFY(!limits.check(100.0)); // both limits off
    limits.upper = -10.0;
    limits.lower = -30.0;
    // The limits themselves count as inside: -10.0 and -30.0 pass, while -9.99 and -30.01 do not.
    const QList<double> readings{-20.0, -10.0, -9.99, -15.0, -30.0, -30.01, -25.0};
    const QList<bool> outside{false, false, true, false, false, true, false};
    for (int i = 0; i < readings.size(); ++i)
        QCOMPARE(limits.check(readings[i]), outside[i]);
    QCOMPARE(limits.outsideCount(), 2);

    limits.upper.reset();
    QVERIFY(!limits.check(50.0));
    QVERIFY(limits.check(-31.0));
    QCOMPARE(limits.outsideCount(), 3);
    limits.restartCount();
    QCOMPARE(limits.outsideCount(), 0);
}

void TestOperatorCore::csvExportReadsBack()
{
    LiveTrend trend;
    // The start lies 750 ms before midnight, so the exported rows fall on the next day, and the
    // milliseconds must survive as well.
    const QDateTime start(QDate(2026, 12, 18), QTime(23, 59, 59, 250), Qt::LocalTime);
    const QStringList texts{"-20.10 dBm", "4.40 µW", "odd, \"quoted\" text"};
    for (int i = 0; i < 5; ++i)
        trend.push({start.addMSecs(i * 1000), -20.104 - i, texts[i % 3]}, 3);
    QCOMPARE(int(trend.readings().size()), 4); // trimmed like the chart: capacity + 1
    QCOMPARE(trend.summary().count, 4);

    const QStringList lines = trendCsv(trend.readings()).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 6); // header, four rows, nothing after the last newline
    QCOMPARE(lines.first(), QString("Time,Power(dBm),Display"));
    QVERIFY(lines.last().isEmpty());

    const QRegularExpression row(
        R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}([+-]\d\d:\d\d|Z)),(-?\d+\.\d\d),(.*)$)");
    for (int i = 1; i <= 4; ++i) {
        const QRegularExpressionMatch match = row.match(lines[i]);
        QVERIFY2(match.hasMatch(), qPrintable(lines[i]));
        const QDateTime time = QDateTime::fromString(match.captured(1), Qt::ISODateWithMs);
        QCOMPARE(time.toMSecsSinceEpoch(), start.addMSecs(i * 1000).toMSecsSinceEpoch());
        QCOMPARE(match.captured(3), QString::number(-20.104 - i, 'f', 2));
        // Undoes the CSV quoting: the outer quotes go first, then each doubled quote becomes one.
        QString text = match.captured(4);
        if (text.startsWith(QLatin1Char('"')))
            text = text.mid(1, text.size() - 2).replace("\"\"", "\"");
        QCOMPARE(text, texts[i % 3]);
    }
    trend.clear();
    QCOMPARE(trendCsv(trend.readings()), QString("Time,Power(dBm),Display\n"));
}

void TestOperatorCore::settingsRoundTripAndSurviveGarbage()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const OperatorSettings defaults = OperatorSettings::load(folder.path());
    QVERIFY(!defaults.upperLimit && !defaults.lowerLimit && !defaults.autoReconnect);
    QVERIFY(defaults.metricsAddress.isEmpty());
    QVERIFY(defaults.askBeforeZero && defaults.askBeforeCalibration);
    QVERIFY(!defaults.numericRecord);

    OperatorSettings chosen;
    chosen.upperLimit = -3.5;
    chosen.autoReconnect = true;
    chosen.metricsAddress = QStringLiteral("0.0.0.0:9731");
    chosen.remoteAddress = QStringLiteral("5025");
    // This text holds a comma, which an INI reader takes as a list separator unless the value is
    // quoted, so it has to come back as one string.
    chosen.remoteAllow = QStringLiteral("127.0.0.1, 192.168.10.0/24");
    chosen.askBeforeCalibration = false;
    chosen.numericRecord = true;
    QVERIFY(chosen.save(folder.path()));
    const OperatorSettings read = OperatorSettings::load(folder.path());
    QCOMPARE(read.upperLimit.value_or(0.0), -3.5);
    QVERIFY(!read.lowerLimit);
    QVERIFY(read.autoReconnect);
    QCOMPARE(read.metricsAddress, QStringLiteral("0.0.0.0:9731"));
    QCOMPARE(read.remoteAddress, QStringLiteral("5025"));
    QCOMPARE(read.remoteAllow, chosen.remoteAllow);
    QVERIFY(read.askBeforeZero);
    QVERIFY(!read.askBeforeCalibration);
    QVERIFY(read.numericRecord);
    {
        // Checks the stored text itself, since a save and load that agreed on other key names
        // would still pass the round trip. The block closes the file before it is opened again for
        // writing.
        QFile stored(folder.filePath(OperatorSettings::fileName()));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray text = stored.readAll();
        QVERIFY(text.contains("[Metrics]\naddress=0.0.0.0:9731\n"));
        QVERIFY(text.contains("[Remote]\naddress=5025\n"));
        QVERIFY(text.contains("[Procedures]\naskBeforeCalibration=false\naskBeforeZero=true\n"));
    }

    QFile file(folder.filePath(OperatorSettings::fileName()));
    // WriteOnly truncates the file, so nothing of the saved settings remains. The text nan
    // converts to a double without an error while abc does not convert, so the two limits cover
    // both cases.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[UpperLimit]\nenabled=true\ndBm=nan\n[LowerLimit]\nenabled=true\ndBm=abc\n");
    // Allowed clients written by hand, unquoted: INI reads a list, and none of it may be lost.
    file.write("[Remote]\nallow=127.0.0.1, 10.0.0.0/8\n");
    file.close();
    const OperatorSettings garbage = OperatorSettings::load(folder.path());
    QVERIFY2(!garbage.upperLimit && !garbage.lowerLimit, "a limit that is no number must be off");
    QCOMPARE(garbage.remoteAllow, QStringLiteral("127.0.0.1, 10.0.0.0/8"));
}

void TestOperatorCore::reconnectWaitsForTheDeviceToComeBack()
{
    ReconnectWatch watch;
    QVERIFY(!watch.shouldOpen(true)); // not armed
    // The watch has to see the port absent and then present before it says yes, so the order of
    // these calls is the test itself and none can be left out.
    watch.arm("/dev/ttyUSB0");
    QVERIFY2(!watch.shouldOpen(true), "the dead device still listed must not be opened");
    QVERIFY(!watch.shouldOpen(false));
    QVERIFY(watch.shouldOpen(true));
    QVERIFY2(!watch.shouldOpen(true), "one attempt at a time");
    watch.attemptFailed();
    QVERIFY2(!watch.shouldOpen(true), "a failed device must go and come back first");
    QVERIFY(!watch.shouldOpen(false));
    QVERIFY(watch.shouldOpen(true));
    QCOMPARE(watch.port(), QString("/dev/ttyUSB0"));
    watch.disarm();
    QVERIFY(!watch.isArmed());
    // The left call runs first, so this is the away-and-back sequence that would open an armed
    // watch.
    QVERIFY(!watch.shouldOpen(false) && !watch.shouldOpen(true));
}

// Runs with a QCoreApplication and no display, so nothing here may create a widget. The moc file
// has to be included because the test class is declared in a source file.
QTEST_GUILESS_MAIN(TestOperatorCore)
#include "tst_operatorcore.moc"
