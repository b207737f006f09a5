// The measurement settings panel: frequency with its unit, offset, averaging count, relative
// measurement and power unit. Handlers send settings; reply slots show what the instrument
// reports, with the signals of the checked control blocked so that nothing is sent back.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "metercontrol.h"
#include "meterstate.h"
#include "operatortools.h"

#include <QDebug>
#include <QLineEdit>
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

void MainWindow::followUnknownSettings()
{
    // A setting the instrument may no longer hold (a reply lost, a restart nobody saw) is shown
    // as unknown: an empty field, never the value it held before. The next report fills it.
    const auto blankWhenUnknown = [this](QAbstractSpinBox *field) {
        return [this, field](const auto &value) {
            if (!value && (control->isOpen() || control->isOpening()))
                if (auto *edit = field->findChild<QLineEdit *>())
                    edit->clear();
        };
    };
    const MeterState *state = &control->state();
    connect(state, &MeterState::frequencyChanged, this, blankWhenUnknown(ui->doubleSpinBoxFreq));
    connect(state, &MeterState::offsetChanged, this, blankWhenUnknown(ui->doubleSpinBoxOffset));
    connect(state, &MeterState::averageCountChanged, this,
            blankWhenUnknown(ui->spinBoxAverageCount));
}

QString MainWindow::relativeRefusedNote() const
{
    return tr("The instrument did not accept the relative measurement setting.");
}

QString MainWindow::powerUnitRefusedNote() const
{
    return tr("The instrument did not accept the power unit.");
}

void MainWindow::exchangeSetting(const NoteText &refusedNote, const Exchange &exchange,
                                 const QString &asked, const HeldIfOther &heldIfOther)
{
    if (!control->isOpen() && !control->isOpening())
        return;
    // What is shown was measured at the old setting: no row, point or readout may pair it with
    // the new one. The first reading answered after the exchange is current again.
    showNoReading();
    showSettingNote(QString());
    const int reportsBefore = control->session().reports();
    exchange([this, refusedNote, asked, heldIfOther, reportsBefore](const LinkResult &result) {
        // A lost link has its box; a close was the operator's.
        if (!result.answered() && result.outcome != LinkResult::Unanswered)
            return;
        const bool refused = !result.confirmed();
        // Wherever the read-back is not what was asked, the status bar says what the
        // instrument holds; the field already shows it.
        const QString held = heldIfOther && control->session().reports() != reportsBefore
            ? heldIfOther()
            : QString();
        if (!held.isEmpty())
            showSettingNote(heldNote(refused ? refusedNote : NoteText(), asked, held));
        else if (refused)
            showSettingNote(refusedNote);
        // A reply lost in the exchange (the setting's or its read-back's) left the settings in
        // doubt: the control asks them again after the next answered poll.
        sendTableOffset();
    });
}

void MainWindow::readBackForRow(const std::function<void()> &then)
{
    // Nothing is asked of an instrument the panel has stopped talking to; the control itself
    // asks nothing during a zero or calibration. The row then leaves what nothing confirmed
    // empty.
    const bool canAsk = control->isOpen();
    control->readBackForRow(canAsk, [this, canAsk, then] {
        // A frequency read back anew makes the offset table's loss due; it goes out only where
        // the instrument holds another offset (a restart nobody saw).
        if (canAsk && control->isOpen() && !control->session().settingsInDoubt())
            sendTableOffset(true);
        else if (canAsk)
            operatorTools->takeTableOffset();
        then();
    });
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

void MainWindow::sendTableOffset(bool onlyWhereItDiffers)
{
    const std::optional<double> offset = operatorTools->takeTableOffset();
    if (!offset || !control->isOpen())
        return;
    const std::optional<double> &held = control->state().offset();
    if (onlyWhereItDiffers && held && std::lround(*held * 100.0) == std::lround(*offset * 100.0))
        return;
    // The table's offset is a setting of its own: noted when refused, left out of the record
    // when a reply was lost; a note of the setting before it stays unless this one has its own.
    control->setOffset(*offset, [this](const LinkResult &result) {
        if (result.outcome == LinkResult::Refused || result.outcome == LinkResult::Unanswered)
            showSettingNote(tr("The instrument did not accept the offset."));
    });
}

void MainWindow::applyTableOffsetSlot()
{
    // Only on a live link: with a zero waiting for its result the offset stays due and goes out
    // after the next setting. The reading shown ends with it, as with any setting.
    if (control->isOpen() && !control->procedureRunning()) {
        showNoReading();
        sendTableOffset();
    }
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
                    [this, value, unit](const LinkDone &done) {
                        control->setFrequency(value, unit, done);
                    },
                    askedFrequencyText(asked),
                    [this, asked] { return frequencyHeldIfOther(asked); });
}

void MainWindow::on_btnSetOffset_clicked()
{
    if (refuseOffsetOutsideRange())
        return;
    const double offset = ui->doubleSpinBoxOffset->value();
    exchangeSetting([] { return tr("The instrument did not accept the offset."); },
                    [this, offset](const LinkDone &done) { control->setOffset(offset, done); },
                    askedOffsetText(offset),
                    [this, offset] { return offsetHeldIfOther(offset); });
}

void MainWindow::on_btnSetAverageCount_clicked()
{
    if (refuseAverageCountOutsideRange())
        return;
    const int count = ui->spinBoxAverageCount->value();
    exchangeSetting([] { return tr("The instrument did not accept the averaging count."); },
                    [this, count](const LinkDone &done) { control->setAverageCount(count, done); },
                    QString::number(count),
                    [this, count] { return averageCountHeldIfOther(count); });
}

void MainWindow::askRelative(bool on)
{
    const QString state = on ? QStringLiteral("ON") : QStringLiteral("OFF");
    exchangeSetting([this] { return relativeRefusedNote(); },
                    [this, on](const LinkDone &done) {
                        ++relativeAsked;
                        control->setRelative(on, [this, done](const LinkResult &result) {
                            --relativeAsked;
                            done(result);
                            reissueRelativeAfterClick();
                        });
                    },
                    state, [this, on] { return relativeHeldIfOther(on); });
}

void MainWindow::reissueRelativeAfterClick()
{
    if (!relativeClickWaiting || relativeAsked > 0)
        return;
    relativeClickWaiting = false;
    if (ui->radioButtonRelativeON->isChecked())
        askRelative(true);
}

void MainWindow::askPowerUnit(bool dBm)
{
    const QString unit = dBm ? QStringLiteral("dBm") : QStringLiteral("W");
    exchangeSetting([this] { return powerUnitRefusedNote(); },
                    [this, dBm](const LinkDone &done) { control->setPowerUnit(dBm, done); }, unit,
                    [this, dBm] { return powerUnitHeldIfOther(dBm); });
}

void MainWindow::on_radioButtonRelativeON_toggled(const bool &checked)
{
    if (checked)
        askRelative(true);
}

void MainWindow::on_radioButtonRelativeOFF_toggled(const bool &checked)
{
    if (checked)
        askRelative(false);
}

void MainWindow::on_radioButtonRelativeON_clicked()
{
    // A click on the checked button re-issues the relative measurement (the "Update"). After the
    // click that switched it on, only once the instrument has said whether it took that: a
    // refused "ON" is not sent again.
    relativeClickWaiting = true;
    reissueRelativeAfterClick();
}

void MainWindow::on_radioButtondBm_toggled(const bool &checked)
{
    if (checked)
        askPowerUnit(true);
}

void MainWindow::on_radioButtonW_toggled(const bool &checked)
{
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
    if (control->isOpen() || control->isOpening())
        operatorTools->frequencyConfirmed(freq, unit);
}

void MainWindow::updateOffset(const double &offset)
{
    ui->doubleSpinBoxOffset->setValue(offset);
    noteOffsetHeld(offset);
}

void MainWindow::updateAverageCount(const int &count)
{
    ui->spinBoxAverageCount->setValue(count);
    noteAverageCountHeld(count);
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
}

void MainWindow::updatePowerUnit(const QString &unit)
{
    const bool dBm = unit == QLatin1String("dBm") || unit == QLatin1String("DBM");
    QRadioButton *shown = dBm ? ui->radioButtondBm : ui->radioButtonW;
    const bool wasBlocked = shown->blockSignals(true);
    shown->setChecked(true);
    shown->blockSignals(wasBlocked);
}
