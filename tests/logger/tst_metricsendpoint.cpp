// The HTTP endpoint alone: it serves the figures published last on exactly GET and HEAD
// /metrics, only reads, and bounds what a client may cost: a head too large is refused, a client
// that sends nothing or trickles is cut, hundreds held open delay no scrape and no stop.
#include "metermetrics.h"
#include "metricsendpoint.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Generous watchdog: the server's own bound is 5 s.
const int cutWithinMs = 20000;

// Sends one raw request over a connection of its own and returns all that came back, head and body
// together, or an empty array if it cannot connect. It blocks the test's thread without running
// its event loop, so the endpoint has to answer without help from that loop.
QByteArray exchange(int port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(3000))
        return QByteArray();
    socket.write(request);
    QByteArray answer;
    // Ends when the server closes the connection, or after 3 s without new bytes. A connection
    // left open therefore costs a delay but does not lose the answer.
    while (socket.waitForReadyRead(3000))
        answer += socket.readAll();
    return answer;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function and each data row, so every
// row talks to a fresh endpoint that starts from the same published figures.
class TestMetricsEndpoint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void servesWhatWasPublishedLast();
    void onlyReads_data();
    void onlyReads();
    void servesExactlyTheMetricsPath_data();
    void servesExactlyTheMetricsPath();
    void servesBesideHeldConnections();
    void promtoolFindsNothingToLint();
    void refusesAnOversizedHead();
    void cutsAClientThatSendsNothing_data();
    void cutsAClientThatSendsNothing();
    void refusesAPortInUse();

private:
    std::unique_ptr<MetricsEndpoint> endpoint;
    int port = 0;
};

// Starts the endpoint that the tests share and publishes the baseline, serial SN1 at -12.5 dBm.
// Later checks recognise untouched figures by that value.
void TestMetricsEndpoint::init()
{
    endpoint = std::make_unique<MetricsEndpoint>();
    // Port 0 lets the system pick a free port, so a fixed port taken by another process cannot
    // fail the tests. The real number is known only after the start and is read back below.
    QVERIFY2(endpoint->start(*MetricsAddress::parse(QStringLiteral("0"))),
             qPrintable(endpoint->errorString()));
    port = endpoint->port();
    QVERIFY(port > 0);
    MeterMetrics metrics;
    metrics.serial = QStringLiteral("SN1");
    metrics.powerDbm = -12.5;
    endpoint->publish(metrics);
}

void TestMetricsEndpoint::cleanup()
{
    // Destroys the endpoint without calling stop() first, so its destructor has to cope both with
    // one still serving and with one a test has already stopped.
    endpoint.reset();
}

void TestMetricsEndpoint::servesWhatWasPublishedLast()
{
    const QByteArray get = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    QByteArray answer = exchange(port, get);
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
    QVERIFY(answer.contains("omx731_power_dbm{serial=\"SN1\"} -12.5\n"));
    QVERIFY(answer.contains("\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"));

    // Leaves powerDbm unset. A publish replaces the earlier figures as a whole: the power series
    // must vanish instead of repeating -12.5, and the validity series reads 0.
    MeterMetrics later;
    later.serial = QStringLiteral("SN1");
    endpoint->publish(later);
    answer = exchange(port, get);
    QVERIFY(!answer.contains("omx731_power_dbm"));
    QVERIFY(answer.contains("omx731_reading_valid{serial=\"SN1\"} 0\n"));
}

void TestMetricsEndpoint::onlyReads_data()
{
    QTest::addColumn<QByteArray>("request");
    // The body is 24 bytes, as its Content-Length says, and looks like a sample of 0.0. If the
    // endpoint took it in, the scrape afterwards would no longer show -12.5.
    QTest::newRow("POST") << QByteArray("POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: "
                                        "24\r\n\r\nomx731_power_dbm 0.0\n...");
    QTest::newRow("PUT") << QByteArray("PUT /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n"
                                       "\r\n0");
    QTest::newRow("DELETE") << QByteArray("DELETE /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    QTest::newRow("another path") << QByteArray("GET /config HTTP/1.1\r\nHost: x\r\n\r\n");
}

// Any 2xx answer fails here; which error code is due is checked in servesExactlyTheMetricsPath.
// The second request shows that the first changed nothing and that the endpoint still serves.
void TestMetricsEndpoint::onlyReads()
{
    QFETCH(QByteArray, request);
    const QByteArray answer = exchange(port, request);
    QVERIFY2(!answer.startsWith("HTTP/1.1 2"), answer.constData());
    const QByteArray after
        = exchange(port, "GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QVERIFY(after.contains("serial=\"SN1\"} -12.5\n"));
}

void TestMetricsEndpoint::servesExactlyTheMetricsPath_data()
{
    // Only the request line varies; the test adds the Host header and the blank line. An unknown
    // path gives 404, another method on the right path 405, and a line that is not accepted as
    // HTTP/1.x gives 400.
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<QByteArray>("status");
    QTest::newRow("GET") << QByteArray("GET /metrics HTTP/1.1") << QByteArray("200");
    QTest::newRow("HTTP/1.0") << QByteArray("GET /metrics HTTP/1.0") << QByteArray("200");
    QTest::newRow("a query") << QByteArray("GET /metrics?x=1 HTTP/1.1") << QByteArray("200");
    QTest::newRow("absolute form")
        << QByteArray("GET http://127.0.0.1/metrics HTTP/1.1") << QByteArray("200");
    QTest::newRow("HEAD") << QByteArray("HEAD /metrics HTTP/1.1") << QByteArray("200");
    QTest::newRow("a longer name") << QByteArray("GET /metricsx HTTP/1.1") << QByteArray("404");
    QTest::newRow("upper case") << QByteArray("GET /METRICS HTTP/1.1") << QByteArray("404");
    QTest::newRow("below it") << QByteArray("GET /metrics/x HTTP/1.1") << QByteArray("404");
    QTest::newRow("root") << QByteArray("GET / HTTP/1.1") << QByteArray("404");
    QTest::newRow("POST") << QByteArray("POST /metrics HTTP/1.1") << QByteArray("405");
    QTest::newRow("no version") << QByteArray("GET /metrics") << QByteArray("400");
    QTest::newRow("HTTP/2 text") << QByteArray("GET /metrics HTTP/2.0") << QByteArray("400");
    QTest::newRow("lower-case method") << QByteArray("get /metrics HTTP/1.1") << QByteArray("400");
}

void TestMetricsEndpoint::servesExactlyTheMetricsPath()
{
    QFETCH(QByteArray, requestLine);
    QFETCH(QByteArray, status);
    const QByteArray answer = exchange(port, requestLine + "\r\nHost: x\r\n\r\n");
    QVERIFY2(answer.startsWith("HTTP/1.1 " + status + ' '), answer.left(200).constData());
    // indexOf() gives -1 when the blank line is missing, which makes headEnd 3, so the check for
    // more than 4 also catches an answer without a complete head.
    const int headEnd = answer.indexOf("\r\n\r\n") + 4;
    QVERIFY(headEnd > 4);
    const QByteArray head = answer.left(headEnd);
    const QByteArray body = answer.mid(headEnd);
    // The series appear exactly when the status is 200 and the method is not HEAD; error answers
    // must not carry them.
    QCOMPARE(answer.contains("omx731_"), status == "200" && !requestLine.startsWith("HEAD"));
    if (status != "200")
        return;
    // HEAD: the header lines GET has, Content-Length included, and no body.
    const QByteArray get = exchange(port, "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    // Compared byte for byte, so a header that changed from one request to the next would fail.
    // Nothing is published in between, which keeps Content-Length equal.
    QCOMPARE(head, get.left(get.indexOf("\r\n\r\n") + 4));
    QCOMPARE(body.isEmpty(), requestLine.startsWith("HEAD"));
    // The heads are equal at this point, so the GET answer's size less the head's is the body
    // length, also for HEAD, whose own body is empty.
    QVERIFY(head.contains("\r\nContent-Length: " + QByteArray::number(get.size() - head.size())
                          + "\r\n"));
}

void TestMetricsEndpoint::servesBesideHeldConnections()
{
    // More clients hold connections than the endpoint keeps: some send nothing, some a part of
    // a head. A scrape is still answered, and stopping cuts them all at once.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    // Even-numbered clients stay silent and odd ones send an unfinished request line, 300 of each.
    // The socket buffers what is written before it is connected.
    for (int i = 0; i < 600; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        if (i % 2)
            held.back()->write("GET /metr");
    }
    for (auto &socket : held)
        QVERIFY(socket->waitForConnected(3000));
    // Runs the event loop, so that buffered fragments go out and the endpoint has time to meet the
    // crowd before the scrape.
    QTest::qWait(200);
    QVERIFY(exchange(port, "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 200"));
    endpoint->stop();
    QVERIFY(!endpoint->isServing());
    // A connection the listener's queue had no room for looks open to its client until the
    // client sends: a byte from each one still open meets a closed port.
    for (auto &socket : held) {
        // A socket already seen as closed is skipped, because waitForDisconnected() returns false
        // for one that is not connected.
        if (socket->state() != QAbstractSocket::ConnectedState)
            continue;
        socket->write("x");
        QVERIFY(socket->waitForDisconnected(5000));
    }
}

void TestMetricsEndpoint::promtoolFindsNothingToLint()
{
    // Without the variable the path is empty and not executable, so the test is skipped, not
    // failed.
    const QString promtool = qEnvironmentVariable("OMX_PROMTOOL");
    if (!QFileInfo(promtool).isExecutable())
        QSKIP("no promtool in the cache folder (tools/fetch-prometheus.sh puts it there)");
    MeterMetrics metrics;
    metrics.serial = QStringLiteral("SN1");
    metrics.port = QStringLiteral("/dev/ttyUSB0");
    metrics.identity = QStringLiteral("OMX731 RF Power Meter,SN1,FW 1.0");
    metrics.version = QStringLiteral("1.0.0");
    // Optional figures are left out of the text while unset, so they are filled in here to put
    // their series before the linter.
    metrics.powerDbm = -20.5;
    metrics.readingValid = true;
    metrics.frequencyHz = 2.4e9;
    metrics.offsetDb = -1.5;
    metrics.readings = 10;
    endpoint->publish(metrics);
    const QByteArray answer = exchange(port, "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    const QByteArray body = answer.mid(answer.indexOf("\r\n\r\n") + 4);
    // A large value must be written out in full, not shortened to an exponent such as 2.4e+09.
    QVERIFY(body.contains("omx731_frequency_hertz{serial=\"SN1\"} 2400000000\n"));
    QProcess lint;
    // Merged so that complaints on standard error are also read below; the test demands exit code
    // 0 and no output at all.
    lint.setProcessChannelMode(QProcess::MergedChannels);
    lint.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    QVERIFY(lint.waitForStarted(10000));
    lint.write(body);
    // promtool reads its input to the end, so without this it would wait until the timeout.
    lint.closeWriteChannel();
    QVERIFY(lint.waitForFinished(30000));
    const QByteArray said = lint.readAll();
    QVERIFY2(lint.exitCode() == 0 && said.trimmed().isEmpty(), said.constData());
}

void TestMetricsEndpoint::refusesAnOversizedHead()
{
    // A head of 7 KiB is served; one of 9 KiB, beyond the endpoint's 8 KiB, is not.
    const auto get = [&](int padding) {
        return exchange(port,
                        "GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\nX-Pad: "
                            + QByteArray(padding, 'a') + "\r\n\r\n");
    };
    QVERIFY(get(7 * 1024).startsWith("HTTP/1.1 200"));
    const QByteArray refused = get(9 * 1024);
    // No particular status is demanded: an error answer passes, and so does a connection closed
    // without one.
    QVERIFY2(!refused.startsWith("HTTP/1.1 200") && !refused.contains("omx731_"),
             refused.left(200).constData());
}

void TestMetricsEndpoint::cutsAClientThatSendsNothing_data()
{
    QTest::addColumn<int>("trickleMs"); // 0: sends nothing at all
    QTest::newRow("silent") << 0;
    QTest::newRow("a byte every 200 ms") << 200;
}

// The trickling client never sends a line end, so its request never completes. As it is never idle
// for long, a limit on idle time alone would not cut it; the time for the whole request has to be
// bounded.
void TestMetricsEndpoint::cutsAClientThatSendsNothing()
{
    QFETCH(int, trickleMs);
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    QVERIFY(socket.waitForConnected(3000));
    const QDeadlineTimer watchdog(cutWithinMs);
    while (socket.state() == QAbstractSocket::ConnectedState && !watchdog.hasExpired()) {
        if (trickleMs > 0)
            socket.write("G");
        // Serves both as the pause between bytes and as the wait for the cut. The short slices let
        // the loop look at the watchdog again.
        socket.waitForDisconnected(trickleMs > 0 ? trickleMs : 500);
    }
    QVERIFY2(socket.state() != QAbstractSocket::ConnectedState,
             "the endpoint keeps a client that sends no request");
    // The endpoint still serves others.
    QVERIFY(exchange(port, "GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                .startsWith("HTTP/1.1 200"));
}

// The fixture's endpoint already listens on this port. The second start must report failure, leave
// that object not serving and give an error text.
void TestMetricsEndpoint::refusesAPortInUse()
{
    MetricsEndpoint second;
    QVERIFY(!second.start({QStringLiteral("127.0.0.1"), port}));
    QVERIFY(!second.isServing());
    QVERIFY(!second.errorString().isEmpty());
}

// Needs no display: the main function creates a QCoreApplication. The moc file is included because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMetricsEndpoint)
#include "tst_metricsendpoint.moc"
