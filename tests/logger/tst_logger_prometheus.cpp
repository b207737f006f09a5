// A real Prometheus server (Debian's, unpacked by tools/fetch-prometheus.sh) scrapes the logger
// every second, on 127.0.0.1 with its data in a scratch folder; its HTTP API must report as
// omx731_power_dbm a reading the simulated instrument sent, named by the device the logger was
// told to open, its serial number and port on omx731_info; beside 200 held connections every
// scrape succeeds within its second, a logger whose instrument never answered has its series,
// and SIGTERM ends the logger in 2 s.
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
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <cmath>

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

// A Prometheus server scraping 127.0.0.1 on the metrics ports every second, its data in folder,
// its API on a free port (returned; 0 when it did not start).
int startPrometheus(QProcess &server, const QString &program, const QDir &folder,
                    const QList<int> &metricsPorts)
{
    QStringList targets;
    for (const int port : metricsPorts)
        targets << QStringLiteral("'127.0.0.1:%1'").arg(port);
    const QString config = folder.filePath(QStringLiteral("prometheus.yml"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(QStringLiteral("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                              "  evaluation_interval: 1s\n"
                              "scrape_configs:\n  - job_name: omx731\n    static_configs:\n"
                              "      - targets: [%1]\n")
                   .arg(targets.join(QLatin1Char(',')))
                   .toUtf8());
    file.close();
    const int serverPort = freePort();
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.setWorkingDirectory(folder.path());
    server.start(program,
                 {QStringLiteral("--config.file=%1").arg(config),
                  QStringLiteral("--storage.tsdb.path=%1").arg(folder.filePath("data")),
                  QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(serverPort),
                  QStringLiteral("--log.level=warn")});
    return serverPort > 0 && server.waitForStarted(10000) ? serverPort : 0;
}

void stopPrometheus(QProcess &server)
{
    server.terminate();
    if (!server.waitForFinished(10000)) {
        server.kill();
        server.waitForFinished(5000);
    }
}

// The result vector of an instant query, empty when it failed.
QJsonArray query(QNetworkAccessManager &network, int serverPort, const QString &expression)
{
    QUrl url(QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(serverPort));
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("query"), expression);
    url.setQuery(parameters);
    const QJsonDocument answer = QJsonDocument::fromJson(httpGet(network, url));
    return answer.object().value(QStringLiteral("data")).toObject().value("result").toArray();
}

double value(const QJsonArray &result)
{
    return result.isEmpty()
        ? qQNaN()
        : result.first().toObject().value("value").toArray().at(1).toString().toDouble();
}

// Connections to the endpoint held open as a busy or hostile network does: half of them send
// nothing, half a byte of a head every 200 ms; each one the endpoint cuts is opened again.
class HeldConnections
{
public:
    HeldConnections(int port, int count)
        : port(port)
    {
        for (int i = 0; i < count; ++i) {
            auto *socket = new QTcpSocket(&owner);
            const bool slow = i % 2;
            QObject::connect(socket, &QTcpSocket::disconnected, &owner, [this, socket] {
                ++renewed;
                open(socket);
            });
            if (slow)
                slowOnes << socket;
            open(socket);
        }
        QObject::connect(&trickle, &QTimer::timeout, &owner, [this] {
            for (QTcpSocket *socket : qAsConst(slowOnes)) {
                if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->write("G");
            }
        });
        trickle.start(200);
    }
    int connected() const
    {
        int n = 0;
        for (const QObject *child : owner.children()) {
            const auto *socket = qobject_cast<const QTcpSocket *>(child);
            n += socket && socket->state() == QAbstractSocket::ConnectedState;
        }
        return n;
    }
    int renewed = 0;

private:
    void open(QTcpSocket *socket)
    {
        socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    }

    int port;
    QObject owner;
    QList<QTcpSocket *> slowOnes;
    QTimer trickle;
};

} // namespace

class TestLoggerPrometheus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void prometheusScrapesTheReadings();
    void everyScrapeSucceedsBesideHeldConnections();

private:
    QString prometheus;
};

void TestLoggerPrometheus::init()
{
    prometheus = qEnvironmentVariable("OMX_PROMETHEUS");
    if (!QFileInfo(prometheus).isExecutable())
        QSKIP("no Prometheus server in the cache folder (tools/fetch-prometheus.sh puts it there)");
}

void TestLoggerPrometheus::prometheusScrapesTheReadings()
{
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

    // The endpoint only reads: a path it does not serve finds nothing (the status page at / and
    // the identification document are its only others).
    QNetworkAccessManager network;
    int status = 0;
    httpGet(network, QUrl(QStringLiteral("http://127.0.0.1:%1/config").arg(metricsPort)), &status);
    QCOMPARE(status, 404);

    QProcess server;
    const int serverPort = startPrometheus(server, prometheus, dir, {metricsPort});
    QVERIFY(serverPort > 0);
    const auto stopServer = qScopeGuard([&] { stopPrometheus(server); });

    QJsonArray result;
    const QDeadlineTimer deadline(eventWaitMs);
    while (result.isEmpty() && !deadline.hasExpired()) {
        QTest::qWait(500);
        result = query(network, serverPort, QStringLiteral("omx731_power_dbm"));
    }
    QVERIFY2(!result.isEmpty(), "Prometheus reports no omx731_power_dbm");
    QCOMPARE(result.size(), 1);
    const QJsonObject sample = result.first().toObject();
    const QJsonObject labels = sample.value(QStringLiteral("metric")).toObject();
    // Named by the device it was told to open; serial number and port on the info series.
    QCOMPARE(labels.value(QStringLiteral("device")).toString(), meter.devicePath());
    QVERIFY(!labels.contains(QStringLiteral("serial")) && !labels.contains(QStringLiteral("port")));
    QCOMPARE(labels.value(QStringLiteral("job")).toString(), QStringLiteral("omx731"));
    const QJsonArray info = query(network, serverPort, QStringLiteral("omx731_info"));
    QCOMPARE(info.size(), 1);
    const QJsonObject described = info.first().toObject().value("metric").toObject();
    QCOMPARE(described.value(QStringLiteral("serial")).toString(), QStringLiteral("SIM-000731"));
    QCOMPARE(described.value(QStringLiteral("port")).toString(), meter.devicePath());
    const double dBm = sample.value(QStringLiteral("value")).toArray().at(1).toString().toDouble();

    // One of the readings the instrument sent, whatever its display text.
    bool wasSent = false;
    for (const QString &reading : sentReadings(sent))
        wasSent = wasSent || reading.startsWith(QString::number(dBm, 'f', 2) + QLatin1Char(','));
    QVERIFY2(wasSent, qPrintable(QStringLiteral("Prometheus holds %1 dBm, never sent").arg(dBm)));

    // Every query of the Grafana dashboard finds its series.
    QFile dashboardFile(
        QStringLiteral(OMX_SOURCE_DIR "/packaging/examples/grafana-omx731-dashboard.json"));
    QVERIFY(dashboardFile.open(QIODevice::ReadOnly));
    const QJsonArray panels = QJsonDocument::fromJson(dashboardFile.readAll())
                                  .object()
                                  .value(QStringLiteral("panels"))
                                  .toArray();
    int expressions = 0;
    for (const QJsonValue &panel : panels) {
        for (const QJsonValue &target :
             panel.toObject().value(QStringLiteral("targets")).toArray()) {
            QString expression = target.toObject().value(QStringLiteral("expr")).toString();
            expression.replace(QLatin1String("$instance"), QLatin1String(".*"));
            QVERIFY2(
                QTest::qWaitFor([&] { return !query(network, serverPort, expression).isEmpty(); },
                                eventWaitMs),
                qPrintable(expression));
            ++expressions;
        }
    }
    QVERIFY(expressions > 0);

    QVERIFY(logger.terminate(10000));
    QCOMPARE(logger.exitCode(), 0);
}

void TestLoggerPrometheus::everyScrapeSucceedsBesideHeldConnections()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir dir(scratch.path());
    SimulatedInstrument meter;
    QVERIFY(meter.start());
    LoggerProcess logger;
    logger.setEnvironment(QStringLiteral("STATE_DIRECTORY"), scratch.path());
    QVERIFY(logger.start({QStringLiteral("--device"), meter.devicePath(),
                          QStringLiteral("--record"), dir.filePath(QStringLiteral("records")),
                          QStringLiteral("--metrics"), QStringLiteral("0")}));
    const int metricsPort = logger.waitForMetricsPort();
    QVERIFY(metricsPort > 0);

    // A second logger whose instrument never answers: its series are there all the same.
    LoggerProcess absent;
    absent.setEnvironment(QStringLiteral("STATE_DIRECTORY"),
                          dir.filePath(QStringLiteral("absent")));
    absent.setEnvironment(QStringLiteral("OMX731_LOGGER_PORTS"), dir.filePath("no-such-port"));
    QVERIFY(absent.start({QStringLiteral("--serial"), QStringLiteral("SN-NEVER"),
                          QStringLiteral("--record"), dir.filePath(QStringLiteral("absent")),
                          QStringLiteral("--metrics"), QStringLiteral("0")}));
    const int absentPort = absent.waitForMetricsPort();
    QVERIFY(absentPort > 0);

    const int heldCount = 200;
    HeldConnections held(metricsPort, heldCount);
    QVERIFY(QTest::qWaitFor([&] { return held.connected() == heldCount; }, eventWaitMs));
    QProcess server;
    const int serverPort = startPrometheus(server, prometheus, dir, {metricsPort, absentPort});
    QVERIFY(serverPort > 0);
    const auto stopServer = qScopeGuard([&] { stopPrometheus(server); });

    // Long enough for the endpoint to cut and the clients to renew every connection twice;
    // OMX_HELD_SECONDS for a longer run.
    bool longer = false;
    const int seconds = qMax(15, qEnvironmentVariableIntValue("OMX_HELD_SECONDS", &longer));
    QNetworkAccessManager network;
    QVERIFY(QTest::qWaitFor(
        [&] { return !query(network, serverPort, QStringLiteral("up")).isEmpty(); }, eventWaitMs));
    QTest::qWait(seconds * 1000);
    const QString window = QStringLiteral("[%1s]").arg(seconds);
    const QString logger1 = QStringLiteral("{instance=\"127.0.0.1:%1\"}").arg(metricsPort);
    const QJsonArray never
        = query(network, serverPort, QStringLiteral("omx731_reading_valid{serial=\"SN-NEVER\"}"));
    QCOMPARE(never.size(), 1);
    QCOMPARE(value(never), 0.0);
    const double scrapes
        = value(query(network, serverPort, "count_over_time(up" + logger1 + window + ")"));
    const double failed
        = scrapes - value(query(network, serverPort, "sum_over_time(up" + logger1 + window + ")"));
    const double slowest = value(query(
        network, serverPort, "max_over_time(scrape_duration_seconds" + logger1 + window + ")"));
    qInfo("%d connections held, %d renewed: %g scrapes in %d s, %g failed, slowest %.4f s",
          heldCount, held.renewed, scrapes, seconds, failed, slowest);
    QVERIFY2(scrapes >= seconds - 2, qPrintable(QString::number(scrapes)));
    QCOMPARE(failed, 0.0);
    QVERIFY2(slowest < 1.0, qPrintable(QString::number(slowest)));
    QVERIFY(held.renewed >= heldCount);

    // SIGTERM with every connection still held: the stop does not wait for them.
    QVERIFY(held.connected() > heldCount / 2);
    QVERIFY2(logger.terminate(2000), "the logger took longer than 2 s to stop");
    QCOMPARE(logger.exitCode(), 0);
    QVERIFY(absent.terminate(10000));
}

QTEST_GUILESS_MAIN(TestLoggerPrometheus)
#include "tst_logger_prometheus.moc"
