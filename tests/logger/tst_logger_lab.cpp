// A lab of eight meters on one computer: eight loggers, each on a simulated instrument of its
// own, each keeping a file_sd target file in one folder; one real Prometheus (Debian's, unpacked
// by tools/fetch-prometheus.sh) with a file_sd_configs job over that folder finds them all, and
// promtool's service discovery agrees. Then two of their day's records are exported as
// OpenMetrics, backfilled with promtool and read back from a Prometheus started on that data:
// the samples are the record's, and every power one the instrument sent.
#include "loggerprocess.h"
#include "sentreplies.h"
#include "simulatedinstrument.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>
#include <array>

namespace {

const int eventWaitMs = 30000;
const int meterCount = 8;

int freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A Prometheus server with config, its data in dataDir, its API on a free port (returned; 0
// when it did not start).
int startPrometheus(QProcess &server, const QString &program, const QString &config,
                    const QString &dataDir)
{
    const int port = freePort();
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(program,
                 {QStringLiteral("--config.file=%1").arg(config),
                  QStringLiteral("--storage.tsdb.path=%1").arg(dataDir),
                  QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port),
                  QStringLiteral("--log.level=warn")});
    return port > 0 && server.waitForStarted(10000) ? port : 0;
}

void stopProcess(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// The result of a query at time (seconds; 0: now), empty when it failed.
QJsonArray query(QNetworkAccessManager &network, int port, const QString &expression,
                 qint64 time = 0)
{
    QUrl url(QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(port));
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("query"), expression);
    if (time > 0)
        parameters.addQueryItem(QStringLiteral("time"), QString::number(time));
    url.setQuery(parameters);
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
        qWarning("no answer to %s", qPrintable(expression));
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : "";
    reply->abort();
    reply->deleteLater();
    return QJsonDocument::fromJson(body)
        .object()
        .value("data")
        .toObject()
        .value("result")
        .toArray();
}

// Runs a program to its end; its exit code (-1 when it did not end in time or crashed).
int run(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The day files in folder, without the numeric records beside them.
QStringList dayFiles(const QString &folder)
{
    QStringList names = QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &name) { return name.endsWith("-numeric.csv"); }),
                names.end());
    return names;
}

// One series of a record: the value at each second.
using Series = QMap<qint64, double>;
struct Record
{
    Series power, frequency, offset;
};

// The numeric records in folder, read here on their own: UTC time, power_dbm, frequency_hz,
// offset_db are its first, second, sixth and seventh fields (no offset table in the logger).
Record numericRecord(const QString &folder)
{
    Record record;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*-numeric.csv")}, QDir::Files)) {
        const QList<QByteArray> lines = readAll(dir.filePath(name)).split('\n');
        for (int i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines.at(i).split(',');
            if (fields.size() < 7)
                continue;
            const qint64 at = QDateTime::fromString(QString::fromLatin1(fields.at(0)), Qt::ISODate)
                                  .toSecsSinceEpoch();
            for (const auto &[field, series] :
                 {std::make_pair(1, &record.power), std::make_pair(5, &record.frequency),
                  std::make_pair(6, &record.offset)}) {
                if (!fields.at(field).isEmpty())
                    series->insert(at, fields.at(field).toDouble());
            }
        }
    }
    return record;
}

// A range vector's samples (one series), by second.
Series samplesOf(const QJsonArray &result)
{
    Series series;
    if (result.size() != 1)
        return series;
    for (const QJsonValue &pair : result.first().toObject().value("values").toArray())
        series.insert(qint64(pair.toArray().at(0).toDouble()),
                      pair.toArray().at(1).toString().toDouble());
    return series;
}

} // namespace

class TestLoggerLab : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void prometheusFindsEveryLoggerAndTakesTheirRecords();

private:
    QString prometheus;
    QString promtool;
};

void TestLoggerLab::init()
{
    prometheus = qEnvironmentVariable("OMX_PROMETHEUS");
    promtool = qEnvironmentVariable("OMX_PROMTOOL");
    if (!QFileInfo(prometheus).isExecutable() || !QFileInfo(promtool).isExecutable())
        QSKIP("no Prometheus in the cache folder (tools/fetch-prometheus.sh puts it there)");
}

void TestLoggerLab::prometheusFindsEveryLoggerAndTakesTheirRecords()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir dir(scratch.path());
    QVERIFY(dir.mkpath(QStringLiteral("sd")));
    struct Meter
    {
        SimulatedInstrument instrument;
        LoggerProcess logger;
        QString serial, states, records, targetFile;
        int port = 0;
    };
    std::array<Meter, meterCount> lab;
    for (int i = 0; i < meterCount; ++i) {
        Meter &m = lab.at(size_t(i));
        m.serial = QStringLiteral("LAB-%1").arg(i);
        m.states = dir.filePath(QStringLiteral("states-%1.txt").arg(i));
        m.records = dir.filePath(QStringLiteral("records-%1").arg(i));
        m.targetFile = dir.filePath(QStringLiteral("sd/%1.json").arg(i));
        QVERIFY(m.instrument.start(
            {QStringLiteral("--serial-number"), m.serial, QStringLiteral("--states"), m.states}));
        m.logger.setEnvironment(QStringLiteral("STATE_DIRECTORY"), m.records);
        // The second one's day file is exported on its own: its local times are India's.
        m.logger.setEnvironment(QStringLiteral("TZ"), i == 1 ? "Asia/Kolkata" : "UTC");
        QStringList arguments{QStringLiteral("--device"), m.instrument.devicePath()};
        // The last one is found by its serial number, so its series carry it themselves.
        if (i == meterCount - 1) {
            m.logger.setEnvironment(QStringLiteral("OMX731_LOGGER_PORTS"),
                                    m.instrument.devicePath());
            arguments = QStringList{QStringLiteral("--serial"), m.serial};
        }
        QVERIFY(m.logger.start(arguments
                               + QStringList{QStringLiteral("--record"), m.records,
                                             QStringLiteral("--numeric"), QStringLiteral("--every"),
                                             QStringLiteral("1"), QStringLiteral("--metrics"),
                                             QStringLiteral("127.0.0.1:0"),
                                             QStringLiteral("--sd-file"), m.targetFile}));
    }
    for (Meter &m : lab) {
        m.port = m.logger.waitForMetricsPort();
        QVERIFY2(m.port > 0, m.logger.errorOutput().right(2000).constData());
    }

    // Each file names the address served on and, once the instrument told it, its serial.
    for (const Meter &m : lab) {
        const QJsonObject expected{
            {QStringLiteral("targets"), QJsonArray{QStringLiteral("127.0.0.1:%1").arg(m.port)}},
            {QStringLiteral("labels"), QJsonObject{{QStringLiteral("serial"), m.serial}}}};
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return QJsonDocument::fromJson(readAll(m.targetFile)).array()
                             == QJsonArray{expected};
                     },
                     eventWaitMs),
                 readAll(m.targetFile).constData());
    }

    // Scraped labels win (honor_labels), so a series that carries serial itself keeps it.
    const QString config = dir.filePath(QStringLiteral("prometheus.yml"));
    QVERIFY(writeFile(config,
                      QStringLiteral("global:\n  scrape_interval: 1s\n"
                                     "  scrape_timeout: 1s\n"
                                     "scrape_configs:\n  - job_name: omx731\n"
                                     "    honor_labels: true\n"
                                     "    file_sd_configs:\n      - files: ['%1']\n")
                          .arg(dir.filePath(QStringLiteral("sd/*.json")))
                          .toUtf8()));
    QProcess check;
    check.setProcessChannelMode(QProcess::SeparateChannels);
    QCOMPARE(run(check, promtool,
                 {QStringLiteral("check"), QStringLiteral("service-discovery"),
                  QStringLiteral("--timeout=2s"), config, QStringLiteral("omx731")}),
             0);
    QSet<QString> discovered;
    for (const QJsonValue &target :
         QJsonDocument::fromJson(check.readAllStandardOutput()).array()) {
        const QJsonObject labels = target.toObject().value("labels").toObject();
        discovered << labels.value("instance").toString() + QLatin1Char(' ')
                + labels.value("serial").toString();
    }
    QSet<QString> targets;
    for (const Meter &m : lab)
        targets << QStringLiteral("127.0.0.1:%1 %2").arg(m.port).arg(m.serial);
    QCOMPARE(discovered, targets);

    QProcess server;
    QNetworkAccessManager network;
    int serverPort = startPrometheus(server, prometheus, config, dir.filePath("data"));
    QVERIFY(serverPort > 0);
    auto stopServer = qScopeGuard([&] { stopProcess(server); });
    QJsonArray powers;
    const QDeadlineTimer deadline(eventWaitMs);
    while (powers.size() < meterCount && !deadline.hasExpired()) {
        QTest::qWait(500);
        powers = query(network, serverPort, QStringLiteral("omx731_power_dbm"));
    }
    QCOMPARE(powers.size(), meterCount);
    QSet<QString> found;
    for (const QJsonValue &sample : powers) {
        const QJsonObject labels = sample.toObject().value("metric").toObject();
        const QString serial = labels.value("serial").toString();
        const int i = serial.mid(4).toInt();
        QVERIFY2(serial == lab.at(size_t(i)).serial, qPrintable(serial));
        QCOMPARE(labels.value("instance").toString(),
                 QStringLiteral("127.0.0.1:%1").arg(lab.at(size_t(i)).port));
        QVERIFY(!labels.contains(QStringLiteral("exported_serial")));
        // A reading that meter sent.
        const QString dBm = QString::number(
            sample.toObject().value("value").toArray().at(1).toString().toDouble(), 'f', 2);
        bool sent = false;
        for (const SentReply &reply : readSentReplies(lab.at(size_t(i)).states))
            sent = sent || (reply.request == "GET?" && reply.reading == dBm);
        QVERIFY2(sent, qPrintable(serial + QLatin1Char(' ') + dBm));
        found << serial;
    }
    QCOMPARE(found.size(), meterCount);
    stopServer.dismiss();
    stopProcess(server);

    // A clean stop takes each target away: nothing is left in the folder.
    for (Meter &m : lab) {
        QVERIFY(m.logger.terminate(10000));
        QCOMPARE(m.logger.exitCode(), 0);
    }
    QCOMPARE(QDir(dir.filePath(QStringLiteral("sd"))).entryList(QDir::Files | QDir::Hidden),
             QStringList());

    // The first one's record through its numeric record found beside its day file; the second
    // one's day file alone, read in its local time.
    const QString dayOnly = dir.filePath(QStringLiteral("day-only"));
    QVERIFY(dir.mkpath(dayOnly));
    for (const QString &name : dayFiles(lab[1].records))
        QVERIFY(QFile::copy(QDir(lab[1].records).filePath(name), QDir(dayOnly).filePath(name)));
    const QString blocks = dir.filePath(QStringLiteral("backfilled"));
    int exports = 0;
    for (const auto &[folder, i] :
         {std::make_pair(lab[0].records, 0), std::make_pair(dayOnly, 1)}) {
        for (const QString &name : dayFiles(folder)) {
            QProcess exporter;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TZ"), i == 1 ? "Asia/Kolkata" : "UTC");
            exporter.setProcessEnvironment(environment);
            const QString out = dir.filePath(QStringLiteral("export-%1.om").arg(exports++));
            exporter.setStandardOutputFile(out);
            QCOMPARE(run(exporter, LoggerProcess::programPath(),
                         {QStringLiteral("--export-openmetrics"), QDir(folder).filePath(name),
                          QStringLiteral("--serial"), lab.at(size_t(i)).serial}),
                     0);
            QProcess backfill;
            QCOMPARE(run(backfill, promtool,
                         {QStringLiteral("tsdb"), QStringLiteral("create-blocks-from"),
                          QStringLiteral("openmetrics"), out, blocks}),
                     0);
        }
    }
    QVERIFY(exports >= 2);

    const QString empty = dir.filePath(QStringLiteral("empty.yml"));
    QVERIFY(writeFile(empty, "scrape_configs: []\n"));
    serverPort = startPrometheus(server, prometheus, empty, blocks);
    QVERIFY(serverPort > 0);
    auto stopBackfilled = qScopeGuard([&] { stopProcess(server); });
    QVERIFY(QTest::qWaitFor(
        [&] { return !query(network, serverPort, QStringLiteral("omx731_offset_db")).isEmpty(); },
        eventWaitMs));
    for (const int i : {0, 1}) {
        const Meter &m = lab.at(size_t(i));
        const Record record = numericRecord(m.records);
        QVERIFY(!record.power.isEmpty());
        const qint64 end = record.offset.lastKey() + 1;
        for (const auto &[name, expected] :
             {std::make_pair("omx731_power_dbm", &record.power),
              std::make_pair("omx731_frequency_hertz", &record.frequency),
              std::make_pair("omx731_offset_db", &record.offset)}) {
            const QString expression
                = QStringLiteral("%1{serial=\"%2\"}[10m]").arg(QLatin1String(name), m.serial);
            QCOMPARE(samplesOf(query(network, serverPort, expression, end)), *expected);
        }
        // Every power in the record, and so backfilled, is one the instrument sent.
        QSet<double> sent;
        for (const SentReply &reply : readSentReplies(m.states)) {
            if (reply.request == "GET?")
                sent << reply.reading.toDouble();
        }
        for (const double dBm : record.power)
            QVERIFY2(sent.contains(dBm), qPrintable(QString::number(dBm)));
    }
}

QTEST_GUILESS_MAIN(TestLoggerLab)
#include "tst_logger_lab.moc"
