// The window while its instrument holds a reply back, falls silent or answers a procedure with
// the other one's result: the window, its remote clients and its metrics are served meanwhile,
// and every face sees the same instrument, open or gone, at the same moment.
#include "askline.h"
#include "loadingdialog.h"
#include "mainwindow.h"
#include "metercontrol.h"
#include "meterstate.h"
#include "metricspublisher.h"
#include "remoteserver.h"
#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSettings>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const int waitMs = 15000;

QString operatorIni()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/operator.ini");
}

QByteArray ask(QTcpSocket &socket, const QByteArray &line)
{
    return askLine(socket, line, waitMs);
}

// GET /metrics on 127.0.0.1:port: the whole answer, or nothing when none came.
QByteArray scrape(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(waitMs))
        return QByteArray();
    socket.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    const bool closed = QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        waitMs);
    // The endpoint closes after its one answer; an open socket means it was cut short.
    return closed ? answer + socket.readAll() : QByteArray();
}

} // namespace

class TestPanelHeldReply : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void everyoneIsServedWhileAReplyIsHeld();
    void silenceEndsTheInstrumentForEveryFace();
    void procedureAnsweredByTheOtherOnesResultFails_data();
    void procedureAnsweredByTheOtherOnesResultFails();

private:
    template<typename T> T *child(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    MeterControl *control() const { return window->findChild<MeterControl *>(); }
    int remotePort() const { return window->findChild<RemoteServer *>()->servingPort(); }
    bool open();
    // Waits until the instrument has received expected after what it had received at mark.
    bool receivedAfter(const QByteArray &mark, const QByteArray &expected) const;

    std::unique_ptr<SimulatedInstrument> sim;
    std::unique_ptr<MainWindow> window;
    QTimer boxAnswerer;
    QStringList boxes;
};

void TestPanelHeldReply::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    connect(&boxAnswerer, &QTimer::timeout, this, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
        box->reject();
    });
    boxAnswerer.start(20);
}

void TestPanelHeldReply::init()
{
    // SCPI and the metrics each on a free port of 127.0.0.1.
    QFile::remove(operatorIni());
    {
        QSettings ini(operatorIni(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Remote/address"), QStringLiteral("0"));
        ini.setValue(QStringLiteral("Metrics/address"), QStringLiteral("0"));
        // The procedures go ahead at the press, without the question before them.
        ini.setValue(QStringLiteral("Procedures/askBeforeZero"), false);
        ini.setValue(QStringLiteral("Procedures/askBeforeCalibration"), false);
    }
    boxes.clear();
    sim = std::make_unique<SimulatedInstrument>();
    QVERIFY(sim->start({QStringLiteral("--cal-ms"), QStringLiteral("200")}));
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    control()->setTimeouts(1000, 1000);
    QVERIFY(open());
}

void TestPanelHeldReply::cleanup()
{
    window.reset();
    sim.reset();
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join("; ")));
}

void TestPanelHeldReply::cleanupTestCase()
{
    QFile::remove(operatorIni());
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini"));
}

bool TestPanelHeldReply::open()
{
    QLineEdit *edit = child<QComboBox>("comboBoxCom")->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, sim->devicePath());
    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
    MeterControl *meter = control();
    return QTest::qWaitFor([meter] { return meter->isOpen(); }, waitMs);
}

bool TestPanelHeldReply::receivedAfter(const QByteArray &mark, const QByteArray &expected) const
{
    return QTest::qWaitFor(
        [&] { return sim->received().mid(mark.size()).startsWith(expected); }, waitMs);
}

void TestPanelHeldReply::everyoneIsServedWhileAReplyIsHeld()
{
    QSignalSpy polled(control(), &MeterControl::polled);
    QVERIFY(polled.wait(waitMs));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(remotePort()));
    QVERIFY(client.waitForConnected(waitMs));
    const QByteArray identity = ask(client, "*IDN?\n");
    QVERIFY(identity.startsWith("OMX,OMX731"));

    // The next poll's request arrives, and its reply stays in the instrument.
    QVERIFY(sim->control(QStringLiteral("hold on")));
    const QByteArray mark = sim->received();
    QVERIFY(receivedAfter(mark, "GET?\n"));

    // The window paints and takes a click; the setting waits its turn behind the held exchange.
    const QImage painted = window->grab().toImage();
    QVERIFY(!painted.isNull());
    child<QDoubleSpinBox>("doubleSpinBoxOffset")->setValue(3.0);
    QTest::mouseClick(child<QPushButton>("btnSetOffset"), Qt::LeftButton);
    QCOMPARE(child<QLabel>("labelShowText")->text(), QStringLiteral("No reading"));
    // Clients get what the window already holds, and the metrics are served.
    QCOMPARE(ask(client, "*IDN?\n"), identity);
    // The offset is asked for: the reading the held reply brings was measured before it, so no
    // face holds a reading from now until one measured after it.
    QVERIFY(!control()->state().reading());
    QCOMPARE(ask(client, "FETC?\n").trimmed(), QByteArray("9.91E37"));
    const QByteArray metrics = scrape(window->findChild<MetricsPublisher *>()->servingPort());
    QVERIFY2(metrics.startsWith("HTTP/1.1 200")
                 && QString::fromLatin1(metrics).contains(
                     QRegularExpression(QStringLiteral("\nomx731_reading_valid\\{[^}]*\\} 0\n"))),
             metrics.constData());
    // All of it before the held reply went out: only GET? has been sent since the mark.
    QCOMPARE(sim->received().mid(mark.size()), QByteArray("GET?\n"));

    // Released, the reply ends the exchange and the setting goes out right after it.
    QVERIFY(sim->control(QStringLiteral("hold off")));
    QVERIFY(receivedAfter(mark, "GET?\nOFFS 3.00\nOFFS?\n"));
    QTRY_COMPARE(ask(client, "CORR:OFFS?\n").trimmed().toDouble(), 3.0);
}

void TestPanelHeldReply::silenceEndsTheInstrumentForEveryFace()
{
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(remotePort()));
    QVERIFY(client.waitForConnected(waitMs));
    QCOMPARE(ask(client, "*TST?\n"), QByteArray("0\n"));
    // A reading first: until one is timed, a reading may take as long as the instrument's own
    // wait.
    QSignalSpy polled(control(), &MeterControl::polled);
    QVERIFY(polled.wait(waitMs));

    QVERIFY(sim->control(QStringLiteral("mute on")));
    QTRY_COMPARE_WITH_TIMEOUT(boxes, QStringList{"Note: The instrument does not answer."}, waitMs);
    boxes.clear();

    // The closed look is a closed port: clients see no instrument, and nothing reaches it.
    QVERIFY(!control()->link()->isOpen());
    QVERIFY(child<QLabel>("labelState")->text().contains(QLatin1String("red")));
    QCOMPARE(ask(client, "*TST?\n"), QByteArray("1\n"));
    client.write("CORR:OFFS 5\n");
    QCOMPARE(ask(client, "SYST:ERR?\n").left(4), QByteArray("-241"));
    QVERIFY(!sim->received().contains("OFFS 5"));
}

void TestPanelHeldReply::procedureAnsweredByTheOtherOnesResultFails_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("box");

    QTest::newRow("calibration answered as a zero")
        << "btnCalibration"
        << "RETURN:CAL:ZERO:OK"
        << "Warning: Calibration failed!\nThe instrument answered \"RETURN:CAL:ZERO:OK\".";
    QTest::newRow("zero answered as a calibration")
        << "btnSetZero"
        << "RETURN:CAL:OK"
        << "Warning: Set zero failed!\nThe instrument answered \"RETURN:CAL:OK\".";
}

void TestPanelHeldReply::procedureAnsweredByTheOtherOnesResultFails()
{
    QFETCH(QString, button);
    QFETCH(QString, answer);
    QFETCH(QString, box);
    QVERIFY(sim->control(QStringLiteral("reply %1\\n").arg(answer)));
    QLabel *zeroAge = window->findChild<QLabel *>(QStringLiteral("labelZeroAge"));
    const QString ageBefore = zeroAge ? zeroAge->text() : QString();

    // Pressed inside the event loop, as in the program: the dialog's own loop runs until the
    // answer.
    QTimer::singleShot(0, this, [&] {
        QTest::mouseClick(child<QPushButton>(button.toLatin1().constData()), Qt::LeftButton);
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    QTRY_COMPARE_WITH_TIMEOUT(boxes, QStringList{box}, waitMs);
    boxes.clear();
    QVERIFY(!window->findChild<LoadingDialog *>()->isVisible());
    // Only a zero confirmed as a zero starts the zero's age.
    if (zeroAge)
        QCOMPARE(zeroAge->text(), ageBefore);
    // Polling goes on.
    QSignalSpy polled(control(), &MeterControl::polled);
    QVERIFY(polled.wait(waitMs));
}

QTEST_MAIN(TestPanelHeldReply)
#include "tst_panel_heldreply.moc"
