// The measurement settings panel: the bytes each handler sends, the unit conversions of the
// frequency field, the reply slots, and the poll around every setting exchange.
#include "tst_mainwindow.h"

#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QtTest>

void TestMainWindow::unitChangeKeepsPhysicalFrequency_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("to");
    QTest::addColumn<double>("converted");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");

    QTest::newRow("MHz to KHz") << "MHz" << 0.001 << "KHz" << 1.0 << 0 << 1.0 << 40000000.0;
    QTest::newRow("KHz to GHz") << "KHz" << 1.0 << "GHz" << 0.000001 << 6 << 0.000001 << 40.0;
    QTest::newRow("MHz to GHz") << "MHz" << 50.0 << "GHz" << 0.05 << 6 << 0.000001 << 40.0;
    QTest::newRow("GHz to MHz") << "GHz" << 40.0 << "MHz" << 40000.0 << 3 << 0.001 << 40000.0;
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

    unit->setCurrentText(from);
    field->setValue(value);
    QCOMPARE(field->value(), value);
    unit->setCurrentText(to);

    QCOMPARE(field->value(), converted);
    QCOMPARE(field->decimals(), decimals);
    QCOMPARE(field->minimum(), minimum);
    QCOMPARE(field->maximum(), maximum);
}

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
    child<QComboBox>("comboBoxUnit")->setCurrentText(unit);
    child<QDoubleSpinBox>("doubleSpinBoxFreq")->setValue(value);

    sim.clearReceived();
    QTest::mouseClick(child<QPushButton>("btnSetFreq"), Qt::LeftButton);

    QCOMPARE(sim.received(), sent + "FREQ?\n");
    QCOMPARE(child<QComboBox>("comboBoxUnit")->currentText(), unit);
    QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxFreq")->value(), value);
}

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

    QAbstractSpinBox *field = nullptr;
    QPushButton *set = nullptr;
    if (setting == QLatin1String("offset")) {
        auto *offset = child<QDoubleSpinBox>("doubleSpinBoxOffset");
        offset->setValue(value);
        field = offset;
        set = child<QPushButton>("btnSetOffset");
    } else if (setting == QLatin1String("average")) {
        auto *count = child<QSpinBox>("spinBoxAverageCount");
        count->setValue(int(value));
        field = count;
        set = child<QPushButton>("btnSetAverageCount");
    } else if (setting == QLatin1String("frequency")) {
        auto *frequency = child<QDoubleSpinBox>("doubleSpinBoxFreq");
        frequency->setValue(value);
        field = frequency;
        set = child<QPushButton>("btnSetFreq");
    }

    sim.clearReceived();
    if (setting == QLatin1String("watt"))
        child<QRadioButton>("radioButtonW")->click();
    else if (enter)
        QTest::keyClick(field, Qt::Key_Return);
    else
        QTest::mouseClick(set, Qt::LeftButton);

    // The poll is held off during the exchange, so the bytes are the setting and its query.
    QCOMPARE(sim.received(), sent);
    if (setting == QLatin1String("watt")) {
        QVERIFY(child<QRadioButton>("radioButtonW")->isChecked());
    } else {
        QCOMPARE(field->text().toDouble(), value);
    }
    QVERIFY(timer("readTimer")->isActive());
    QTRY_VERIFY2(sim.received().startsWith(sent + "GET?\n"), "polling resumes");
}

void TestMainWindow::relativeMeasurementSwitching()
{
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    auto *on = child<QRadioButton>("radioButtonRelativeON");
    auto *off = child<QRadioButton>("radioButtonRelativeOFF");
    QVERIFY(off->isChecked());

    // From OFF: toggled, then the click itself, send "ON" once each.
    sim.clearReceived();
    on->click();
    QCOMPARE(sim.received(), QByteArray("REL ON\nREL?\nREL ON\nREL?\n"));
    QVERIFY(on->isChecked());
    QVERIFY2(!child<QGroupBox>("groupBoxUnit")->isEnabled(),
             "the power unit is locked during relative measurement");

    // Clicking it again re-issues the reference ("Update").
    sim.clearReceived();
    on->click();
    QCOMPARE(sim.received(), QByteArray("REL ON\nREL?\n"));

    sim.clearReceived();
    off->click();
    QCOMPARE(sim.received(), QByteArray("REL OFF\nREL?\n"));
    QVERIFY(off->isChecked());
    QVERIFY(child<QGroupBox>("groupBoxUnit")->isEnabled());
    QVERIFY(timer("readTimer")->isActive());
}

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
    otherButton->blockSignals(true);
    otherButton->setChecked(true);
    otherButton->blockSignals(false);

    sim.clearReceived();
    if (relativeState)
        emit link()->updateMeasureState(reply);
    else
        emit link()->updatePowUnit(reply);

    QVERIFY(child<QRadioButton>(shown)->isChecked());
    QCOMPARE(sim.received(), QByteArray());
    QVERIFY2(timer("readTimer")->isActive(), "a reply restarts the poll");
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

    QTest::newRow("offset") << "doubleSpinBoxOffset" << 3.0 << "btnSetOffset"
                            << QByteArray("OFFS 3.00\nOFFS?\n") << "0.00"
                            << "The instrument did not accept the offset.";
    QTest::newRow("average count") << "spinBoxAverageCount" << 64.0 << "btnSetAverageCount"
                                   << QByteArray("AVER:COUN 64\nAVER:COUN?\n") << "16"
                                   << "The instrument did not accept the averaging count.";
    // The frequency falls back to the older form, in GHz, before it is read back.
    QTest::newRow("frequency") << "doubleSpinBoxFreq" << 2400.0 << "btnSetFreq"
                               << QByteArray("FREQ 2400MHz\nFREQ 2.40\nFREQ?\n") << "50.000"
                               << "The instrument did not accept the frequency.";
    QTest::newRow("power unit") << QString() << 0.0 << "radioButtonW"
                                << QByteArray("UNIT:POW W\nUNIT:POW?\n") << "radioButtondBm"
                                << "The instrument did not accept the power unit.";
    // Read back as OFF before the click's own handler runs, which then sends nothing more.
    QTest::newRow("relative measurement")
        << QString() << 0.0 << "radioButtonRelativeON" << QByteArray("REL ON\nREL?\n")
        << "radioButtonRelativeOFF"
        << "The instrument did not accept the relative measurement setting.";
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
    QVERIFY(sim.control(QStringLiteral("unconfirmed on")));
    QStatusBar *statusBar = window->statusBar();
    QVERIFY(statusBar->currentMessage().isEmpty());

    sim.clearReceived();
    if (!field.isEmpty()) {
        child<QAbstractSpinBox>(field)->setFocus();
        child<QAbstractSpinBox>(field)->selectAll();
        QTest::keyClicks(child<QAbstractSpinBox>(field), QString::number(value));
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        QCOMPARE(child<QAbstractSpinBox>(field)->text(), shown);
    } else {
        child<QRadioButton>(button)->click();
        QVERIFY2(child<QRadioButton>(shown)->isChecked(), "the choice the instrument refused");
    }

    // The field shows what the instrument holds, the status bar which setting it did not take.
    QCOMPARE(sim.received(), sent);
    QCOMPARE(statusBar->currentMessage(), note);
    QVERIFY2(timer("readTimer")->isActive(), "an unconfirmed setting must not stop the poll");
    QTRY_VERIFY(sim.received().startsWith(sent + "GET?\n"));

    // The next setting the instrument takes clears the note.
    QVERIFY(sim.control(QStringLiteral("unconfirmed off")));
    QTest::mouseClick(child<QPushButton>("btnSetAverageCount"), Qt::LeftButton);
    QVERIFY(statusBar->currentMessage().isEmpty());
}

void TestMainWindow::sendFailureInSettingKeepsPollStopped()
{
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    // The port goes away without the window being told.
    link()->delayClose();

    QTest::mouseClick(child<QPushButton>("btnSetOffset"), Qt::LeftButton);
    QCOMPARE(takeBoxes(), QStringList("Note: Please open the serial port first."));
    QVERIFY(!timer("readTimer")->isActive());
    QVERIFY(!child<QGroupBox>("groupBoxOffset")->isEnabled());
    QTest::qWait(700); // no poll follows, and so no second box (checked by cleanup)
}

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
    for (const QString &instruction : instructions)
        QVERIFY(sim.control(instruction));
    QVERIFY(openWithButton(sim));
    QCOMPARE(child<QComboBox>("comboBoxUnit")->currentText(), unit);
    QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxFreq")->value(), value);
    QVERIFY(takeBoxes().isEmpty());
}
