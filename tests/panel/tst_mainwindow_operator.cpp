// The operator tools inside the window: the remembered port, the statistics and limits of the
// live trend, and the reopen after an unplug.
#include "tst_mainwindow.h"

#include "operatortools.h"
#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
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

    // The name goes with the adapter, as a by-id link does. Left dangling, it would point at a
    // pseudo-terminal number that another test's simulator may be given next, and the tools
    // would open that one.
    QVERIFY(QFile::remove(port));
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
