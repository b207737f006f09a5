/*
 * Puts operator settings and an offset table into a form and hands the edited values back.
 * setSettings fills the controls, settings reads them, and updateControls runs after a change to a
 * limit or to the metrics or remote group, so that OK is enabled only while the entries fit
 * together. The table travels apart from the settings: setOffsetTable, loadOffsetTable and
 * clearOffsetTable each replace one working copy, note in tableChanged whether the operator did
 * it, and redraw through showOffsetTable. No settings are stored here.
 */
#include "optionsdialog.h"
#include "ui_optionsdialog.h"

#include "metricsoptionsbox.h"
#include "offsetrange.h"
#include "remoteoptionsbox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <QPushButton>

OptionsDialog::OptionsDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::OptionsDialog)
{
    ui->setupUi(this);
    // This replaces the whole set of window flags, leaving a dialog with just a close button hint.
    // Qt hides a visible window when its flags change, so it belongs here, before the dialog is
    // shown.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    // A group of its own, above the buttons.
    metricsBox = new MetricsOptionsBox(this);
    metricsBox->setObjectName(QStringLiteral("groupBoxMetrics"));
    ui->verticalLayoutOptions->insertWidget(ui->verticalLayoutOptions->indexOf(ui->buttonBox),
                                            metricsBox);
    connect(metricsBox, SIGNAL(changed()), this, SLOT(updateControls()));
    remoteBox = new RemoteOptionsBox(this);
    remoteBox->setObjectName(QStringLiteral("groupBoxRemote"));
    // The position of the buttons is looked up again because the metrics group has moved them down
    // by one; this group therefore lands between the metrics group and the buttons.
    ui->verticalLayoutOptions->insertWidget(ui->verticalLayoutOptions->indexOf(ui->buttonBox),
                                            remoteBox);
    connect(remoteBox, SIGNAL(changed()), this, SLOT(updateControls()));
    for (QCheckBox *box : {ui->checkBoxUpperLimit, ui->checkBoxLowerLimit})
        connect(box, SIGNAL(toggled(bool)), this, SLOT(updateControls()));
    for (QDoubleSpinBox *box : {ui->doubleSpinBoxUpperLimit, ui->doubleSpinBoxLowerLimit})
        connect(box, SIGNAL(valueChanged(double)), this, SLOT(updateControls()));
    connect(ui->btnLoadOffsetTable, SIGNAL(clicked()), this, SLOT(loadOffsetTable()));
    connect(ui->btnClearOffsetTable, SIGNAL(clicked()), this, SLOT(clearOffsetTable()));
    // The default question is the system's file dialog. It returns an empty string on cancel,
    // which loadOffsetTable takes as no choice.
    askOpenFile = [](QWidget *parent, const QString &caption, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    };
    // The connected signals fire on changes only, so the first state of the controls and of the
    // table's labels has to be set by hand.
    updateControls();
    showOffsetTable();
}

OptionsDialog::~OptionsDialog()
{
    // Frees only the form's struct of pointers; the widgets are children of the dialog and go with
    // it.
    delete ui;
}

// A limit that is absent unticks its box and leaves the old number in the disabled field. The
// setters can trigger updateControls while the form is half filled, so the call at the end settles
// the state once every value is in. A spin box rounds to its decimals and clamps to its range, so
// settings may return a slightly different limit.
void OptionsDialog::setSettings(const OperatorSettings &settings)
{
    ui->checkBoxUpperLimit->setChecked(settings.upperLimit.has_value());
    if (settings.upperLimit)
        ui->doubleSpinBoxUpperLimit->setValue(*settings.upperLimit);
    ui->checkBoxLowerLimit->setChecked(settings.lowerLimit.has_value());
    if (settings.lowerLimit)
        ui->doubleSpinBoxLowerLimit->setValue(*settings.lowerLimit);
    ui->checkBoxAutoReconnect->setChecked(settings.autoReconnect);
    ui->checkBoxAskBeforeZero->setChecked(settings.askBeforeZero);
    ui->checkBoxAskBeforeCalibration->setChecked(settings.askBeforeCalibration);
    ui->checkBoxNumericRecord->setChecked(settings.numericRecord);
    metricsBox->setAddress(settings.metricsAddress);
    remoteBox->setAddress(settings.remoteAddress);
    remoteBox->setVxi11(settings.remoteVxi11);
    remoteBox->setAllowedClients(settings.remoteAllow);
    updateControls();
}

// Starts from a default-built object, not from the one given to setSettings: a field without a
// line here comes back at its default. The number of an unticked limit is not passed on.
OperatorSettings OptionsDialog::settings() const
{
    OperatorSettings result;
    if (ui->checkBoxUpperLimit->isChecked())
        result.upperLimit = ui->doubleSpinBoxUpperLimit->value();
    if (ui->checkBoxLowerLimit->isChecked())
        result.lowerLimit = ui->doubleSpinBoxLowerLimit->value();
    result.autoReconnect = ui->checkBoxAutoReconnect->isChecked();
    result.askBeforeZero = ui->checkBoxAskBeforeZero->isChecked();
    result.askBeforeCalibration = ui->checkBoxAskBeforeCalibration->isChecked();
    result.numericRecord = ui->checkBoxNumericRecord->isChecked();
    result.metricsAddress = metricsBox->address();
    result.remoteAddress = remoteBox->address();
    result.remoteVxi11 = remoteBox->vxi11();
    result.remoteAllow = remoteBox->allowedClients();
    return result;
}

void OptionsDialog::updateControls()
{
    ui->doubleSpinBoxUpperLimit->setEnabled(ui->checkBoxUpperLimit->isChecked());
    ui->doubleSpinBoxLowerLimit->setEnabled(ui->checkBoxLowerLimit->isChecked());
    // Judged on the same values the caller would get. Limits are crossed only when both are
    // ticked, and equal ones count too: lower 10 with upper 10 blocks OK, lower -20 with upper 10
    // does not.
    const OperatorSettings chosen = settings();
    const bool crossed
        = chosen.upperLimit && chosen.lowerLimit && *chosen.lowerLimit >= *chosen.upperLimit;
    ui->labelLimitsCrossed->setVisible(crossed);
    ui->buttonBox->button(QDialogButtonBox::Ok)
        ->setEnabled(!crossed && metricsBox->isAcceptable() && remoteBox->isAcceptable());
}

void OptionsDialog::setOffsetTable(const OffsetTable &shown)
{
    table = shown;
    // The table handed in is the starting point, so it does not count as the operator's change.
    tableChanged = false;
    showOffsetTable();
}

void OptionsDialog::loadOffsetTable()
{
    const QString path
        = askOpenFile(this, tr("Load Offset Table"),
                      tr("Offset tables (*.s2p *.ts *.csv *.tsv *.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    const OffsetTableRead read = readOffsetTableFile(path);
    // A file that cannot be read as a table leaves the working copy and tableChanged as they were.
    // The line is named only when it is above 0.
    if (!read.table) {
        const QString name = QFileInfo(path).fileName();
        const QString text = read.line > 0
            ? tr("%1 is no offset table: line %2: %3.").arg(name).arg(read.line).arg(read.reason)
            : tr("%1 is no offset table: %2.").arg(name, read.reason);
        QMessageBox::warning(this, tr("Warning"), text, QMessageBox::Ok);
        return;
    }
    table = *read.table;
    tableChanged = true;
    showOffsetTable();
}

void OptionsDialog::clearOffsetTable()
{
    // An empty table stands for none, and clearing counts as a change.
    table = OffsetTable();
    tableChanged = true;
    showOffsetTable();
}

// Builds one line on the sign, then adds up to three more where they apply. The gain note needs
// the highest loss to be below zero, so a single point at 0 dB suppresses it. With losses from -3
// to -1 dB the negated ends read "1 to 3 dB", which is why the highest comes first.
QString OptionsDialog::offsetTableSignText(const OffsetTable &table)
{
    QString text;
    switch (table.kind()) {
    case OffsetTable::Kind::Touchstone:
        text = tr("Offset = insertion loss = -S21 in dB: a loss is a positive offset.");
        break;
    case OffsetTable::Kind::S21Columns:
        text = tr("The file gives S21 (its header names S21 or a gain): offset = -S21 in dB, "
                  "so a loss is a positive offset.");
        break;
    case OffsetTable::Kind::Columns:
        text = tr("Offset = the loss as the file gives it: a positive loss is a positive offset.");
        break;
    }
    // Taken from a later column, as in an analyser's export: named, so a wrong pick shows.
    if (!table.lossColumn.isEmpty())
        text += QLatin1Char('\n')
            + tr("Read from the column \"%1\"; the other columns are not used.")
                  .arg(table.lossColumn);
    // Negative losses everywhere are mostly S21 written as a loss: said, not guessed at.
    if (!table.isEmpty() && table.highestLossDb() < 0.0)
        text += QLatin1Char('\n')
            + tr("Every loss in this table is negative: the path has gain, and the offsets "
                 "lower each reading by %1 to %2 dB. If the file holds S21, a header that "
                 "names S21 takes it as such.")
                  .arg(OffsetRange::lossText(-table.highestLossDb()),
                       OffsetRange::lossText(-table.lowestLossDb()));
    // Points the instrument would not take are named now, not first when a frequency meets one.
    const QString outside = OffsetRange::pointsOutsideNote(table);
    if (!outside.isEmpty())
        text += QLatin1Char('\n') + outside;
    return text;
}

void OptionsDialog::showOffsetTable()
{
    // Set before the empty check, so that clearing a table also reaches the curve.
    ui->curveOffsetTable->setTable(table);
    ui->btnClearOffsetTable->setEnabled(!table.isEmpty());
    if (table.isEmpty()) {
        ui->labelOffsetTableName->setText(tr("No table: the offset is the one set in the panel."));
        ui->labelOffsetTableName->setToolTip(QString());
        ui->labelOffsetTableRange->clear();
        ui->labelOffsetTableSign->clear();
        // Leaves before the lowest and highest values are asked for, which an empty table does not
        // have.
        return;
    }
    ui->labelOffsetTableName->setText(QFileInfo(table.path).fileName());
    ui->labelOffsetTableName->setToolTip(table.path);
    ui->labelOffsetTableRange->setText(tr("%1 to %2, loss %3 to %4 dB, points: %5")
                                           .arg(frequencyText(table.lowestHz()),
                                                frequencyText(table.highestHz()),
                                                OffsetRange::lossText(table.lowestLossDb()),
                                                OffsetRange::lossText(table.highestLossDb()))
                                           .arg(table.points().size()));
    ui->labelOffsetTableSign->setText(offsetTableSignText(table));
}
