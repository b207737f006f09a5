// The operator tools inside the window: the remembered port, the statistics and limits of the
// live trend, the reopen after an unplug, the offset table and the metrics served when asked.
#include "tst_mainwindow.h"

#include "metricspublisher.h"
#include "offsettable.h"
#include "operatortools.h"
#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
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
    // Every figure of the row, units and the limits' count included, is drawn whole in the
    // window at its smallest.
    QCOMPARE(window->size(), window->minimumSize());
    for (const QLabel *figure : child<QWidget>("statisticsRow")->findChildren<QLabel *>()) {
        if (figure->isVisible()) {
            QVERIFY2(figure->width() >= figure->sizeHint().width(),
                     qPrintable(QStringLiteral("\"%1\" is cut to %2 of %3 px")
                                    .arg(figure->text())
                                    .arg(figure->width())
                                    .arg(figure->sizeHint().width())));
        }
    }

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

namespace {

QString lastRecordRow(const QString &folder)
{
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    QFile file(dir.filePath(files.value(files.size() - 1)));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines
        = QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // Without the time, which the test cannot know to the minute.
    return lines.isEmpty() ? QString() : lines.last().section(QLatin1Char(','), 1);
}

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

// A cable's .s2p chosen before the open: the instrument holds the cable's loss at each frequency
// it confirms, sent once the exchange that confirmed the frequency is over (after the open's
// questions, which read the instrument's own offset after the frequency), and the rows say so.
void TestMainWindow::offsetTableFollowsTheConfirmedFrequency()
{
    QTemporaryDir folder;
    QVERIFY(createWindow(QStringLiteral("language:en\nIP:\nPath:%1\nInterval:1\nPeriod:10\n")
                             .arg(folder.path())
                             .toUtf8()));
    auto *tools = window->findChild<OperatorTools *>();
    const OffsetTableRead read
        = readOffsetTableFile(QStringLiteral(OMX_OFFSET_TABLE_FIXTURES "/cable_mhz_db.s2p"));
    QVERIFY(read.table);
    tools->applyOffsetTable(*read.table);
    auto *offset = child<QDoubleSpinBox>("doubleSpinBoxOffset");
    auto *setOffset = child<QPushButton>("btnSetOffset");
    QCOMPARE(child<QLabel>("labelOffsetTable")->toolTip(), "Offset table: " + read.table->path);

    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(settle());
    // 50 MHz lies between 10 MHz (0.1 dB) and 1000 MHz (0.8 dB).
    QVERIFY2(sim.received().startsWith(
                 "*IDN?\nFREQ?\nAVER:COUN?\nREL?\nOFFS?\nUNIT:POW?\nOFFS 0.13\nOFFS?\n"),
             sim.received().constData());
    QCOMPARE(offset->value(), 0.13);
    QVERIFY(offset->isReadOnly());
    QVERIFY(!setOffset->isEnabled());
    QVERIFY(timer("readTimer")->isActive());

    auto *unit = child<QComboBox>("comboBoxUnit");
    unit->setCurrentIndex(unit->findText("GHz"));
    child<QDoubleSpinBox>("doubleSpinBoxFreq")->setValue(2.4);
    QVERIFY(waitForReading());
    sim.clearReceived();
    QTest::mouseClick(child<QPushButton>("btnSetFreq"), Qt::LeftButton);
    QVERIFY(settle());
    QCOMPARE(sim.received(), QByteArray("FREQ 2.4GHz\nFREQ?\nOFFS 1.36\nOFFS?\n"));
    QCOMPARE(offset->value(), 1.36); // read back from the instrument
    QVERIFY(timer("readTimer")->isActive());
    QVERIFY(waitForReading());
    saveValue();
    QVERIFY2(lastRecordRow(folder.path()).startsWith("2.4,1.36,"),
             qPrintable(lastRecordRow(folder.path())));
    QVERIFY(!child<QLabel>("labelOffsetTableNote")->isVisible());

    // Enter in the held field sends nothing (a row may read the offset back).
    sim.clearReceived();
    QTest::keyClick(offset, Qt::Key_Return);
    QVERIFY(waitForReading());
    QVERIFY2(!sim.received().contains("OFFS "), sim.received().constData());

    // Beyond the table's last point: its end value, and the status bar says so.
    child<QDoubleSpinBox>("doubleSpinBoxFreq")->setValue(10);
    sim.clearReceived();
    QTest::mouseClick(child<QPushButton>("btnSetFreq"), Qt::LeftButton);
    QVERIFY(settle());
    QCOMPARE(sim.received(), QByteArray("FREQ 10GHz\nFREQ?\nOFFS 2.40\nOFFS?\n"));
    QVERIFY(child<QLabel>("labelOffsetTableNote")->isVisible());

    // Cleared, the field is the operator's again; chosen anew on the open link, it applies at once.
    tools->applyOffsetTable(OffsetTable());
    QVERIFY(!offset->isReadOnly());
    QVERIFY(setOffset->isEnabled());
    QVERIFY(!child<QLabel>("labelOffsetTableNote")->isVisible());
    const OffsetTable flat({{1e9, -3.5}}, OffsetTable::Kind::Columns);
    sim.clearReceived();
    tools->applyOffsetTable(flat);
    QVERIFY(settle());
    QCOMPARE(sim.received(), QByteArray("OFFS -3.50\nOFFS?\n"));
    QCOMPARE(offset->value(), -3.5);
    QVERIFY(timer("readTimer")->isActive());
    saveValue();
    QVERIFY2(lastRecordRow(folder.path()).startsWith("10,-3.5,"),
             qPrintable(lastRecordRow(folder.path())));

    // Losses beyond the offset range (-100 to 100 dB), an absurd one among them: never sent, the
    // instrument keeps the offset it holds, and the status bar and the log name the frequency and
    // the loss. The next poll, sent once nothing was under way, proves nothing went before it.
    auto *note = child<QLabel>("labelOffsetTableNote");
    const auto nothingSentBeforeTheNextPoll = [&] {
        if (!settle() || !sim.waitForReceived(sim.received() + "GET?\n"))
            return false;
        return !sim.received().contains("OFFS ");
    };
    const std::pair<double, QString> beyond[]
        = {{150.0, "150.00"}, {-150.0, "-150.00"}, {1e300, "1e+300"}};
    for (const auto &[loss, asked] : beyond) {
        const QString said
            = "The offset table asks " + asked + " dB at %1, outside -100 to 100 dB: not sent";
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression("^offset table .*never sent: " + QRegularExpression::escape(asked)
                               + " dB at 1 GHz\\.$"));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(said.arg("10 GHz")));
        sim.clearReceived();
        tools->applyOffsetTable(OffsetTable({{1e9, loss}}, OffsetTable::Kind::Columns));
        QVERIFY2(nothingSentBeforeTheNextPoll(), sim.received().constData());
        QCOMPARE(offset->value(), -3.5);
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), said.arg("10 GHz"));

        // A frequency confirmed under it sends no offset either.
        child<QDoubleSpinBox>("doubleSpinBoxFreq")->setValue(2.4);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(said.arg("2.4 GHz")));
        sim.clearReceived();
        QTest::mouseClick(child<QPushButton>("btnSetFreq"), Qt::LeftButton);
        QVERIFY2(nothingSentBeforeTheNextPoll(), sim.received().constData());
        QVERIFY2(sim.received().startsWith("FREQ 2.4GHz\nFREQ?\n"), sim.received().constData());
        QCOMPARE(note->text(), said.arg("2.4 GHz"));
        saveValue();
        QVERIFY2(lastRecordRow(folder.path()).startsWith("2.4,-3.5,"),
                 qPrintable(lastRecordRow(folder.path())));
        child<QDoubleSpinBox>("doubleSpinBoxFreq")->setValue(10);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(said.arg("10 GHz")));
        QTest::mouseClick(child<QPushButton>("btnSetFreq"), Qt::LeftButton);
        QVERIFY(settle());
    }

    // A table within the range again: sent as before, and the note is gone.
    sim.clearReceived();
    tools->applyOffsetTable(OffsetTable({{1e9, 100.0}, {40e9, 100.0}}, OffsetTable::Kind::Columns));
    QVERIFY(settle());
    QCOMPARE(sim.received(), QByteArray("OFFS 100.00\nOFFS?\n"));
    QCOMPARE(offset->value(), 100.0);
    QVERIFY(!note->isVisible());
    QVERIFY(timer("readTimer")->isActive());
    QVERIFY(takeBoxes().isEmpty());
}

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
    const QString labels = QStringLiteral("{serial=\"SIM-000731\"}");
    QByteArray body = scrape(port);
    const double shown = child<QLabel>("labelCurrentPower")->text().toDouble();
    QVERIFY2(
        body.contains(("omx731_power_dbm" + labels + " " + QString::number(shown) + "\n").toUtf8()),
        body.constData());
    QVERIFY(body.contains(("omx731_frequency_hertz" + labels + " 50000000\n").toUtf8()));
    // The port, which a re-plug may change, only on the info series.
    QVERIFY(body.contains(QStringLiteral("port=\"%1\"").arg(sim.devicePath()).toUtf8()));
    QCOMPARE(body.count("port=\""), 1);
    QVERIFY(body.contains(("omx731_reading_valid" + labels + " 1\n").toUtf8()));

    // An offset the instrument confirmed, then a poll lost to a restart to its defaults: the
    // frequency and offset are not served until it has told them again, nor the old ones after.
    child<QDoubleSpinBox>("doubleSpinBoxOffset")->setValue(5.0);
    QTest::mouseClick(child<QPushButton>("btnSetOffset"), Qt::LeftButton);
    QVERIFY(settle());
    const MeterMetrics &served = tools->metrics()->metrics();
    QCOMPARE(served.offsetDb, std::optional<double>(5.0));
    QVERIFY(sim.control(QStringLiteral("restart 700")));
    timer("readTimer")->start();
    QVERIFY(QTest::qWaitFor([&] { return !served.offsetDb; }, 10000));
    timer("readTimer")->stop(); // held unknown while the scrape runs
    QVERIFY(!served.frequencyHz);
    body = scrape(port);
    QVERIFY2(!body.contains("omx731_frequency_hertz"), body.constData());
    QVERIFY2(!body.contains("omx731_offset_db"), body.constData());
    timer("readTimer")->start();
    QVERIFY(QTest::qWaitFor([&] { return served.offsetDb.has_value(); }, 10000));
    QCOMPARE(served.offsetDb, std::optional<double>(0.0));
    QCOMPARE(served.frequencyHz, std::optional<double>(50e6));
    QVERIFY(takeBoxes().isEmpty());

    // Closed, there is no reading: the gauge goes, it does not stay at the last value.
    QTest::mouseClick(child<QPushButton>("btnClose"), Qt::LeftButton);
    body = scrape(port);
    QVERIFY(!body.contains("omx731_power_dbm"));
    QVERIFY(!body.contains("omx731_frequency_hertz"));
    QVERIFY(body.contains(("omx731_reading_valid" + labels + " 0\n").toUtf8()));

    tools->applySettings(OperatorSettings());
    QVERIFY(!tools->metrics()->isServing());
    QVERIFY(scrape(port).isNull());
}
