// Opening and closing the link, the error box, an unplugged instrument, the port list and the
// demo instrument.
#include "tst_mainwindow.h"

#include "controlremotemeter.h"
#include "demoinstrument.h"
#include "metercontrol.h"
#include "portcatalogue.h"
#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// What an open sends, in this order and each query once when the instrument answers. Cases compare
// whole byte streams with it, so a change to the sequence must be made here and in the rows of
// halfAnsweringOpenFails.
const QByteArray openingQueries = "*IDN?\nFREQ?\nAVER:COUN?\nREL?\nOFFS?\nUNIT:POW?\n";
// Checked both ways: each of these is enabled after an open and disabled after a close or an
// error.
const char *const settingGroups[]
    = {"groupBoxFrquency", "groupBoxOffset", "groupBoxAverageCount", "groupBoxRelState",
       "groupBoxSystem",   "groupBoxUnit",   "groupBoxChart",        "groupBoxStatistics"};
// The English label with its markup, compared letter for letter. closedLookMismatch() relies on it
// and therefore suits only a window in English.
const QString closedState = QStringLiteral("<font color = red>Closed</font>");
// Starts with a line break because it follows "Failed to open <port>" in the same box.
const QString notAnInstrument
    = QStringLiteral("\nThe device on this port did not answer as the power meter does.");

// Everything after the opening queries must be polls.
bool onlyPolls(const QByteArray &bytes)
{
    // Works on a copy, as replace() edits in place. "GET?\nGET?\n" shrinks to nothing and passes,
    // "GET?\nOFFS?\n" leaves "OFFS?\n" and fails. No bytes at all pass as well, so callers check
    // separately that polling has begun.
    return QByteArray(bytes).replace("GET?\n", "").isEmpty();
}

} // namespace

// The look after a close or an error: red "Closed", the setting groups off, the connection
// group ready for "Open". Empty when the window shows it, else what differs.
QString TestMainWindow::closedLookMismatch() const
{
    // The checks stop at the first difference and return it as text, so a failing test can print
    // what is wrong instead of a bare false.
    if (child<QLabel>("labelState")->text() != closedState)
        return QStringLiteral("state label reads %1").arg(child<QLabel>("labelState")->text());
    for (const char *group : settingGroups) {
        if (child<QGroupBox>(group)->isEnabled())
            return QStringLiteral("%1 is enabled").arg(QLatin1String(group));
    }
    if (!child<QComboBox>("comboBoxCom")->isEnabled()
        || !child<QPushButton>("btnOpen")->isEnabled())
        return QStringLiteral("the port cannot be opened again");
    if (child<QPushButton>("btnClose")->isEnabled())
        return QStringLiteral("Close is still enabled");
    return QString();
}

void TestMainWindow::openWithButtonAsksSixQueriesThenPolls()
{
    // The opening queries are compared before the event loop has run for long, then the widgets,
    // and only then does the test wait for the first poll and its reading.
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));

    // The first poll follows 500 ms after the queries, never among them.
    QCOMPARE(sim.received(), openingQueries);
    QCOMPARE(child<QLabel>("labelIdn")->text(),
             QStringLiteral("OMX731 RF Power Meter,SIM-000731,FW 1.0 (simulated)"));
    QCOMPARE(child<QLabel>("labelPort")->text(), sim.devicePath() + QStringLiteral("/115200"));
    QCOMPARE(child<QLabel>("labelState")->text(), QStringLiteral("<font color = blue>Open</font>"));

    for (const char *group : settingGroups)
        QVERIFY2(child<QGroupBox>(group)->isEnabled(), group);
    QVERIFY(!child<QComboBox>("comboBoxCom")->isEnabled());
    QVERIFY(!child<QPushButton>("btnOpen")->isEnabled());
    QVERIFY(child<QPushButton>("btnClose")->isEnabled());
    for (const char *action : {"actionStart", "actionStop", "actionIP_Config"})
        QVERIFY2(child<QAction>(action)->isEnabled(), action);

    // The instrument's settings, as it reported them.
    QCOMPARE(child<QComboBox>("comboBoxUnit")->currentText(), QStringLiteral("MHz"));
    QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxFreq")->value(), 50.0);
    QCOMPARE(child<QSpinBox>("spinBoxAverageCount")->value(), 16);
    QVERIFY(child<QRadioButton>("radioButtonRelativeOFF")->isChecked());
    QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxOffset")->value(), 0.0);
    QVERIFY(child<QRadioButton>("radioButtondBm")->isChecked());

    QVERIFY(timer("saveTimer")->isActive());
    // One minute in milliseconds, from the interval of 1 that a window without a settings file
    // starts with.
    QCOMPARE(timer("saveTimer")->interval(), 60000);
    // Polling starts after a pause, so this retries until the bytes are there. startsWith() is
    // used because more polls may have gone out by the time of the check.
    QTRY_VERIFY2(sim.received().startsWith(openingQueries + "GET?\n"), "polling starts");
    QTRY_VERIFY(!child<QLabel>("labelCurrentPower")->text().isEmpty());
    bool isNumber = false;
    child<QLabel>("labelCurrentPower")->text().toDouble(&isNumber);
    QVERIFY2(isNumber, qPrintable(child<QLabel>("labelCurrentPower")->text()));
    // Cuts off the opening queries and looks at the rest: no setting may be asked for again once
    // polling runs.
    QVERIFY(onlyPolls(sim.received().mid(openingQueries.size())));
}

void TestMainWindow::failedOpenShowsNoteAndClosedLook_data()
{
    // An empty config means no stored language for the test function: it then expects an English
    // title and checks the closed look.
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("port"); // as typed; empty for a simulated instrument in use
    QTest::addColumn<bool>("demo");
    QTest::addColumn<QString>("reason"); // the box's text after "Failed to open <port>"

    const QString missing = QStringLiteral("/dev/omx731-no-such-device");
    QTest::newRow("missing device") << QByteArray() << missing << false
                                    << "\nNo such device: check the cable and the port's name.";
    // The box names the path without the spaces typed around it.
    QTest::newRow("typed with spaces") << QByteArray() << "  " + missing + " " << false
                                       << "\nNo such device: check the cable and the port's name.";
    QTest::newRow("missing device, in Chinese") << QByteArray("language:cn\n") << missing << false
                                                << "\n没有此设备：请检查连接线和端口名称。";
    // The empty port is filled in by the test function, as the device path is known only once the
    // second instrument runs.
    QTest::newRow("in use by another program")
        << QByteArray() << QString() << false << "\nThe port is busy: another program is using it.";
    // The reason names the program that is missing.
    QTest::newRow("demo program missing")
        << QByteArray() << PortCatalogue::demoEntry() << true << "/no-such-dir/omx731-sim";
}

void TestMainWindow::failedOpenShowsNoteAndClosedLook()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, port);
    QFETCH(bool, demo);
    QFETCH(QString, reason);
    QVERIFY(createWindow(config));
    // The title of the box is translated as well, so the expected one follows the row's language.
    const QString note = config.isEmpty() ? QStringLiteral("Note") : QStringLiteral("提示");

    // An instrument that was open before: its identity must not stay beside the failed port.
    SimulatedInstrument before;
    // This open must succeed first: only then does labelIdn hold an identity that the failed open
    // has to clear.
    QVERIFY(openWithButton(before));
    QVERIFY(!child<QLabel>("labelIdn")->text().isEmpty());
    // Emits the link's own error signal in place of a real failure. The box is answered before the
    // emit returns, so the next line can take it without waiting.
    emit link()->errors(QStringLiteral("Failed to send cmd."));
    QCOMPARE(takeBoxes(), QStringList(note + ": Failed to send cmd."));

    auto *combo = child<QComboBox>("comboBoxCom");
    SimulatedInstrument inUse;
    QSerialPort holder;
    if (demo) {
        // For this row the reason is also the path given to the demo: the box has to name the very
        // program that could not be started.
        window->findChild<DemoInstrument *>()->setProgramPath(reason);
        combo->setCurrentIndex(combo->findText(port));
        // findText() gives -1 for an unknown entry, which would leave nothing chosen. The check
        // catches that before "Open" is pressed.
        QCOMPARE(combo->currentText(), port);
    } else {
        // The port is made busy for real: a second instrument supplies the device and a
        // QSerialPort in this process holds it. QSerialPort opens with exclusive access, so the
        // window's own attempt is turned away.
        if (port.isEmpty()) {
            QVERIFY(inUse.start());
            port = inUse.devicePath();
            holder.setPortName(port);
            QVERIFY(holder.open(QIODevice::ReadWrite));
        }
        combo->lineEdit()->clear();
        QTest::keyClicks(combo->lineEdit(), port);
    }
    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);

    // The window must drop the spaces typed around the path, both in the box and in the port
    // label, so the expected texts use the trimmed name.
    const QString tried = port.trimmed();
    const QStringList seen = takeBoxes();
    QCOMPARE(seen.size(), 1);
    // For the demo only the start of the box and the missing program's name are fixed; the wording
    // between them is left open.
    if (demo)
        QVERIFY2(seen.first().startsWith(QStringLiteral("Note: ")) && seen.first().contains(reason),
                 qPrintable(seen.first()));
    else
        QCOMPARE(seen.first(), QStringLiteral("%1: Failed to open %2%3").arg(note, tried, reason));
    // After a failed open the label keeps the port that was tried, unlike after a close, where it
    // is emptied.
    QCOMPARE(child<QLabel>("labelPort")->text(), tried + QStringLiteral("/115200"));
    QCOMPARE(child<QLabel>("labelIdn")->text(), QString());
    // The Chinese row skips this, since closedLookMismatch() knows only the English label.
    if (config.isEmpty())
        QVERIFY2(closedLookMismatch().isEmpty(), qPrintable(closedLookMismatch()));
    QVERIFY(!child<QAction>("actionStart")->isEnabled());
    QVERIFY(!timer("readTimer")->isActive());
    // The demo must not be left running either, neither after its own failed start nor in the rows
    // that never chose it.
    QVERIFY(!window->findChild<DemoInstrument *>()->isRunning());
}

void TestMainWindow::closeWithButtonStopsEverythingAndReopenRestartsTrend()
{
    QVERIFY(createWindow());
    // With the clock stopped only tick() adds points, which makes the exact counts below possible.
    timer("clockTimer")->stop();
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(plotReadings(2));

    QTest::mouseClick(child<QPushButton>("btnClose"), Qt::LeftButton);
    QVERIFY(!timer("readTimer")->isActive());
    // The "Close" button ends the record too, whereas the close action and the error box leave
    // saveTimer running.
    QVERIFY(!timer("saveTimer")->isActive());
    QVERIFY2(closedLookMismatch().isEmpty(), qPrintable(closedLookMismatch()));
    // No identity or port of the instrument just closed stays in the status bar.
    QCOMPARE(child<QLabel>("labelIdn")->text(), QString());
    QCOMPARE(child<QLabel>("labelPort")->text(), QString());
    tick();
    // Still the two points from before the close: the old curve stays on show until the next open
    // clears it.
    QCOMPARE(trendPoints().size(), 2); // the trend is no longer fed

    // The port closes a second later; nothing is sent meanwhile or after.
    sim.clearReceived();
    // The link counts as open for about a second after the button, so this has to be waited for.
    QTRY_VERIFY2(!link()->isOpen(), "the link closes its port");
    // Longer than the 500 ms before a poll, so one still scheduled when the port closed would have
    // reached the instrument by now.
    QTest::qWait(600);
    QCOMPARE(sim.received(), QByteArray());

    QVERIFY(openWithButton(sim));
    // Checked before any tick has run, so it is the open that empties the trend and not the first
    // new point.
    QVERIFY2(trendPoints().isEmpty(), "a reopen clears the trend");
    QVERIFY(waitForReading());
    tick();
    QCOMPARE(trendPoints().size(), 1);
    // The time axis starts over along with the points: the first reading after the reopen stands
    // at zero and does not carry on from the old curve.
    QCOMPARE(trendPoints().first().x(), 0.0);
}

void TestMainWindow::closeWithActionEndsTheLinkWithoutABox()
{
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    // Lets a poll under way finish first. Otherwise its bytes could arrive after the record of the
    // instrument has been cleared and be taken for traffic after the close.
    QVERIFY(settle());

    sim.clearReceived();
    child<QAction>("actionClose")->trigger();
    QCOMPARE(child<QLabel>("labelState")->text(), closedState);
    QCOMPARE(child<QLabel>("labelIdn")->text(), QString());
    QCOMPARE(child<QLabel>("labelPort")->text(), QString());
    QVERIFY(!child<QGroupBox>("groupBoxOffset")->isEnabled());
    // The action touches neither the connection buttons nor the record; the poll ends with the
    // link.
    QVERIFY(!child<QPushButton>("btnOpen")->isEnabled());
    QVERIFY(child<QPushButton>("btnClose")->isEnabled());
    QVERIFY(timer("saveTimer")->isActive());
    QVERIFY(!timer("readTimer")->isActive());
    // The control is closed at once, although the link below it may hold the port a little longer.
    QVERIFY(!meter()->isOpen() && !meter()->isOpening());

    // Two poll intervals on, the port has let go too, and no poll has run into a box.
    QTest::qWait(2 * MeterControl::pollIntervalMs);
    // Retried because the port is let go with a delay. The poll is checked again after it, so that
    // nothing restarts it in the meantime.
    QTRY_VERIFY2(!link()->isOpen(), "the link closes its port");
    QVERIFY(takeBoxes().isEmpty());
    QVERIFY(!timer("readTimer")->isActive());

    // "Close" gives the connection row back; the first bytes the instrument gets after the
    // action are the next open's.
    QTest::mouseClick(child<QPushButton>("btnClose"), Qt::LeftButton);
    // The action left "Open" disabled, so the press of "Close" just before is needed for this open
    // to work.
    QVERIFY(openWithButton(sim));
    // Nothing has been cleared since the action, so equality also proves that no byte went out
    // between the action and this open.
    QCOMPARE(sim.received(), openingQueries);
}

void TestMainWindow::errorBoxClosesThePortForEveryFace()
{
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    // Remote clients reach the meter through this object. Their view of the port must agree with
    // the window's, here and after the error.
    auto *remote = window->findChild<ControlRemoteMeter *>();
    QVERIFY(remote && remote->isOpen());

    emit link()->errors(QStringLiteral("Failed to send cmd."));
    QCOMPARE(takeBoxes(), QStringList("Note: Failed to send cmd."));
    QVERIFY(!timer("readTimer")->isActive());
    QVERIFY2(closedLookMismatch().isEmpty(), qPrintable(closedLookMismatch()));
    // The closed look is a closed port, for remote clients as for the window; the record goes
    // on.
    QVERIFY(!link()->isOpen());
    // Link, control and remote side are asked one by one, as each could go on believing that the
    // port is open.
    QVERIFY(!meter()->isOpen());
    QVERIFY(!remote->isOpen());
    // Unlike the "Close" button, an error leaves the record running, so that the gap shows up in
    // it.
    QVERIFY(timer("saveTimer")->isActive());

    // Past the next poll's time, "Open" takes up the same instrument again, and the first bytes
    // it got since the box are the open's.
    sim.clearReceived();
    QTest::qWait(2 * MeterControl::pollIntervalMs);
    // The record was cleared before the wait, so a poll left over from before the box would stand
    // in front of the opening queries and fail the comparison below.
    QVERIFY(openWithButton(sim));
    QCOMPARE(sim.received(), openingQueries);
    QVERIFY(remote->isOpen());
    QTRY_VERIFY(sim.received().startsWith(openingQueries + "GET?\n"));
}

void TestMainWindow::unpluggedInstrumentEndsInOneErrorBox()
{
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());

    // Takes the device away while polling runs, as pulling the cable would.
    sim.control(QStringLiteral("vanish"));
    // Looks at the list itself, since takeBoxes() would empty it on each retry.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, 5000);
    // Time for a second box to appear: the loss can be noticed by the port and by the next poll
    // alike, yet the operator must be told once.
    QTest::qWait(1500);
    const QStringList seen = takeBoxes();
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen.first().startsWith(QStringLiteral("Note: "))
                 && seen.first().contains(link()->portName()),
             qPrintable(seen.first()));
    QVERIFY(!link()->isOpen());
    QVERIFY(!timer("readTimer")->isActive());
    QVERIFY2(closedLookMismatch().isEmpty(), qPrintable(closedLookMismatch()));
}

void TestMainWindow::portWithoutInstrumentDoesNotOpen_data()
{
    // Both columns hold instructions for the simulated instrument, carried out in the order given.
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<QStringList>("cure"); // what makes the instrument answer again

    // The stray lines are ended before the instrument speaks again, so none of them can slip
    // between its answers to the next open.
    const QStringList cure{"trickle off", "mute off"};
    QTest::newRow("silent") << QStringList{"mute on"} << QStringList{"mute off"};
    // Lines that are no answer, again and again while the open asks.
    QTest::newRow("empty lines") << QStringList{"mute on", "trickle 50 200 \\n"} << cure;
    QTest::newRow("only NULs") << QStringList{"mute on", "trickle 50 200 \\0\\0\\0\\0\\n"} << cure;
}

void TestMainWindow::portWithoutInstrumentDoesNotOpen()
{
    QFETCH(QStringList, fault);
    QFETCH(QStringList, cure);
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    // Started by hand because the faults must be in force before the open. openWithButton() then
    // finds it running and does not start it again.
    QVERIFY(sim.start());
    for (const QString &instruction : fault)
        QVERIFY(sim.control(instruction));

    QVERIFY2(!openWithButton(sim), "a port where no instrument answers opened");
    QCOMPARE(takeBoxes(),
             QStringList("Note: Failed to open " + sim.devicePath() + notAnInstrument));
    // The port itself did open, only no instrument answered, so the failed open has to close it
    // again.
    QVERIFY2(!link()->isOpen(), "the port stays open");
    QVERIFY2(closedLookMismatch().isEmpty(), qPrintable(closedLookMismatch()));
    QVERIFY(!child<QAction>("actionStart")->isEnabled());
    QVERIFY(!timer("readTimer")->isActive());
    QVERIFY(!timer("saveTimer")->isActive());
    // The identity was asked again and again while an instrument may still be booting.
    const QByteArray tried = sim.received();
    // At least two identity queries and nothing else: three in a row pass, one alone fails the
    // first half, and a "FREQ?\n" among them would be left over in the second.
    QVERIFY2(tried.startsWith("*IDN?\n*IDN?\n")
                 && QByteArray(tried).replace("*IDN?\n", "").isEmpty(),
             tried.constData());

    // Once the instrument answers, the same port opens as usual, and nothing went out between
    // the two opens.
    for (const QString &instruction : cure)
        QVERIFY(sim.control(instruction));
    QVERIFY(openWithButton(sim));
    // The record was not cleared between the opens, so this comparison also shows that the failed
    // open sent nothing more once it had ended.
    QCOMPARE(sim.received(), tried + openingQueries);
    QVERIFY(takeBoxes().isEmpty());
}

void TestMainWindow::deviceVanishingDuringOpenEndsInOneBox()
{
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    // The instrument is unplugged right after it told its identity.
    const QMetaObject::Connection unplug = connect(
        link(), &SerialLogic::updateIDN, this, [&sim] { sim.control(QStringLiteral("vanish")); });

    // The result is kept so that the connection can be cut before a check returns from the test.
    // The connection's context is the fixture, which outlives the local instrument the lambda
    // refers to.
    const bool opened = openWithButton(sim);
    disconnect(unplug);
    QVERIFY2(!opened, "Close is enabled for a device that is gone");
    // Both the failed open and the lost port could raise a box. The pause lets a second one show
    // up before they are counted.
    QTest::qWait(1500);
    const QStringList seen = takeBoxes();
    QVERIFY2(seen.size() == 1, qPrintable(seen.join("; ")));
    QVERIFY2(seen.first().startsWith(QStringLiteral("Note: ")), qPrintable(seen.first()));
    QVERIFY(!link()->isOpen());
    QVERIFY(!timer("readTimer")->isActive());
    QVERIFY(!timer("saveTimer")->isActive());
    QVERIFY2(closedLookMismatch().isEmpty(), qPrintable(closedLookMismatch()));
}

void TestMainWindow::readoutShowsNoReadingOnceLinkIsGone_data()
{
    // Names a button, an action or the error signal; any other text goes to the simulated
    // instrument as an instruction.
    QTest::addColumn<QString>("how");
    // Only the beginning of the box, because what follows for an unplugged device names a port
    // that differs from run to run.
    QTest::addColumn<QString>("box"); // empty: none expected

    QTest::newRow("close button") << "btnClose" << QString();
    QTest::newRow("close action") << "actionClose" << QString();
    QTest::newRow("error box") << "errors"
                               << "Note: Failed to send cmd.";
    QTest::newRow("unplug") << "vanish"
                            << "Note: The serial port";
}

void TestMainWindow::readoutShowsNoReadingOnceLinkIsGone()
{
    QFETCH(QString, how);
    QFETCH(QString, box);
    QVERIFY(createWindow());
    // No clock tick may plot on its own, as the count at the end must depend on the single tick
    // made by hand.
    timer("clockTimer")->stop();
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    bool isNumber = false;
    // Makes sure a number is on show first; otherwise the placeholders checked below could have
    // been there all along.
    child<QLabel>("labelCurrentPower")->text().toDouble(&isNumber);
    QVERIFY2(isNumber, "no reading shown to begin with");

    if (how == QLatin1String("btnClose"))
        QTest::mouseClick(child<QPushButton>("btnClose"), Qt::LeftButton);
    else if (how == QLatin1String("actionClose"))
        child<QAction>("actionClose")->trigger();
    else if (how == QLatin1String("errors"))
        emit link()->errors(QStringLiteral("Failed to send cmd."));
    else
        QVERIFY(sim.control(how));
    // Rows without a box need no check here: cleanup() fails the test if one appeared after all.
    if (!box.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, 5000);
        const QStringList seen = takeBoxes();
        QVERIFY2(seen.first().startsWith(box), qPrintable(seen.first()));
    }

    // Both readouts say that there is no reading instead of keeping the last value, which could be
    // taken for a live one.
    QCOMPARE(child<QLabel>("labelCurrentPower")->text(), QStringLiteral("--"));
    QCOMPARE(child<QLabel>("labelShowText")->text(), QStringLiteral("No reading"));
    // Counted after the link has gone, so that only the tick below could change it.
    const int plotted = trendPoints().size();
    tick();
    QCOMPARE(trendPoints().size(), plotted);
}

void TestMainWindow::portListRefreshKeepsChoice_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("typed"); // empty: choose the entry chosen instead
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("expected");

    const QStringList ab{"ttyUSB0", "ttyUSB1"};
    // "ttyUSB1" moves from the second place to the third, so the choice has to be kept by its text
    // and not by its position.
    QTest::newRow("choice still present")
        << ab << QString() << "ttyUSB1" << QStringList{"ttyACM0", "ttyUSB0", "ttyUSB1"}
        << "ttyUSB1";
    // When the chosen port is gone the first entry of the new list takes its place, here
    // "ttyUSB0".
    QTest::newRow("choice vanished")
        << ab << QString() << "ttyUSB1" << QStringList{"ttyUSB0", "ttyACM0"} << "ttyUSB0";
    // A path typed by hand is kept although it is in neither list, since the operator may know a
    // device the list does not show.
    QTest::newRow("typed path") << ab << "/dev/pts/99" << QString()
                                << QStringList{"ttyACM0", "ttyUSB0"} << "/dev/pts/99";
    // The typed name turns up in the second place of the new list. It must stay chosen and not
    // give way to the first entry.
    QTest::newRow("typed name of a new port")
        << ab << "ttyACM0" << QString() << QStringList{"ttyUSB0", "ttyACM0"} << "ttyACM0";
    QTest::newRow("first port plugged in")
        << QStringList() << QString() << QString() << QStringList{"ttyUSB0"} << "ttyUSB0";
}

void TestMainWindow::portListRefreshKeepsChoice()
{
    QFETCH(QStringList, before);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(QStringList, after);
    QFETCH(QString, expected);
    QVERIFY(createWindow());
    // Keeps clock ticks out of the test, so that the two refreshes below run undisturbed.
    timer("clockTimer")->stop();
    auto *combo = child<QComboBox>("comboBoxCom");

    // The slot is called by name, and the type in Q_ARG has to match its parameter exactly or the
    // call does not take place.
    QMetaObject::invokeMethod(window.get(), "refreshPortList", Q_ARG(QStringList, before));
    if (!typed.isEmpty()) {
        combo->lineEdit()->clear();
        QTest::keyClicks(combo->lineEdit(), typed);
    } else if (!chosen.isEmpty()) {
        combo->setCurrentIndex(combo->findText(chosen));
    }
    QMetaObject::invokeMethod(window.get(), "refreshPortList", Q_ARG(QStringList, after));

    // The list is compared in order, so a refresh must show the ports as given, without a leftover
    // of the old list or of a typed text.
    QStringList listed;
    for (int i = 0; i < combo->count(); ++i)
        listed << combo->itemText(i);
    QCOMPARE(listed, after);
    QCOMPARE(combo->currentText(), expected);
}

void TestMainWindow::demoEntryRunsSimulatedInstrument()
{
    QVERIFY(createWindow());
    auto *demo = window->findChild<DemoInstrument *>();
    // Has to come before "Open", which starts the program found at this path.
    demo->setProgramPath(SimulatedInstrument::programPath());
    auto *combo = child<QComboBox>("comboBoxCom");
    combo->setCurrentIndex(combo->findText(PortCatalogue::demoEntry()));
    QCOMPARE(combo->currentText(), PortCatalogue::demoEntry());

    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
    // Tested straight after the click without waiting: the program is started by the press itself.
    // The settings are compared only after settle().
    QVERIFY(demo->isRunning());
    QVERIFY(child<QPushButton>("btnClose")->isEnabled());
    QVERIFY(settle());
    QVERIFY(child<QLabel>("labelIdn")->text().startsWith(QStringLiteral("OMX731")));
    QCOMPARE(child<QSpinBox>("spinBoxAverageCount")->value(), 16);
    QTRY_VERIFY(!child<QLabel>("labelShowText")->text().isEmpty());

    // Settings reach the demo like a meter.
    child<QSpinBox>("spinBoxAverageCount")->setValue(64);
    // 64 differs from the 16 a fresh demo reports, which also matters at the end of the test.
    QTest::mouseClick(child<QPushButton>("btnSetAverageCount"), Qt::LeftButton);
    QVERIFY(settle());
    QCOMPARE(child<QSpinBox>("spinBoxAverageCount")->value(), 64);
    child<QRadioButton>("radioButtonW")->click();
    QVERIFY(child<QRadioButton>("radioButtonW")->isChecked());
    // The unit of the readout changes with the next reading and not with the click, hence the
    // retry.
    QTRY_VERIFY2(child<QLabel>("labelShowText")->text().endsWith(QStringLiteral("W")),
                 qPrintable(child<QLabel>("labelShowText")->text()));

    // The demo outlives the link's delayed close, so the port sees no hang-up (no box).
    QTest::mouseClick(child<QPushButton>("btnClose"), Qt::LeftButton);
    // The link lets go of its port about a second after the button, so at 800 ms the demo must
    // still be alive. If it went first, the port would see a hang-up and raise an error box.
    QTest::qWait(800);
    QVERIFY2(demo->isRunning(), "the demo waits for the delayed close");
    QTRY_VERIFY_WITH_TIMEOUT(!demo->isRunning(), 3000);
    QVERIFY(!link()->isOpen());

    // Opening it again starts a fresh one.
    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
    QVERIFY(demo->isRunning());
    QVERIFY(child<QPushButton>("btnClose")->isEnabled());
    QVERIFY(settle());
    // Back to 16 although 64 was set before: the second open talks to a new process and not to the
    // old one.
    QCOMPARE(child<QSpinBox>("spinBoxAverageCount")->value(), 16);
}

// A language switch renames the demo entry; the refresh that follows must not take it for a
// vanished port and quietly make "Open" use the first serial port instead.
void TestMainWindow::demoChoiceSurvivesLanguageSwitch()
{
    QVERIFY(createWindow());
    timer("clockTimer")->stop();
    auto *demo = window->findChild<DemoInstrument *>();
    demo->setProgramPath(SimulatedInstrument::programPath());
    // demoEntry() gives the name in the language in force, so this list is right only until the
    // first switch.
    const QStringList ports = {QStringLiteral("ttyS0"), PortCatalogue::demoEntry()};
    QMetaObject::invokeMethod(window.get(), "refreshPortList", Q_ARG(QStringList, ports));
    auto *combo = child<QComboBox>("comboBoxCom");
    // The demo entry is the second of the two. A choice that got lost would fall back to "ttyS0"
    // in front of it and be noticed.
    combo->setCurrentIndex(1);

    for (const char *language : {"actionCN", "actionEN"}) {
        child<QAction>(language)->trigger();
        // The entry must carry its new name before the refresh, so that the refresh finds the
        // chosen text in the list it is given.
        QCOMPARE(combo->currentText(), PortCatalogue::demoEntry());
        // Built anew in each round because the name has just changed with the language; the list
        // from before the loop would still hold the old one.
        const QStringList renamed = {QStringLiteral("ttyS0"), PortCatalogue::demoEntry()};
        QMetaObject::invokeMethod(window.get(), "refreshPortList", Q_ARG(QStringList, renamed));
        QVERIFY2(combo->currentText() == PortCatalogue::demoEntry(),
                 qPrintable(QStringLiteral("after %1 the box reads %2")
                                .arg(QLatin1String(language), combo->currentText())));
    }
    QVERIFY(child<QAction>("actionCN")->isChecked() == false);

    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
    // The text in the box is not proof enough: pressing "Open" shows that the window still takes
    // the choice for the demo.
    QVERIFY2(demo->isRunning(), "Open after the switches starts the demo instrument");
    QVERIFY(link()->isOpen());
}

// An instrument that ended on its own, not through stop(), opens again at the first try.
void TestMainWindow::demoOpensAgainAfterItDied()
{
    QVERIFY(createWindow());
    auto *demo = window->findChild<DemoInstrument *>();
    demo->setProgramPath(SimulatedInstrument::programPath());
    auto *combo = child<QComboBox>("comboBoxCom");
    combo->setCurrentIndex(combo->findText(PortCatalogue::demoEntry()));
    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
    QVERIFY(child<QPushButton>("btnClose")->isEnabled());
    QVERIFY(waitForReading());
    // Read while the port is open, to check later that the box speaks of the demo entry and not of
    // the pseudo-terminal behind it, which the operator never chose.
    const QString device = link()->portName();

    const qint64 pid = demo->findChild<QProcess *>()->processId();
    // A process that is not running has the id 0, and kill() with 0 signals the whole process
    // group, this test included.
    QVERIFY(pid > 0);
    // SIGKILL cannot be caught, so the program gets no chance to end in an orderly way and the
    // demo object learns of it only from the outside.
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, 5000);
    const QString seen = takeBoxes().first();
    QVERIFY2(seen.contains(PortCatalogue::demoEntry()) && !seen.contains(device), qPrintable(seen));
    // The box can come before the demo object has noticed the end of its process. Pressing "Open"
    // earlier would test something else.
    QTRY_VERIFY(!demo->isRunning());

    // Pressed once, with the choice in the box left as it was: neither a second try nor a new
    // choice may be needed.
    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
    QVERIFY(settle());
    const QStringList again = takeBoxes();
    QVERIFY2(again.isEmpty(), qPrintable(again.join("; ")));
    QVERIFY(demo->isRunning());
    QVERIFY(child<QPushButton>("btnClose")->isEnabled());
    QVERIFY(child<QLabel>("labelIdn")->text().startsWith(QStringLiteral("OMX731")));
}

void TestMainWindow::halfAnsweringOpenFails_data()
{
    QTest::addColumn<QStringList>("instructions");
    // Compared with the logged command, so it includes the line end. Rows that work with prepared
    // replies leave it empty.
    QTest::addColumn<QString>("muteBefore"); // the instrument falls silent before this query
    // The complete traffic of the failed open: it must stop at the first question without a usable
    // answer.
    QTest::addColumn<QByteArray>("sent");

    // Prepared replies are used up in order. This one answers "*IDN?", so that the faulty one
    // after it falls to "FREQ?".
    const QString identity = QStringLiteral("reply RETURN:IDN OMX731\\n");
    QTest::newRow("silent from the frequency on") << QStringList{} << "FREQ?\n"
                                                  << QByteArray("*IDN?\nFREQ?\n");
    QTest::newRow("silent from the offset on")
        << QStringList{} << "OFFS?\n"
        << QByteArray("*IDN?\nFREQ?\nAVER:COUN?\nREL?\nOFFS?\n");
    // An error or a text that is no number counts like silence: the open gives up at the frequency
    // and asks nothing further.
    QTest::newRow("frequency answered by an error") << QStringList{identity, "reply RETURN:ERR\\n"}
                                                    << QString() << QByteArray("*IDN?\nFREQ?\n");
    QTest::newRow("frequency that is no number")
        << QStringList{identity, "reply RETURN:FREQ ERR\\n"} << QString()
        << QByteArray("*IDN?\nFREQ?\n");
}

void TestMainWindow::halfAnsweringOpenFails()
{
    QFETCH(QStringList, instructions);
    QFETCH(QString, muteBefore);
    QFETCH(QByteArray, sent);
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    for (const QString &instruction : instructions)
        QVERIFY(sim.control(instruction));
    // The link announces a command through this signal early enough to silence the instrument
    // before its answer. The capture is by reference, so the connection must be cut before the
    // locals go.
    const QMetaObject::Connection mute
        = connect(link(), &SerialLogic::displayLog, this, [&](const QString &command) {
              // An empty muteBefore matches no command, so the instrument keeps talking in those
              // rows.
              if (command == muteBefore)
                  sim.control(QStringLiteral("mute on"));
          });

    const bool opened = openWithButton(sim);
    disconnect(mute);

    // As for a port where nothing answers: the construction values are no instrument's.
    QVERIFY2(!opened, "an open that got no answer to its questions succeeded");
    QCOMPARE(takeBoxes(),
             QStringList("Note: Failed to open " + sim.devicePath() + notAnInstrument));
    QVERIFY(!link()->isOpen());
    QVERIFY2(closedLookMismatch().isEmpty(), qPrintable(closedLookMismatch()));
    QVERIFY(!timer("readTimer")->isActive());
    QVERIFY(!timer("saveTimer")->isActive());
    // Longer than the 500 ms to a first poll, which would show up as an extra "GET?" in the
    // comparison below.
    QTest::qWait(700);
    // Unlike the identity, the later questions are asked once and not repeated.
    QCOMPARE(sim.received(), sent);

    QVERIFY(sim.control(QStringLiteral("mute off")));
    sim.clearReceived();
    QVERIFY(openWithButton(sim));
    // The next open starts again from the identity and does not carry on where the failed one
    // stopped.
    QCOMPARE(sim.received(), openingQueries);
}

void TestMainWindow::silentInstrumentEndsInOneNote_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("reported");

    QTest::newRow("silent") << "mute on" << true;
    // One reply later than the wait is a slow moment, not a silent instrument.
    QTest::newRow("one reply late") << "late 1500" << false;
}

// The instrument falls silent for good or delays one reply by 1500 ms. With a read wait of 1000 ms
// the late reply costs one poll, and the next one has to be served. Only two unanswered polls in a
// row end the link.
void TestMainWindow::silentInstrumentEndsInOneNote()
{
    QFETCH(QString, fault);
    QFETCH(bool, reported);
    // The record goes to a folder of its own, so the last line read below can only come from this
    // test.
    QTemporaryDir folder;
    QVERIFY(createWindow(QStringLiteral("language:en\nIP:\nPath:%1\nInterval:1\nPeriod:10\n")
                             .arg(folder.path())
                             .toUtf8()));
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());

    QVERIFY(sim.control(fault));
    sim.clearReceived();
    if (!reported) {
        // Longer than two polls of one read wait each and the pause between them.
        QTest::qWait(2 * testReadTimeoutMs + 1500);
        QVERIFY(takeBoxes().isEmpty());
        // Between two polls, not during one.
        QTRY_VERIFY(timer("readTimer")->isActive());
        QVERIFY(waitForReading());
        QCOMPARE(child<QLabel>("labelState")->text(),
                 QStringLiteral("<font color = blue>Open</font>"));
        // The rest of the test is about a link that has been given up, which does not happen in
        // this row.
        return;
    }

    // At most 4 * 1000 + 2000 = 6000 ms: two read waits and the pause between the polls fit in
    // with time to spare.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, 4 * testReadTimeoutMs + 2000);
    QCOMPARE(takeBoxes(), QStringList("Note: The instrument does not answer."));
    // Exactly two polls: the first missing answer is forgiven, the second one ends the link.
    QCOMPARE(sim.received(), QByteArray("GET?\nGET?\n"));
    QVERIFY2(closedLookMismatch().isEmpty(), qPrintable(closedLookMismatch()));
    QVERIFY(!link()->isOpen());
    QVERIFY(!timer("readTimer")->isActive());
    sim.clearReceived();
    QTest::qWait(1500);
    QCOMPARE(sim.received(), QByteArray());
    QVERIFY(takeBoxes().isEmpty());

    // The record goes on, showing the gap; nothing confirmed the settings since the silence.
    QVERIFY(timer("saveTimer")->isActive());
    // Writes a row now instead of waiting a minute for saveTimer. The direct call returns once the
    // slot is done, so the row can be read at once.
    QMetaObject::invokeMethod(window.get(), "saveValue", Qt::DirectConnection);
    // section() drops the first field and keeps the rest, so three commas stand for four empty
    // fields: "t,,,," becomes ",,,". With no row at all the text would be empty and the comparison
    // would fail.
    QCOMPARE(lastRecordLine(folder.path()).section(QLatin1Char(','), 1), QStringLiteral(",,,"));

    // A later open starts over.
    QVERIFY(sim.control(QStringLiteral("mute off")));
    sim.clearReceived();
    QVERIFY(openWithButton(sim));
    QCOMPARE(sim.received(), openingQueries);
    // A reading must arrive again, which shows that the misses counted before the silence was
    // reported do not burden the new link.
    QVERIFY(waitForReading());
}
