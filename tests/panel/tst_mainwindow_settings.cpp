// The measurement settings panel: the bytes each handler sends, the unit conversions of the
// frequency field, the reply slots, and the poll around every setting exchange.
#include "tst_mainwindow.h"

#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QComboBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QScopeGuard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QtTest>

// Drives the measurement settings through real widgets and compares the exact bytes that reach a
// simulated instrument, what the fields then show and whether polling goes on. Each `_data`
// function supplies rows to the test of the same name, which builds its own window, so no row
// depends on another. The usual order is createWindow(), openWithButton(), prepare the field,
// clearReceived(), act, then settle() before comparing. Clearing last matters, because the opening
// questions and the preparation would otherwise be counted as part of the exchange. Where polling
// keeps running, settingsSentBefore() replaces settle() and strips the polls.
void TestMainWindow::unitChangeKeepsPhysicalFrequency_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("to");
    QTest::addColumn<double>("converted");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");

    // The last two columns are the limits of the target unit. They describe one physical range, 1
    // KHz to 40 GHz, so KHz gets 1 to 40000000 and GHz gets 0.000001 to 40.
    QTest::newRow("MHz to KHz") << "MHz" << 0.001 << "KHz" << 1.0 << 0 << 1.0 << 40000000.0;
    QTest::newRow("KHz to GHz") << "KHz" << 1.0 << "GHz" << 0.000001 << 6 << 0.000001 << 40.0;
    QTest::newRow("MHz to GHz") << "MHz" << 50.0 << "GHz" << 0.05 << 6 << 0.000001 << 40.0;
    QTest::newRow("GHz to MHz") << "GHz" << 40.0 << "MHz" << 40000.0 << 3 << 0.001 << 40000.0;
    // 1234567 KHz divided by 1000 is 1234.567 MHz, which needs all three decimals of the MHz
    // field. One decimal fewer would lose the last KHz.
    QTest::newRow("KHz to MHz, rounded to the field")
        << "KHz" << 1234567.0 << "MHz" << 1234.567 << 3 << 0.001 << 40000.0;
    QTest::newRow("top of the range")
        << "KHz" << 40000000.0 << "GHz" << 40.0 << 6 << 0.000001 << 40.0;
}

void TestMainWindow::unitChangeKeepsPhysicalFrequency()
{
    QFETCH(QString, from);
    QFETCH(double, value);
    QFETCH(QString, to);
    QFETCH(double, converted);
    QFETCH(int, decimals);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QVERIFY(createWindow());
    auto *unit = child<QComboBox>("comboBoxUnit");
    auto *field = child<QDoubleSpinBox>("doubleSpinBoxFreq");

    // The starting unit has to be chosen before the value: changing the unit converts whatever the
    // field holds, so the opposite order would convert the test value too.
    unit->setCurrentText(from);
    field->setValue(value);
    // Makes sure the start value was stored unrounded. Otherwise a wrong result after the
    // conversion could come from the start value and not from the unit change.
    QCOMPARE(field->value(), value);
    unit->setCurrentText(to);

    QCOMPARE(field->value(), converted);
    QCOMPARE(field->decimals(), decimals);
    // The range the unit accepts: its ends in the plain look, a value beyond them kept as it
    // is and shown as outside.
    const auto outside = [&](double shown) {
        // True only when the value is kept exactly and also marked, so a field that clamps 400 GHz
        // to 40 fails the later checks just as one that keeps 400 without the mark does.
        field->setValue(shown);
        return field->value() == shown && field->property("outOfRange").toBool();
    };
    QVERIFY(!outside(minimum));
    QVERIFY(!outside(maximum));
    // Ten times the upper end, for example 400 in GHz, and zero lie beyond the range in all three
    // units, so the same two probes fit each row.
    QVERIFY(outside(maximum * 10));
    QVERIFY(outside(0.0));
}

// The number is expected without padding zeros and never in exponent form: a GHz field showing
// 0.050000 sends 0.05, and the smallest step goes out as 0.000001, not 1e-06. The unit sent is the
// one selected, so 0.05 GHz is not turned into 50 MHz.
void TestMainWindow::frequencySetSendsFieldInItsUnit_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("50 MHz") << "MHz" << 50.0 << QByteArray("FREQ 50MHz\n");
    QTest::newRow("2.5 MHz") << "MHz" << 2.5 << QByteArray("FREQ 2.5MHz\n");
    QTest::newRow("123.456 MHz") << "MHz" << 123.456 << QByteArray("FREQ 123.456MHz\n");
    QTest::newRow("0.05 GHz") << "GHz" << 0.05 << QByteArray("FREQ 0.05GHz\n");
    QTest::newRow("40 GHz") << "GHz" << 40.0 << QByteArray("FREQ 40GHz\n");
    QTest::newRow("1 kHz in GHz") << "GHz" << 0.000001 << QByteArray("FREQ 0.000001GHz\n");
    QTest::newRow("1 KHz") << "KHz" << 1.0 << QByteArray("FREQ 1KHz\n");
    QTest::newRow("40000000 KHz") << "KHz" << 40000000.0 << QByteArray("FREQ 40000000KHz\n");
}

void TestMainWindow::frequencySetSendsFieldInItsUnit()
{
    QFETCH(QString, unit);
    QFETCH(double, value);
    QFETCH(QByteArray, sent);
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    // Unit first, since selecting it afterwards would convert the value just entered.
    child<QComboBox>("comboBoxUnit")->setCurrentText(unit);
    child<QDoubleSpinBox>("doubleSpinBoxFreq")->setValue(value);

    sim.clearReceived();
    QTest::mouseClick(child<QPushButton>("btnSetFreq"), Qt::LeftButton);
    QVERIFY(settle());

    // The setting is followed by its own query. The whole buffer is compared, so a stray poll or a
    // second send would fail here.
    QCOMPARE(sim.received(), sent + "FREQ?\n");
    // The read-back must not move the display to another unit: 0.000001 GHz stays in GHz although
    // it equals 1 KHz.
    QCOMPARE(child<QComboBox>("comboBoxUnit")->currentText(), unit);
    QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxFreq")->value(), value);
}

// One double column serves all the settings. The offset is sent with two decimals, so -1.5 becomes
// -1.50, while the averaging count goes out as a whole number and the frequency without trailing
// zeros.
void TestMainWindow::settingSendsValueAndShowsReply_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("enter"); // Enter in the field instead of its "Set"
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("offset") << "offset" << false << -1.5 << QByteArray("OFFS -1.50\nOFFS?\n");
    QTest::newRow("offset, Enter") << "offset" << true << 3.0 << QByteArray("OFFS 3.00\nOFFS?\n");
    QTest::newRow("average count")
        << "average" << false << 64.0 << QByteArray("AVER:COUN 64\nAVER:COUN?\n");
    QTest::newRow("average count, Enter")
        << "average" << true << 1024.0 << QByteArray("AVER:COUN 1024\nAVER:COUN?\n");
    QTest::newRow("frequency, Enter")
        << "frequency" << true << 2.5 << QByteArray("FREQ 2.5MHz\nFREQ?\n");
    // The value column is only a filler here; the test never reads it for the radio button.
    QTest::newRow("power unit Watt")
        << "watt" << false << 0.0 << QByteArray("UNIT:POW W\nUNIT:POW?\n");
}

void TestMainWindow::settingSendsValueAndShowsReply()
{
    QFETCH(QString, setting);
    QFETCH(bool, enter);
    QFETCH(double, value);
    QFETCH(QByteArray, sent);
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));

    // Both pointers stay null for the "watt" row. The later branches test for that row first, so
    // neither pointer is used there.
    QAbstractSpinBox *field = nullptr;
    QPushButton *set = nullptr;
    if (setting == QLatin1String("offset")) {
        auto *offset = child<QDoubleSpinBox>("doubleSpinBoxOffset");
        offset->setValue(value);
        field = offset;
        set = child<QPushButton>("btnSetOffset");
    } else if (setting == QLatin1String("average")) {
        auto *count = child<QSpinBox>("spinBoxAverageCount");
        // The count arrives as a double from the shared column; the rows hold 64 and 1024, so the
        // cast loses nothing.
        count->setValue(int(value));
        field = count;
        set = child<QPushButton>("btnSetAverageCount");
    } else if (setting == QLatin1String("frequency")) {
        auto *frequency = child<QDoubleSpinBox>("doubleSpinBoxFreq");
        frequency->setValue(value);
        field = frequency;
        set = child<QPushButton>("btnSetFreq");
    }

    // Cleared after the field was filled, so the comparison covers just the click or the Enter
    // key.
    sim.clearReceived();
    if (setting == QLatin1String("watt"))
        child<QRadioButton>("radioButtonW")->click();
    else if (enter)
        QTest::keyClick(field, Qt::Key_Return);
    else
        QTest::mouseClick(set, Qt::LeftButton);
    QVERIFY(settle());

    // The poll is held off during the exchange, so the bytes are the setting and its query.
    QCOMPARE(sim.received(), sent);
    if (setting == QLatin1String("watt")) {
        QVERIFY(child<QRadioButton>("radioButtonW")->isChecked());
    } else {
        // The text is compared because QAbstractSpinBox has no value() common to both field types.
        // "3.00" and "1024" both convert to the expected double.
        QCOMPARE(field->text().toDouble(), value);
    }
    QVERIFY(timer("readTimer")->isActive());
    // The first bytes after the exchange must be a poll. A prefix is compared because further
    // polls may have arrived by the time the check succeeds.
    QTRY_VERIFY2(sim.received().startsWith(sent + "GET?\n"), "polling resumes");
}

// One window goes through OFF, ON, ON again and OFF, because the bytes sent and the reference
// shown depend on the state left by the step before.
void TestMainWindow::relativeMeasurementSwitching()
{
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    auto *on = child<QRadioButton>("radioButtonRelativeON");
    auto *off = child<QRadioButton>("radioButtonRelativeOFF");
    QVERIFY(off->isChecked());
    // A reading has to be on display before switching on, since that reading becomes the reference
    // whose text is compared below.
    QVERIFY(waitForReading());
    auto *reference = child<QLabel>("labelReference");
    // isHidden() asks for the widget's own hidden flag. isVisible(), used once the reference is
    // shown, also needs its parents to be on screen.
    QVERIFY(reference->isHidden());
    const QString before = child<QLabel>("labelCurrentPower")->text();

    // From OFF: toggled, then the click itself, send "ON" once each. The reading shown until
    // then is the reference, shown beside the readout.
    sim.clearReceived();
    on->click();
    QVERIFY(settle());
    QCOMPARE(sim.received(), QByteArray("REL ON\nREL?\nREL ON\nREL?\n"));
    QVERIFY(on->isChecked());
    QVERIFY2(!child<QGroupBox>("groupBoxUnit")->isEnabled(),
             "the power unit is locked during relative measurement");
    QVERIFY(reference->isVisible());
    QVERIFY2(reference->text().startsWith(QStringLiteral("Ref %1 dBm at ").arg(before)),
             qPrintable(reference->text()));

    // Clicking it again re-issues the reference ("Update"), at the reading shown then.
    QVERIFY(waitForReading());
    const QString later = child<QLabel>("labelCurrentPower")->text();
    sim.clearReceived();
    on->click();
    QVERIFY(settle());
    // The button is already checked, so the click toggles nothing and only the click handler
    // sends: one pair of lines where the first click produced two.
    QCOMPARE(sim.received(), QByteArray("REL ON\nREL?\n"));
    QVERIFY(reference->isVisible());
    QVERIFY2(reference->text().startsWith(QStringLiteral("Ref %1 dBm at ").arg(later)),
             qPrintable(reference->text()));

    sim.clearReceived();
    off->click();
    QVERIFY(settle());
    // Switching off sends its setting a single time, although the state does change here.
    QCOMPARE(sim.received(), QByteArray("REL OFF\nREL?\n"));
    QVERIFY(off->isChecked());
    QVERIFY(reference->isHidden());
    QVERIFY(child<QGroupBox>("groupBoxUnit")->isEnabled());
    QVERIFY(timer("readTimer")->isActive());
}

// The comparison is case-sensitive. "dBm" and "DBM" select dBm, while anything else, including
// "dbm" and an empty reply, selects Watt. Likewise only "ON" selects the ON button, so "on" shows
// OFF.
void TestMainWindow::replySlotsShowStateWithoutSending_data()
{
    QTest::addColumn<bool>("relativeState"); // else the power unit
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("other");

    QTest::newRow("unit dBm") << false << "dBm"
                              << "radioButtondBm"
                              << "radioButtonW";
    QTest::newRow("unit DBM") << false << "DBM"
                              << "radioButtondBm"
                              << "radioButtonW";
    QTest::newRow("unit W") << false << "W"
                            << "radioButtonW"
                            << "radioButtondBm";
    QTest::newRow("unit dbm") << false << "dbm"
                              << "radioButtonW"
                              << "radioButtondBm";
    QTest::newRow("unit empty") << false << ""
                                << "radioButtonW"
                                << "radioButtondBm";
    QTest::newRow("state ON") << true << "ON"
                              << "radioButtonRelativeON"
                              << "radioButtonRelativeOFF";
    QTest::newRow("state OFF") << true << "OFF"
                               << "radioButtonRelativeOFF"
                               << "radioButtonRelativeON";
    QTest::newRow("state on") << true << "on"
                              << "radioButtonRelativeOFF"
                              << "radioButtonRelativeON";
}

void TestMainWindow::replySlotsShowStateWithoutSending()
{
    QFETCH(bool, relativeState);
    QFETCH(QString, reply);
    QFETCH(QString, shown);
    QFETCH(QString, other);
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    // Start from the other state, set quietly.
    auto *otherButton = child<QRadioButton>(other);
    // With signals blocked, checking the button cannot run the window's handlers. Otherwise the
    // preparation itself could send a setting such as REL ON and start an exchange.
    otherButton->blockSignals(true);
    otherButton->setChecked(true);
    otherButton->blockSignals(false);

    sim.clearReceived();
    if (relativeState)
        emit link()->updateMeasureState(reply);
    else
        emit link()->updatePowUnit(reply);
    // Whatever the window asked of the instrument would have been answered by now.
    QVERIFY(settle());

    QVERIFY(child<QRadioButton>(shown)->isChecked());
    // Checking a button from a reply must not be taken for a user's choice. If it were, each reply
    // would send the setting back to the instrument.
    QCOMPARE(sim.received(), QByteArray());
    QVERIFY2(timer("readTimer")->isActive(), "a reply restarts the poll");
    // The power unit is locked for the exact reply "ON" alone; "on" shows OFF and so leaves the
    // group enabled.
    if (relativeState)
        QCOMPARE(child<QGroupBox>("groupBoxUnit")->isEnabled(), reply != QLatin1String("ON"));
}

void TestMainWindow::refusedSettingIsReadBackAndNoted_data()
{
    QTest::addColumn<QString>("field"); // given value before the button; empty for a radio button
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("shown"); // the field's text, or the radio button checked, after it
    QTest::addColumn<QString>("note");

    // The expected field text is the value held before the attempt, not the one typed: 3 is
    // entered, and 0.00 is back in the field afterwards.
    QTest::newRow("offset") << "doubleSpinBoxOffset" << 3.0 << "btnSetOffset"
                            << QByteArray("OFFS 3.00\nOFFS?\n") << "0.00"
                            << "The instrument did not accept the offset. It holds 0.00 dB.";
    QTest::newRow("average count") << "spinBoxAverageCount" << 64.0 << "btnSetAverageCount"
                                   << QByteArray("AVER:COUN 64\nAVER:COUN?\n") << "16"
                                   << "The instrument did not accept the averaging count. It holds "
                                      "16.";
    // Read back as not taken, the frequency goes out in the older form, in GHz, and is read
    // back again.
    QTest::newRow("frequency") << "doubleSpinBoxFreq" << 2400.0 << "btnSetFreq"
                               << QByteArray("FREQ 2400MHz\nFREQ?\nFREQ 2.40\nFREQ?\n") << "50.000"
                               << "The instrument did not accept the frequency. It holds 50 MHz.";
    QTest::newRow("power unit") << QString() << 0.0 << "radioButtonW"
                                << QByteArray("UNIT:POW W\nUNIT:POW?\n") << "radioButtondBm"
                                << "The instrument did not accept the power unit. It holds dBm.";
    // Read back as OFF before the click's own handler runs, which then sends nothing more.
    QTest::newRow("relative measurement")
        << QString() << 0.0 << "radioButtonRelativeON" << QByteArray("REL ON\nREL?\n")
        << "radioButtonRelativeOFF"
        << "The instrument did not accept the relative measurement setting. It holds OFF.";
}

void TestMainWindow::refusedSettingIsReadBackAndNoted()
{
    QFETCH(QString, field);
    QFETCH(double, value);
    QFETCH(QString, button);
    QFETCH(QByteArray, sent);
    QFETCH(QString, shown);
    QFETCH(QString, note);
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    // Switched on after the port is open, so the opening exchange still fills the fields with the
    // values that the rows expect to see again.
    QVERIFY(sim.control(QStringLiteral("unconfirmed on")));
    QStatusBar *statusBar = window->statusBar();
    // An empty status bar at the start ties the note found later to this one setting.
    QVERIFY(statusBar->currentMessage().isEmpty());

    sim.clearReceived();
    if (!field.isEmpty()) {
        child<QAbstractSpinBox>(field)->setFocus();
        // Selecting the old text first makes the typed digits replace it instead of being inserted
        // into it.
        child<QAbstractSpinBox>(field)->selectAll();
        QTest::keyClicks(child<QAbstractSpinBox>(field), QString::number(value));
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        QVERIFY(settle());
        // The refused value must be gone from the field, otherwise the panel would show a setting
        // the instrument does not hold.
        QCOMPARE(child<QAbstractSpinBox>(field)->text(), shown);
    } else {
        child<QRadioButton>(button)->click();
        QVERIFY(settle());
        QVERIFY2(child<QRadioButton>(shown)->isChecked(), "the choice the instrument refused");
    }

    // The field shows what the instrument holds, the status bar which setting it did not take.
    QCOMPARE(sim.received(), sent);
    QCOMPARE(statusBar->currentMessage(), note);
    QVERIFY2(timer("readTimer")->isActive(), "an unconfirmed setting must not stop the poll");
    QTRY_VERIFY(sim.received().startsWith(sent + "GET?\n"));

    // The next setting the instrument takes clears the note.
    QVERIFY(sim.control(QStringLiteral("unconfirmed off")));
    // The averaging count is used in all rows, so a note about the offset or the frequency must
    // also go when a different setting is accepted.
    QTest::mouseClick(child<QPushButton>("btnSetAverageCount"), Qt::LeftButton);
    QVERIFY(settle());
    QVERIFY(statusBar->currentMessage().isEmpty());
}

// Covers a send that cannot happen at all, unlike a refused setting, where the exchange completes
// and polling resumes.
void TestMainWindow::sendFailureInSettingKeepsPollStopped()
{
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    // The port goes away without the window being told.
    link()->delayClose();

    QTest::mouseClick(child<QPushButton>("btnSetOffset"), Qt::LeftButton);
    // Comparing the complete list checks the wording and also that a single box appeared.
    QCOMPARE(takeBoxes(), QStringList("Note: Please open the serial port first."));
    QVERIFY(!timer("readTimer")->isActive());
    // The group stays disabled after the failure, so the user cannot press the same button again
    // in this state.
    QVERIFY(!child<QGroupBox>("groupBoxOffset")->isEnabled());
    QTest::qWait(700); // no poll follows, and so no second box (checked by cleanup)
}

namespace {

// Scripted replies are used up in the order of the opening questions, and the identity is asked
// first. It therefore has to be queued ahead of the reply a row is about.
const QString idnReply
    = QStringLiteral("RETURN:IDN OMX731 RF Power Meter,SIM-000731,FW 1.0 (simulated)");

// Pixels of the field drawn in the out-of-range colour.
int refusedPixels(QWidget *field)
{
    // grab() renders the widget together with its children, so the text drawn by the inner line
    // edit is counted too.
    const QImage image = field->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The limits leave room for blended edges of letters: a shade such as 200, 40, 40
            // counts, while white fails on green and blue and black fails on red.
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                ++count;
        }
    }
    return count;
}

// The settings sent since the last clearReceived(), polls left out; ends on the identity query
// the test asks last, whose reply proves that everything before it was read.
QByteArray settingsSentBefore(SimulatedInstrument &sim, SerialLogic *link)
{
    // The spy is created before the query so that a quick reply cannot be missed.
    QSignalSpy answered(link, SIGNAL(updateIDN(QString)));
    link->queryIDN();
    // wait() only notices signals emitted after it starts. If the reply had already come during
    // queryIDN(), waiting would run into the five-second limit, hence the check for an empty spy
    // first.
    if (answered.isEmpty() && !answered.wait(5000))
        return "no barrier";
    QByteArray sent = sim.received();
    // Polls may fall anywhere between the settings, so they are removed throughout and not just at
    // the end.
    sent.replace("GET?\n", "");
    // The identity query is six bytes long with its line end. For example, "OFFS
    // 3.00\nOFFS?\nGET?\n*IDN?\n" is returned as "OFFS 3.00\nOFFS?\n". When the query is not last,
    // the text returned makes the caller's comparison fail and shows what was received.
    return sent.endsWith("*IDN?\n") ? sent.chopped(6) : "no barrier: " + sent;
}

} // namespace

void TestMainWindow::typedValueOutsideRangeIsNeverSent_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("unit"); // of the frequency field
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button"); // empty: Enter in the field
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("note");

    // The range is worded the same way whichever unit is selected, so a refusal in MHz still names
    // KHz and GHz.
    const QString frequencyRange = QStringLiteral("1 KHz to 40 GHz: nothing was sent.");
    // Once kept as "4" and sent as 4 GHz.
    QTest::newRow("45 in GHz") << "doubleSpinBoxFreq"
                               << "GHz"
                               << "45" << QString() << "45.000000"
                               << "45 GHz is outside the range, " + frequencyRange;
    QTest::newRow("45 in GHz, Set pressed") << "doubleSpinBoxFreq"
                                            << "GHz"
                                            << "45"
                                            << "btnSetFreq"
                                            << "45.000000"
                                            << "45 GHz is outside the range, " + frequencyRange;
    // Once the previous value sent again.
    QTest::newRow("0 in MHz") << "doubleSpinBoxFreq"
                              << "MHz"
                              << "0" << QString() << "0.000"
                              << "0 MHz is outside the range, " + frequencyRange;
    // Once kept as "5".
    QTest::newRow("-5 in KHz") << "doubleSpinBoxFreq"
                               << "KHz"
                               << "-5"
                               << "btnSetFreq"
                               << "-5"
                               << "-5 KHz is outside the range, " + frequencyRange;
    // With no number to quote, the note asks for a value instead of naming one, and the field
    // returns to the 50.000 it held.
    QTest::newRow("nothing typed") << "doubleSpinBoxFreq"
                                   << "MHz"
                                   << "" << QString() << "50.000"
                                   << "Type a value from " + frequencyRange;
    // Offsets are quoted with the field's two decimals, so typing 150 gives 150.00 dB in the note,
    // whereas 45.000000 GHz is quoted as 45 GHz.
    QTest::newRow("offset 150") << "doubleSpinBoxOffset" << QString() << "150"
                                << "btnSetOffset"
                                << "150.00"
                                << "150.00 dB is outside the range, -100 dB to 100 dB: nothing "
                                   "was sent.";
    QTest::newRow("average count 2000")
        << "spinBoxAverageCount" << QString() << "2000" << QString() << "2000"
        << "2000 is outside the range, 1 to 1024: nothing was "
           "sent.";
    QTest::newRow("average count 0") << "spinBoxAverageCount" << QString() << "0"
                                     << "btnSetAverageCount"
                                     << "0"
                                     << "0 is outside the range, 1 to 1024: nothing was sent.";
}

void TestMainWindow::typedValueOutsideRangeIsNeverSent()
{
    QFETCH(QString, field);
    QFETCH(QString, unit);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, shown);
    QFETCH(QString, note);
    // The application's own style sheet draws the refused look.
    QFile sheet(QStringLiteral(":/qss/psblack.css"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromLatin1(sheet.readAll()));
    // The guard also runs when a QVERIFY or QCOMPARE leaves the function early. Without it, a
    // failing row would leave the style sheet on the application for the tests that follow.
    const auto plainLook = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    if (!unit.isEmpty())
        child<QComboBox>("comboBoxUnit")->setCurrentText(unit);
    auto *edit = child<QAbstractSpinBox>(field);
    // A baseline of no such pixels in the untouched field means that those found later come from
    // the refusal.
    QCOMPARE(refusedPixels(edit), 0);

    sim.clearReceived();
    edit->setFocus();
    edit->selectAll();
    // Deleting separately matters for the row that types nothing: keyClicks() with an empty string
    // sends no key, and the old number would stay in place.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, typed);
    if (button.isEmpty())
        QTest::keyClick(edit, Qt::Key_Return);
    else
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);

    // Nothing sent cannot be shown by a short wait alone. The identity query asked afterwards and
    // answered proves that an earlier setting would have been received by now.
    QCOMPARE(settingsSentBefore(sim, link()), QByteArray());
    QCOMPARE(window->statusBar()->currentMessage(), note);
    QCOMPARE(edit->text(), shown);
    // What was typed stays, drawn as refused; a field with no number goes back to its value.
    QCOMPARE(edit->property("outOfRange").toBool(), !typed.isEmpty());
    edit->findChild<QLineEdit *>()->deselect(); // Enter selects the text, drawn in other colours
    QCOMPARE(refusedPixels(edit) > 0, !typed.isEmpty());
    // The poll goes on (seen between two polls, not during one).
    QTRY_VERIFY(timer("readTimer")->isActive());
}

// Here the excessive value comes from the instrument at opening, not from the keyboard, and two
// notes follow in turn: one on what is held, then one on the refusal to send it.
void TestMainWindow::valueHeldOutsideRangeIsShownAndNotSent_data()
{
    QTest::addColumn<QStringList>("replies"); // to the opening questions, in their order
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("heldNote");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("refusedNote");

    QTest::newRow("45 GHz") << QStringList{idnReply, "RETURN:FREQ 45GHz"} << "doubleSpinBoxFreq"
                            << "45.000000"
                            << "The instrument holds 45 GHz, outside the panel's range of 1 KHz "
                               "to 40 GHz."
                            << "btnSetFreq"
                            << "45 GHz is outside the range, 1 KHz to 40 GHz: nothing was sent.";
    // The offset is the fifth opening question, so four ordinary replies have to be queued before
    // the one that matters.
    QTest::newRow("offset 150")
        << QStringList{idnReply, "RETURN:FREQ 50MHz", "RETURN:AVER:COUN 16", "RETURN:REL OFF",
                       "RETURN:OFFS 150.00dB"}
        << "doubleSpinBoxOffset"
        << "150.00"
        << "The instrument holds 150.00 dB, outside the panel's range of -100 dB to 100 dB."
        << "btnSetOffset"
        << "150.00 dB is outside the range, -100 dB to 100 dB: nothing was sent.";
}

void TestMainWindow::valueHeldOutsideRangeIsShownAndNotSent()
{
    QFETCH(QStringList, replies);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    QFETCH(QString, heldNote);
    QFETCH(QString, button);
    QFETCH(QString, refusedNote);
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    // The simulator is started ahead of the open because its replies must be queued before the
    // window asks its first question.
    QVERIFY(sim.start());
    for (const QString &reply : replies)
        QVERIFY(sim.control("reply " + reply + "\\n"));
    QVERIFY(openWithButton(sim));

    // Shown as the instrument holds it, not clamped to the field's range.
    auto *edit = child<QAbstractSpinBox>(field);
    QCOMPARE(edit->text(), shown);
    QVERIFY(edit->property("outOfRange").toBool());
    QCOMPARE(window->statusBar()->currentMessage(), heldNote);

    sim.clearReceived();
    // The button is pressed without editing: even a value the instrument already holds is not sent
    // back when it lies outside the range.
    QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    QCOMPARE(settingsSentBefore(sim, link()), QByteArray());
    QCOMPARE(window->statusBar()->currentMessage(), refusedNote);
    QCOMPARE(edit->text(), shown);
}

void TestMainWindow::readBackOtherThanAskedIsNoted_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<QString>("note");

    // An instrument that takes the setting and holds another value (the older form's rounding).
    QTest::newRow("frequency") << "doubleSpinBoxFreq"
                               << "7.5"
                               << "btnSetFreq"
                               << "RETURN:FREQ 10MHz"
                               << "The instrument holds 10 MHz, not the 7.5 MHz asked.";
    QTest::newRow("offset") << "doubleSpinBoxOffset"
                            << "3"
                            << "btnSetOffset"
                            << "RETURN:OFFS 2.50dB"
                            << "The instrument holds 2.50 dB, not the 3.00 dB asked.";
    QTest::newRow("average count") << "spinBoxAverageCount"
                                   << "64"
                                   << "btnSetAverageCount"
                                   << "RETURN:AVER:COUN 32"
                                   << "The instrument holds 32, not the 64 asked.";
}

void TestMainWindow::readBackOtherThanAskedIsNoted()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, readBack);
    QFETCH(QString, note);
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    auto *edit = child<QAbstractSpinBox>(field);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);

    // The first reply answers the setting and the second its query, so they must be queued in this
    // order and before the click.
    QVERIFY(sim.control(QStringLiteral("reply OK\\n")));
    QVERIFY(sim.control("reply " + readBack + "\\n"));
    QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    QVERIFY(settle());

    QCOMPARE(window->statusBar()->currentMessage(), note);
}

// The unit shown follows the size or the unit of the reply: 500kHz stays 500 in KHz instead of
// becoming 0.5 MHz, and 2400000000 Hz divided by 1000000000 is shown as 2.4 in GHz.
void TestMainWindow::frequencyIsShownInTheUnitItMeans_data()
{
    QTest::addColumn<QStringList>("instructions"); // before the open
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("value");

    QTest::newRow("bare hertz") << QStringList{"hertz on"} << "MHz" << 50.0;
    QTest::newRow("lower case, CR LF") << QStringList{"case lower", "crlf on"} << "MHz" << 50.0;
    QTest::newRow("kHz") << QStringList{"reply RETURN:IDN OMX731,SN1,FW\\n",
                                        "reply RETURN:FREQ 500kHz\\r\\n"}
                         << "KHz" << 500.0;
    QTest::newRow("bare hertz above a gigahertz")
        << QStringList{"reply RETURN:IDN OMX731,SN1,FW\\n", "reply RETURN:FREQ 2400000000Hz\\n"}
        << "GHz" << 2.4;
}

void TestMainWindow::frequencyIsShownInTheUnitItMeans()
{
    QFETCH(QStringList, instructions);
    QFETCH(QString, unit);
    QFETCH(double, value);
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    // Applied before the port opens, since the frequency being checked is the one read during the
    // opening questions.
    for (const QString &instruction : instructions)
        QVERIFY(sim.control(instruction));
    QVERIFY(openWithButton(sim));
    // Unit and number are checked together, because 50 would be a thousand times off under a
    // neighbouring unit.
    QCOMPARE(child<QComboBox>("comboBoxUnit")->currentText(), unit);
    QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxFreq")->value(), value);
    // An unusual spelling or line end must be understood without a message box appearing.
    QVERIFY(takeBoxes().isEmpty());
}
