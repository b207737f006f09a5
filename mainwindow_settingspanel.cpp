// The measurement settings panel: frequency with its unit, offset, averaging count, relative
// measurement and power unit. Handlers send settings; reply slots show what the instrument
// reports, with the signals of the checked control blocked so that nothing is sent back.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "instrumentsession.h"
#include "operatortools.h"
#include "seriallogic.h"

#include <QDebug>
#include <QStatusBar>
#include <QTimer>

#include <cmath>

namespace {

using FrequencyUnit = InstrumentFrequency::Unit;

// A unit the frequency field offers: one the instrument takes in a setting.
std::optional<FrequencyUnit> fieldUnit(const QString &text)
{
    const std::optional<FrequencyUnit> unit = InstrumentFrequency::unitFromText(text);
    if (!unit || !InstrumentFrequency::settingUnits().contains(*unit))
        return std::nullopt;
    return unit;
}

// How long the status bar says that a setting was not accepted.
const int settingNoteMs = 10000;

} // namespace

QString MainWindow::relativeRefusedNote() const
{
    return tr("The instrument did not accept the relative measurement setting.");
}

QString MainWindow::powerUnitRefusedNote() const
{
    return tr("The instrument did not accept the power unit.");
}

void MainWindow::resumePolling()
{
    // Nor after an error box (a time-out, a silent instrument): the window shows the closed
    // look until the next open, and a reply that comes meanwhile must not start polling again.
    if (link->isOpen() && linkShownOpen)
        readTimer->start(500);
}

template<typename Exchange>
void MainWindow::exchangeSetting(const NoteText &refusedNote, Exchange exchange,
                                 const QString &asked, const HeldIfOther &heldIfOther)
{
    readTimer->stop();
    // What is shown was measured at the old setting: no row, point or readout may pair it with
    // the new one. The first reading answered after the exchange is current again.
    showNoReading();
    showSettingNote(QString());
    settingRefused = false;
    const int errorBoxesBefore = errorBoxCount;
    const int reportsBefore = session->reports();
    exchange();
    if (errorBoxCount != errorBoxesBefore)
        return;
    // Wherever the read-back is not what was asked, the status bar says what the instrument
    // holds; the field already shows it.
    const QString held
        = heldIfOther && session->reports() != reportsBefore ? heldIfOther() : QString();
    if (!held.isEmpty())
        showSettingNote(heldNote(settingRefused ? refusedNote : NoteText(), asked, held));
    else if (settingRefused)
        showSettingNote(refusedNote);
    // A reply lost in the exchange (the setting's or its read-back's) left the settings in
    // doubt: the session asks them again after the next answered poll.
    if (!sendTableOffset())
        return;
    // An unconfirmed setting may produce no reply slot, which would leave the poll stopped.
    resumePolling();
}

void MainWindow::askSettingsAgain()
{
    readTimer->stop();
    const int errorBoxesBefore = errorBoxCount;
    if (!session->askSettingsAgain([&] { return errorBoxCount != errorBoxesBefore; }))
        return;
    if (!sendTableOffset())
        return;
    resumePolling();
}

void MainWindow::readBackForRow()
{
    // Never during a zero or calibration wait, which a query would end; the row then leaves
    // what nothing confirmed empty.
    // Nor while the window shows the closed look after an error box: nothing is asked of an
    // instrument the panel has stopped talking to.
    const bool canAsk = link->isOpen() && !sensorWaiting && linkShownOpen;
    const int errorBoxesBefore = errorBoxCount;
    const auto mayAsk = [&] {
        return canAsk && errorBoxCount == errorBoxesBefore;
    };
    session->readBackForRow(mayAsk);
    // A frequency read back anew makes the offset table's loss due; it goes out only where the
    // instrument holds another offset (a restart nobody saw).
    if (mayAsk() && link->isOpen() && !session->settingsInDoubt())
        sendTableOffset(true);
    else if (canAsk)
        operatorTools->takeTableOffset();
}

void MainWindow::settingNotConfirmedSlot(const QString &command)
{
    qInfo() << "the instrument did not confirm" << command;
    settingRefused = true;
}

void MainWindow::showSettingNote(const QString &note)
{
    showSettingNote(note.isEmpty() ? NoteText() : NoteText([note] { return note; }));
}

void MainWindow::showSettingNote(const NoteText &note, int ms)
{
    // A note, not a box: the field already shows what the instrument holds. It stands in for
    // the status labels a while, which leave no room beside them.
    settingNote = note;
    if (!note || ms == 0) {
        settingNote = nullptr;
        ui->statusBar->clearMessage();
        return;
    }
    if (ms < 0)
        ms = settingNoteMs;
    settingNoteDeadline.setRemainingTime(ms);
    ui->statusBar->showMessage(note(), ms);
}

bool MainWindow::sendTableOffset(bool onlyWhereItDiffers)
{
    const std::optional<double> offset = operatorTools->takeTableOffset();
    if (!offset || !link->isOpen())
        return true;
    const std::optional<double> &held = session->state().offset();
    if (onlyWhereItDiffers && held && std::lround(*held * 100.0) == std::lround(*offset * 100.0))
        return true;
    // The table's offset is a setting of its own: noted when refused, left out of the record
    // when a reply was lost; a note of the setting before it stays unless this one has its own.
    settingRefused = false;
    const int errorBoxesBefore = errorBoxCount;
    link->setOffset(*offset);
    if (errorBoxCount != errorBoxesBefore)
        return false;
    if (settingRefused)
        showSettingNote(tr("The instrument did not accept the offset."));
    return true;
}

void MainWindow::applyTableOffsetSlot()
{
    // Only on a live link between readings: after an error box, or with a zero waiting for its
    // result, the offset stays due and goes out after the next setting or open. The reading
    // shown ends with it, as with any setting.
    if (link->isOpen() && readTimer->isActive())
        exchangeSetting(NoteText(), [] {});
}

void MainWindow::on_btnSetFreq_clicked()
{
    // Nothing outside the range goes out, neither as typed nor as another number.
    if (refuseFrequencyOutsideRange())
        return;
    // The field's value as the instrument takes it: its decimals, trailing zeros dropped.
    const InstrumentFrequency asked(ui->doubleSpinBoxFreq->value(), frequencyFieldUnit);
    const QString value = asked.valueText();
    const QString unit = ui->comboBoxUnit->currentText();
    exchangeSetting([] { return tr("The instrument did not accept the frequency."); },
                    [&] { link->setFrequency(value, unit); }, askedFrequencyText(asked),
                    [this, asked] { return frequencyHeldIfOther(asked); });
}

void MainWindow::on_btnSetOffset_clicked()
{
    if (refuseOffsetOutsideRange())
        return;
    const double offset = ui->doubleSpinBoxOffset->value();
    exchangeSetting([] { return tr("The instrument did not accept the offset."); },
                    [&] { link->setOffset(offset); }, askedOffsetText(offset),
                    [this, offset] { return offsetHeldIfOther(offset); });
}

void MainWindow::on_btnSetAverageCount_clicked()
{
    if (refuseAverageCountOutsideRange())
        return;
    const int count = ui->spinBoxAverageCount->value();
    exchangeSetting([] { return tr("The instrument did not accept the averaging count."); },
                    [&] { link->setAverageCount(count); }, QString::number(count),
                    [this, count] { return averageCountHeldIfOther(count); });
}

void MainWindow::askRelative(bool on)
{
    const QString state = on ? QStringLiteral("ON") : QStringLiteral("OFF");
    exchangeSetting([this] { return relativeRefusedNote(); }, [&] { link->setMeasureState(state); },
                    state, [this, on] { return relativeHeldIfOther(on); });
}

void MainWindow::askPowerUnit(bool dBm)
{
    const QString unit = dBm ? QStringLiteral("dBm") : QStringLiteral("W");
    exchangeSetting([this] { return powerUnitRefusedNote(); }, [&] { link->setPowerUnit(unit); },
                    unit, [this, dBm] { return powerUnitHeldIfOther(dBm); });
}

void MainWindow::on_radioButtonRelativeON_toggled(const bool &checked)
{
    readTimer->stop();
    if (checked)
        askRelative(true);
}

void MainWindow::on_radioButtonRelativeOFF_toggled(const bool &checked)
{
    readTimer->stop();
    if (checked)
        askRelative(false);
}

void MainWindow::on_radioButtonRelativeON_clicked()
{
    // A click on the checked button re-issues the relative measurement (the "Update").
    if (ui->radioButtonRelativeON->isChecked())
        askRelative(true);
}

void MainWindow::on_radioButtondBm_toggled(const bool &checked)
{
    readTimer->stop();
    if (checked)
        askPowerUnit(true);
}

void MainWindow::on_radioButtonW_toggled(const bool &checked)
{
    readTimer->stop();
    if (checked)
        askPowerUnit(false);
}

void MainWindow::on_comboBoxUnit_currentIndexChanged(const QString &arg1)
{
    const double value = ui->doubleSpinBoxFreq->value();
    const std::optional<FrequencyUnit> unit = fieldUnit(arg1);
    if (!unit)
        return;
    // The field keeps the same physical frequency in the new unit.
    applyFrequencyRange(arg1);
    ui->doubleSpinBoxFreq->setValue(InstrumentFrequency(value, frequencyFieldUnit).valueIn(*unit));
    frequencyFieldUnit = *unit;
}

void MainWindow::rebuildUnitList()
{
    // As a retranslated form does: the list is filled anew, which makes KHz current and
    // converts the field through the unit handler.
    ui->comboBoxUnit->clear();
    for (const FrequencyUnit unit : InstrumentFrequency::settingUnits())
        ui->comboBoxUnit->addItem(InstrumentFrequency::unitText(unit));
}

void MainWindow::updateFrequency(const double &freq, const QString &unit)
{
    // A frequency in a unit the field does not offer (a bare "2400000000Hz") is shown in one it
    // does; the record keeps what the instrument said.
    const std::optional<FrequencyUnit> reported = InstrumentFrequency::unitFromText(unit);
    const InstrumentFrequency held
        = reported ? InstrumentFrequency(freq, *reported) : InstrumentFrequency();
    const InstrumentFrequency shown = held.inSettingUnit();
    ui->comboBoxUnit->setCurrentText(shown.isValid() ? shown.unitText() : unit);
    ui->doubleSpinBoxFreq->setValue(shown.isValid() ? shown.value() : freq);
    noteFrequencyHeld(freq, unit);
    if (link->isOpen())
        operatorTools->frequencyConfirmed(freq, unit);
    resumePolling();
}

void MainWindow::updateOffset(const double &offset)
{
    ui->doubleSpinBoxOffset->setValue(offset);
    noteOffsetHeld(offset);
    resumePolling();
}

void MainWindow::updateAverageCount(const int &count)
{
    ui->spinBoxAverageCount->setValue(count);
    noteAverageCountHeld(count);
    resumePolling();
}

void MainWindow::updateRelState(const QString &state)
{
    const bool relative = state == QLatin1String("ON");
    QRadioButton *shown = relative ? ui->radioButtonRelativeON : ui->radioButtonRelativeOFF;
    const bool wasBlocked = shown->blockSignals(true);
    shown->setChecked(true);
    shown->blockSignals(wasBlocked);
    // The power unit cannot change while a reference level is in use.
    ui->groupBoxUnit->setEnabled(!relative && !remoteLocked());
    resumePolling();
}

void MainWindow::updatePowerUnit(const QString &unit)
{
    const bool dBm = unit == QLatin1String("dBm") || unit == QLatin1String("DBM");
    QRadioButton *shown = dBm ? ui->radioButtondBm : ui->radioButtonW;
    const bool wasBlocked = shown->blockSignals(true);
    shown->setChecked(true);
    shown->blockSignals(wasBlocked);
    resumePolling();
}
