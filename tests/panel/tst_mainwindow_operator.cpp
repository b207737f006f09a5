// The operator tools inside the window: the remembered port, the statistics and limits of the
// live trend, the reopen after an unplug and the metrics served when asked.
#include "tst_mainwindow.h"

#include "metricspublisher.h"
#include "operatortools.h"
#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

void TestMainWindow::openedPortIsPreselectedAtNextStart_data()
{
    QTest::addColumn<bool>("opened");
    QTest::newRow("opened") << true;
    QTest::newRow("typed but not opened") << false;
}

void TestMainWindow::openedPortIsPreselectedAtNextStart()
{
    QFETCH(bool, opened);
    QVERIFY(createWindow(QByteArray("language:en\nIP:\nPath:\nInterval:1\nPeriod:10\n")));
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    if (opened) {
        QVERIFY(openWithButton(sim));
    } else {
        QTest::keyClicks(child<QComboBox>("comboBoxCom")->lineEdit(), sim.devicePath());
    }
    window.reset(); // writes the settings file as the end of a run does

    QFile config(configPath());
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = config.readAll().split('\n');
    QCOMPARE(lines.size(), 6); // five lines, each ended by a newline
    QCOMPARE(lines[1], opened ? "IP:" + sim.devicePath().toUtf8() : QByteArray("IP:"));
    config.close();

    window.reset(new MainWindow);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    tick(); // the first port-list refresh must not drop the preselection
    const QString shown = child<QComboBox>("comboBoxCom")->currentText();
    QVERIFY2((shown == sim.devicePath()) == opened, qPrintable("port box shows " + shown));
}

void TestMainWindow::statisticsAndLimitsFollowLiveReadings()
{
    QVERIFY(createWindow());
    auto *tools = window->findChild<OperatorTools *>();
    QVERIFY(tools);
    OperatorSettings limits;
    limits.upperLimit = -100.0; // every reading of the simulated meter is above it
    tools->applySettings(limits);

    timer("clockTimer")->stop();
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(plotReadings(3));
    QCOMPARE(tools->liveTrend().summary().count, 3);

    // A reply the link cannot use is no reading: it counts neither in the figures nor outside.
    QVERIFY(sim.control(QStringLiteral("reply RETURN:GET garbage\\n")));
    QTRY_COMPARE(child<QLabel>("labelCurrentPower")->text(), QStringLiteral("--"));
    QVERIFY(child<QLabel>("labelShowText")->styleSheet().isEmpty());
    tick();
    QCOMPARE(tools->liveTrend().summary().count, trendPoints().size());
    QCOMPARE(tools->liveTrend().summary().count, 3);
    QVERIFY(waitForReading());
    QCOMPARE(child<QLabel>("labelOutside")->text(), QString("Outside limits 3"));
    QVERIFY2(child<QLabel>("labelShowText")->styleSheet().contains("d00000"),
             "the readout must turn red outside the limits");

    QTest::mouseClick(child<QPushButton>("btnResetChart"), Qt::LeftButton);
    QCOMPARE(tools->liveTrend().summary().count, 0);
    QCOMPARE(child<QLabel>("labelOutside")->text(), QString("Outside limits 0"));

    QTest::mouseClick(child<QPushButton>("btnClose"), Qt::LeftButton);
    QVERIFY2(child<QLabel>("labelShowText")->styleSheet().isEmpty(),
             "no reading is shown red once the link is closed");
}

void TestMainWindow::unpluggedPortIsReopenedOnlyWhenChosen_data()
{
    QTest::addColumn<bool>("autoReconnect");
    QTest::newRow("reopen chosen") << true;
    QTest::newRow("reopen not chosen") << false;
}

// The instrument vanishes and comes back under the same path, as an adapter replugged into the
// same socket does: a link in a folder of the test's own points at each simulator in turn.
void TestMainWindow::unpluggedPortIsReopenedOnlyWhenChosen()
{
    QFETCH(bool, autoReconnect);
    QTemporaryDir folder;
    const QString port = folder.filePath("ttyMeter");
    QVERIFY(createWindow());
    auto *tools = window->findChild<OperatorTools *>();
    OperatorSettings chosen;
    chosen.autoReconnect = autoReconnect;
    tools->applySettings(chosen);

    SimulatedInstrument first;
    QVERIFY(first.start());
    QVERIFY(QFile::link(first.devicePath(), port));
    QLineEdit *edit = child<QComboBox>("comboBoxCom")->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, port);
    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
    QVERIFY(link()->isOpen());
    QVERIFY(waitForReading());

    first.control(QStringLiteral("vanish"));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, 5000);
    takeBoxes();
    QVERIFY(!link()->isOpen());
    QCOMPARE(child<QLabel>("labelLinkNote")->isVisibleTo(window.get()), autoReconnect);
    if (autoReconnect)
        QCOMPARE(child<QLabel>("labelLinkNote")->text(), "Link lost: " + port);
    QTest::qWait(1500); // the tools look at the port once a second and see it gone

    SimulatedInstrument second;
    QVERIFY(second.start());
    QVERIFY(QFile::remove(port));
    QVERIFY(QFile::link(second.devicePath(), port));
    if (!autoReconnect) {
        QTest::qWait(3000);
        QVERIFY2(!link()->isOpen(), "the port was reopened although nobody chose that");
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(link()->isOpen(), 10000);
    QVERIFY(waitForReading());
    QVERIFY(second.received().startsWith("*IDN?\n"));
    QCOMPARE(child<QLabel>("labelLinkNote")->text(), "Link regained: " + port);
    QVERIFY(child<QPushButton>("btnClose")->isEnabled());
    QVERIFY(timer("readTimer")->isActive());
    QVERIFY(timer("saveTimer")->isActive());
}

namespace {

// GET /metrics on 127.0.0.1:port: the body, or a null array when nothing answers.
QByteArray scrape(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(3000))
        return QByteArray();
    socket.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(3000))
        answer += socket.readAll();
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

} // namespace

void TestMainWindow::servesMetricsOfItsReadingsWhenAsked()
{
    QVERIFY(createWindow());
    auto *tools = window->findChild<OperatorTools *>();
    QVERIFY(tools);
    QVERIFY2(!tools->metrics()->isServing(), "metrics are off unless asked for");
    OperatorSettings chosen;
    chosen.metricsAddress = QStringLiteral("0"); // a free port on 127.0.0.1
    tools->applySettings(chosen);
    QVERIFY(tools->metrics()->isServing());
    const int port = tools->metrics()->servingPort();

    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    timer("readTimer")->stop(); // the readout and the metrics hold the same reading now
    const QString labels
        = QStringLiteral("{port=\"%1\",serial=\"SIM-000731\"}").arg(sim.devicePath());
    QByteArray body = scrape(port);
    const double shown = child<QLabel>("labelCurrentPower")->text().toDouble();
    QVERIFY2(
        body.contains(("omx731_power_dbm" + labels + " " + QString::number(shown) + "\n").toUtf8()),
        body.constData());
    QVERIFY(body.contains(("omx731_frequency_hz" + labels + " 50000000\n").toUtf8()));
    QVERIFY(body.contains(("omx731_reading_valid" + labels + " 1\n").toUtf8()));

    // Closed, there is no reading: the gauge goes, it does not stay at the last value.
    QTest::mouseClick(child<QPushButton>("btnClose"), Qt::LeftButton);
    body = scrape(port);
    QVERIFY(!body.contains("omx731_power_dbm"));
    QVERIFY(body.contains(("omx731_reading_valid" + labels + " 0\n").toUtf8()));

    tools->applySettings(OperatorSettings());
    QVERIFY(!tools->metrics()->isServing());
    QVERIFY(scrape(port).isNull());
}
