// The logger's HTTP endpoint beside /metrics, as curl sees it: the LXI identification document
// is well-formed (xmllint), in the LXI namespace, and names the instrument as *IDN? does over
// SCPI; the status page shows a reading the simulated instrument sent and the clients
// connected; a hostile serial number stays text; /metrics is as it was; other paths are 404,
// other methods 405.
#include "askline.h"
#include "loggedport.h"
#include "loggerprocess.h"
#include "sentreadings.h"
#include "simulatedinstrument.h"
#include "xmlcheck.h"

#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

namespace {

// A status of 0 means that no HTTP answer came: curl did not finish, or it wrote 000 for the code.
struct Answer
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// Through -w curl adds one line with status and content type after the body. The body may hold
// newlines itself, so the last one is the cut: "hi\n200 text/html" gives tail 2, the body "hi" and
// the status 200.
Answer curl(const QString &url, const QStringList &extra = {})
{
    QProcess client;
    client.start(QStringLiteral("curl"),
                 QStringList{QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("10"),
                             QStringLiteral("-w"), QStringLiteral("\n%{http_code} %{content_type}")}
                     + extra + QStringList{url});
    // Longer than the 10 seconds curl allows itself, so that curl normally gives up first and
    // still writes its status line.
    if (!client.waitForFinished(15000))
        return {};
    QByteArray out = client.readAllStandardOutput();
    const int tail = out.lastIndexOf('\n');
    const QList<QByteArray> status = out.mid(tail + 1).split(' ');
    Answer answer;
    answer.status = status.value(0).toInt();
    // Cut by length and not taken from the split, because a content type can hold spaces, as in
    // "text/html; charset=utf-8". For "200" the first 4 characters go.
    answer.contentType = out.mid(tail + 1).mid(status.value(0).size() + 1);
    answer.body = out.left(tail);
    return answer;
}

// The text of an element as the instrument gave it (the entities markupEscaped writes undone).
QString unescaped(QString text)
{
    // &amp; has to come last. Undone first, it would turn "&amp;lt;" into "&lt;" and then into
    // "<", though the instrument's text was "&lt;".
    for (const auto &[entity, character] :
         {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
        text.replace(QLatin1String(entity), QLatin1String(character));
    return text;
}

// The text comes back as the page carries it, with its entities still in place, so a test can
// check the escaping itself.
QString cell(const QByteArray &page, const char *id)
{
    return elementText(QString::fromUtf8(page),
                       QStringLiteral("<td id=\"%1\">").arg(QLatin1String(id)),
                       QStringLiteral("td"));
}

} // namespace

// One simulated instrument and one logger serve all the tests, started in initTestCase() and used
// in the order the slots are declared. Members are destroyed in reverse, so the logger goes before
// the instrument and the directory with their files goes last.
class TestLanHttp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void identificationIsTheInstruments();
    void statusPageShowsWhatTheInstrumentSent();
    void otherPathsAndMethods_data();
    void otherPathsAndMethods();

private:
    QTemporaryDir dir;
    SimulatedInstrument sim;
    LoggerProcess logger;
    // Without a slash at the end; the paths added to it bring their own.
    QString base;
    int scpiPort = 0;
};

void TestLanHttp::initTestCase()
{
    QVERIFY(dir.isValid());
    // Brackets, ampersand and quotes pass through the instrument's identity as they are.
    QVERIFY(sim.start({QStringLiteral("--serial-number"), QStringLiteral("SIM-<b>&\"731"),
                       QStringLiteral("--sent"), dir.filePath(QStringLiteral("sent.txt"))}));
    logger.setEnvironment(QStringLiteral("STATE_DIRECTORY"), dir.path());
    // Port 0 lets the system choose free ports, so parallel runs do not collide. The real ones are
    // read from the logger's output afterwards.
    QVERIFY(logger.start({QStringLiteral("--device"), sim.devicePath(), QStringLiteral("--record"),
                          dir.filePath(QStringLiteral("rec")), QStringLiteral("--metrics"),
                          QStringLiteral("127.0.0.1:0"), QStringLiteral("--scpi"),
                          QStringLiteral("127.0.0.1:0")}));
    const int httpPort = logger.waitForMetricsPort(20000);
    QVERIFY2(httpPort > 0, logger.errorOutput().constData());
    // Stays 0 when the line does not come in time, which the next check catches.
    scpiPort = loggedPort(logger, QStringLiteral("SCPI on 127\\.0\\.0\\.1:(\\d+)"));
    QVERIFY(scpiPort > 0);
    base = QStringLiteral("http://127.0.0.1:%1").arg(httpPort);
}

void TestLanHttp::cleanupTestCase()
{
    // The logger is stopped first, so that the log checked below is complete, its shutdown
    // included.
    QVERIFY(logger.terminate(5000));
    // No mDNS for loopback servers: the daemon was never asked, so nothing was said of it.
    QVERIFY(!logger.errorOutput().contains("mDNS"));
}

void TestLanHttp::identificationIsTheInstruments()
{
    QTcpSocket scpi;
    scpi.connectToHost(QStringLiteral("127.0.0.1"), quint16(scpiPort));
    QVERIFY(scpi.waitForConnected(5000));
    QStringList idn;
    // The SCPI server can answer before the instrument's identity is known, with 0 as the serial
    // number. Asking again until it is something else keeps the comparison below from racing the
    // logger's start. The split into 4 fields relies on the serial number having no comma.
    QVERIFY(QTest::qWaitFor(
        [&] {
            idn = QString::fromUtf8(askLine(scpi, "*IDN?\n", 3000)).trimmed().split(',');
            return idn.size() == 4 && idn.at(2) != QLatin1String("0");
        },
        20000));

    const Answer answer = curl(base + QStringLiteral("/lxi/identification"));
    QCOMPARE(answer.status, 200);
    QVERIFY(answer.contentType.startsWith("text/xml"));
    QCOMPARE(xmllintComplaint(answer.body), QString());
    const QString xml = QString::fromUtf8(answer.body);
    QVERIFY(xml.contains(
        QLatin1String("xmlns=\"http://www.lxistandard.org/InstrumentIdentification/1.0\"")));
    // The entities are undone here because *IDN? answers in plain text, and the two could not be
    // compared otherwise.
    const auto field = [&](const char *name) {
        return unescaped(
            elementText(xml, QStringLiteral("<%1>").arg(QLatin1String(name)), QLatin1String(name)));
    };
    QCOMPARE(field("Manufacturer"), idn.at(0));
    QCOMPARE(field("Model"), idn.at(1));
    QCOMPARE(field("SerialNumber"), idn.at(2));
    // Agreeing with SCPI is not enough, as both could have changed the text alike; this compares
    // with what the simulator was given.
    QCOMPARE(field("SerialNumber"), QStringLiteral("SIM-<b>&\"731"));
    QCOMPARE(field("FirmwareRevision"), idn.at(3));
    QVERIFY(xml.contains(QStringLiteral("TCPIP::127.0.0.1::%1::SOCKET").arg(scpiPort)));
    QVERIFY(xml.contains(base + QStringLiteral("/lxi/identification")));
}

void TestLanHttp::statusPageShowsWhatTheInstrumentSent()
{
    QTcpSocket client; // one client connected, to be counted
    client.connectToHost(QStringLiteral("127.0.0.1"), quint16(scpiPort));
    QVERIFY(client.waitForConnected(5000));
    Answer page;
    // Waits for two things at once: a first reading, and a client count of exactly 1. The socket
    // of the test before may still be counted for a moment after it was closed.
    QVERIFY(QTest::qWaitFor(
        [&] {
            page = curl(base + QStringLiteral("/"));
            return cell(page.body, "reading").endsWith(QLatin1String(" dBm"))
                && cell(page.body, "clients") == QLatin1String("1");
        },
        20000));
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.startsWith("text/html"));
    QCOMPARE(xmllintComplaint(page.body), QString());
    // Compared in its escaped form, unlike the identification above, to pin down how the page
    // writes it.
    QCOMPARE(cell(page.body, "serial"), QStringLiteral("SIM-&lt;b&gt;&amp;&quot;731"));
    QVERIFY(!page.body.contains("<b>"));
    // Both cells come from the last page fetched in the wait, so the number and the display text
    // belong to one refresh. For "-10.00 dBm" the part before the space gives -10.
    const double dBm = cell(page.body, "reading").section(QLatin1Char(' '), 0, 0).toDouble();
    // Rebuilt in the form of the simulator's record of sent readings: the level with two decimals,
    // a comma, then the display text.
    const QString shown
        = QString::number(dBm, 'f', 2) + QLatin1Char(',') + cell(page.body, "display");
    const QSet<QString> sent = sentReadings(dir.filePath(QStringLiteral("sent.txt")));
    QVERIFY2(sent.contains(shown), qPrintable(shown));
    QCOMPARE(cell(page.body, "frequency"), QStringLiteral("50000000 Hz"));
    QCOMPARE(cell(page.body, "clients"), QStringLiteral("1"));
}

// A known path with a method it does not serve is 405, an unknown path 404. The rows below /lxi
// show that paths match whole and not by their beginning, while a query after the path is ignored.
// The options are handed to curl as they are.
void TestLanHttp::otherPathsAndMethods_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");

    QTest::newRow("metrics") << "/metrics" << QStringList() << 200
                             << QByteArray("text/plain; version=0.0.4; charset=utf-8");
    QTest::newRow("page with a query")
        << "/?refresh=1" << QStringList() << 200 << QByteArray("text/html; charset=utf-8");
    QTest::newRow("head") << "/lxi/identification" << QStringList{"-I"} << 200
                          << QByteArray("text/xml; charset=utf-8");
    QTest::newRow("post page") << "/" << QStringList{"-X", "POST", "-d", "x"} << 405
                               << QByteArray("text/plain; charset=utf-8");
    QTest::newRow("put identification") << "/lxi/identification" << QStringList{"-X", "PUT"} << 405
                                        << QByteArray("text/plain; charset=utf-8");
    QTest::newRow("below identification") << "/lxi/identification/x" << QStringList() << 404
                                          << QByteArray("text/plain; charset=utf-8");
    QTest::newRow("lxi") << "/lxi" << QStringList() << 404
                         << QByteArray("text/plain; charset=utf-8");
    QTest::newRow("index.html") << "/index.html" << QStringList() << 404
                                << QByteArray("text/plain; charset=utf-8");
}

void TestLanHttp::otherPathsAndMethods()
{
    QFETCH(QString, path);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    const Answer answer = curl(base + path, options);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.contentType, contentType);
    // With -I curl sends HEAD and prints the response headers, so these are what the body holds
    // here.
    if (options.contains(QLatin1String("-I")))
        QVERIFY(!answer.body.contains("<LXIDevice"));
}

// No display is needed, but QProcess and the sockets need the application object this creates.
QTEST_GUILESS_MAIN(TestLanHttp)
#include "tst_lan_http.moc"
