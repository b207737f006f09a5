// The measurement settings panel: frequency with its unit, offset, averaging count, relative
// measurement and power unit. Handlers send settings; reply slots show what the instrument
// reports, with the signals of the checked control blocked so that nothing is sent back.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "operatortools.h"
#include "seriallogic.h"

#include <QTimer>

namespace {

struct FrequencyUnit
{
    const char *text;
    int factor; // kHz per unit of the field
    double minimum;
    double maximum;
    int decimals;
};

// Every range spans 1 kHz to 40 GHz.
const FrequencyUnit frequencyUnits[] = {
    {"KHz", 1, 1.0, 40000000.0, 0},
    {"MHz", 1000, 0.001, 40000.0, 3},
    {"GHz", 1000000, 0.000001, 40.0, 6},
};

const FrequencyUnit *findFrequencyUnit(const QString &text)
{
    for (const FrequencyUnit &unit : frequencyUnits) {
        if (text == QLatin1String(unit.text))
            return &unit;
    }
    return nullptr;
}

// The field value as the instrument takes it: the field's decimals, trailing zeros dropped.
QString frequencyText(const double &value, const int &factor)
{
    QString text;
    for (const FrequencyUnit &unit : frequencyUnits) {
        if (unit.factor == factor)
            text = QString("%1").arg(value, 0, 'f', unit.decimals);
    }
    while (text.contains(QLatin1Char('.')) && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.remove(QLatin1Char('.'));
    return text;
}

} // namespace

void MainWindow::resumePolling()
{
    if (link->isOpen())
        readTimer->start(500);
}

template<typename Exchange> void MainWindow::exchangeSetting(Exchange exchange)
{
    readTimer->stop();
    const int errorBoxesBefore = errorBoxCount;
    exchange();
    // An unconfirmed setting produces no reply slot, which would leave the poll stopped.
    if (errorBoxCount == errorBoxesBefore && sendTableOffset())
        resumePolling();
}

bool MainWindow::sendTableOffset()
{
    const std::optional<double> offset = operatorTools->takeTableOffset();
    if (!offset || !link->isOpen())
        return true;
    const int errorBoxesBefore = errorBoxCount;
    link->setOffset(*offset);
    return errorBoxCount == errorBoxesBefore;
}

void MainWindow::applyTableOffsetSlot()
{
    // Only on a live link between readings: after an error box, or with a zero waiting for its
    // result, the offset stays due and goes out after the next setting or open.
    if (link->isOpen() && readTimer->isActive())
        exchangeSetting([] {});
}

void MainWindow::on_btnSetFreq_clicked()
{
    const QString value = frequencyText(ui->doubleSpinBoxFreq->value(), frequencyFactor);
    const QString unit = ui->comboBoxUnit->currentText();
    exchangeSetting([&] { link->setFrequency(value, unit); });
}

void MainWindow::on_btnSetOffset_clicked()
{
    const double offset = ui->doubleSpinBoxOffset->value();
    exchangeSetting([&] { link->setOffset(offset); });
}

void MainWindow::on_btnSetAverageCount_clicked()
{
    const int count = ui->spinBoxAverageCount->value();
    exchangeSetting([&] { link->setAverageCount(count); });
}

void MainWindow::on_radioButtonRelativeON_toggled(const bool &checked)
{
    readTimer->stop();
    if (checked)
        exchangeSetting([&] { link->setMeasureState(QStringLiteral("ON")); });
}

void MainWindow::on_radioButtonRelativeOFF_toggled(const bool &checked)
{
    readTimer->stop();
    if (checked)
        exchangeSetting([&] { link->setMeasureState(QStringLiteral("OFF")); });
}

void MainWindow::on_radioButtonRelativeON_clicked()
{
    // A click on the checked button re-issues the relative measurement (the "Update").
    if (ui->radioButtonRelativeON->isChecked())
        exchangeSetting([&] { link->setMeasureState(QStringLiteral("ON")); });
}

void MainWindow::on_radioButtondBm_toggled(const bool &checked)
{
    readTimer->stop();
    if (checked)
        exchangeSetting([&] { link->setPowerUnit(QStringLiteral("dBm")); });
}

void MainWindow::on_radioButtonW_toggled(const bool &checked)
{
    readTimer->stop();
    if (checked)
        exchangeSetting([&] { link->setPowerUnit(QStringLiteral("W")); });
}

void MainWindow::on_comboBoxUnit_currentIndexChanged(const QString &arg1)
{
    const double value = ui->doubleSpinBoxFreq->value();
    const FrequencyUnit *unit = findFrequencyUnit(arg1);
    if (!unit)
        return;
    // The field keeps the same physical frequency in the new unit.
    ui->doubleSpinBoxFreq->setRange(unit->minimum, unit->maximum);
    ui->doubleSpinBoxFreq->setDecimals(unit->decimals);
    ui->doubleSpinBoxFreq->setValue(value * frequencyFactor / double(unit->factor));
    frequencyFactor = unit->factor;
}

void MainWindow::rebuildUnitList()
{
    // As a retranslated form does: the list is filled anew, which makes KHz current and
    // converts the field through the unit handler.
    ui->comboBoxUnit->clear();
    for (const FrequencyUnit &unit : frequencyUnits)
        ui->comboBoxUnit->addItem(QLatin1String(unit.text));
}

void MainWindow::updateFrequency(const double &freq, const QString &unit)
{
    ui->comboBoxUnit->setCurrentText(unit);
    ui->doubleSpinBoxFreq->setValue(freq);
    if (link->isOpen())
        operatorTools->frequencyConfirmed(freq, unit);
    resumePolling();
}

void MainWindow::updateOffset(const double &offset)
{
    ui->doubleSpinBoxOffset->setValue(offset);
    resumePolling();
}

void MainWindow::updateAverageCount(const int &count)
{
    ui->spinBoxAverageCount->setValue(count);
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
    ui->groupBoxUnit->setEnabled(!relative);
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
