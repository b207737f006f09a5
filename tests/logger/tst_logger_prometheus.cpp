// A real Prometheus server (Debian's, unpacked by tools/fetch-prometheus.sh) scrapes the logger
// every second, on 127.0.0.1 with its data in a scratch folder; its HTTP API must report as
// omx731_power_dbm a reading the simulated instrument sent, labelled with the instrument's
// serial number and port.
#include "loggerprocess.h"
#include "sentreadings.h"
#include "simulatedinstrument.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

const int eventWaitMs = 60000;

// A port nobody listens on now (the server gets it a moment later).
int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// GET on 127.0.0.1:port; the body, or a null array when it fails.
QByteArray httpGet(QNetworkAccessManager &network, const QUrl &url, int *status = nullptr)
{
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
        qWarning("no answer from %s", qPrintable(url.toString()));
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body
        = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->abort();
    reply->deleteLater();
    return body;
}

} // namespace

class TestLoggerPrometheus : public QObject
{
    Q_OBJECT

private slots:
    void prometheusScrapesTheReadings();
};

void TestLoggerPrometheus::prometheusScrapesTheReadings()
{
    const QString prometheus = qEnvironmentVariable("OMX_PROMETHEUS");
    if (!QFileInfo(prometheus).isExecutable())
        QSKIP("no Prometheus server in the cache folder (tools/fetch-prometheus.sh puts it there)");

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir dir(scratch.path());
    const QString sent = dir.filePath(QStringLiteral("sent.bin"));
    SimulatedInstrument meter;
    QVERIFY(meter.start({QStringLiteral("--sent"), sent}));

    LoggerProcess logger;
    logger.setEnvironment(QStringLiteral("STATE_DIRECTORY"), scratch.path());
    QVERIFY(
        logger.start({QStringLiteral("--device"), meter.devicePath(), QStringLiteral("--record"),
                      dir.filePath(QStringLiteral("records")), QStringLiteral("--every"),
                      QStringLiteral("5"), QStringLiteral("--metrics"), QStringLiteral("0")}));
    const int metricsPort = logger.waitForMetricsPort();
    QVERIFY2(metricsPort > 0, logger.errorOutput().right(2000).constData());

    // The endpoint only reads: another path or method sets nothing and finds nothing.
    QNetworkAccessManager network;
    int status = 0;
    httpGet(network, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(metricsPort)), &status);
    QCOMPARE(status, 404);

    const QString config = dir.filePath(QStringLiteral("prometheus.yml"));
    {
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                                  "scrape_configs:\n  - job_name: omx731\n    static_configs:\n"
                                  "      - targets: ['127.0.0.1:%1']\n")
                       .arg(metricsPort)
                       .toUtf8());
    }
    const int serverPort = freePort();
    QVERIFY(serverPort > 0);
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.setWorkingDirectory(scratch.path());
    server.start(
        prometheus,
        {QStringLiteral("--config.file=%1").arg(config),
         QStringLiteral("--storage.tsdb.path=%1").arg(dir.filePath(QStringLiteral("data"))),
         QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(serverPort),
         QStringLiteral("--log.level=warn")});
    QVERIFY(server.waitForStarted(10000));
    const auto stopServer = qScopeGuard([&] {
        server.terminate();
        if (!server.waitForFinished(10000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    });

    QUrl query(QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(serverPort));
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("query"), QStringLiteral("omx731_power_dbm"));
    query.setQuery(parameters);
    QJsonArray result;
    const QDeadlineTimer deadline(eventWaitMs);
    while (result.isEmpty() && !deadline.hasExpired()) {
        QTest::qWait(500);
        const QJsonDocument answer = QJsonDocument::fromJson(httpGet(network, query));
        result = answer.object().value(QStringLiteral("data")).toObject().value("result").toArray();
    }
    QVERIFY2(!result.isEmpty(), "Prometheus reports no omx731_power_dbm");
    QCOMPARE(result.size(), 1);
    const QJsonObject sample = result.first().toObject();
    const QJsonObject labels = sample.value(QStringLiteral("metric")).toObject();
    QCOMPARE(labels.value(QStringLiteral("serial")).toString(), QStringLiteral("SIM-000731"));
    QCOMPARE(labels.value(QStringLiteral("port")).toString(), meter.devicePath());
    QCOMPARE(labels.value(QStringLiteral("job")).toString(), QStringLiteral("omx731"));
    const double dBm = sample.value(QStringLiteral("value")).toArray().at(1).toString().toDouble();

    // One of the readings the instrument sent, whatever its display text.
    bool wasSent = false;
    for (const QString &reading : sentReadings(sent))
        wasSent = wasSent || reading.startsWith(QString::number(dBm, 'f', 2) + QLatin1Char(','));
    QVERIFY2(wasSent, qPrintable(QStringLiteral("Prometheus holds %1 dBm, never sent").arg(dBm)));

    QVERIFY(logger.terminate(10000));
    QCOMPARE(logger.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestLoggerPrometheus)
#include "tst_logger_prometheus.moc"
