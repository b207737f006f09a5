#include "optionsdialog.h"
#include "ui_optionsdialog.h"

#include "metricsoptionsbox.h"

#include <QPushButton>

OptionsDialog::OptionsDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::OptionsDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    // A group of its own, above the buttons.
    metricsBox = new MetricsOptionsBox(this);
    metricsBox->setObjectName(QStringLiteral("groupBoxMetrics"));
    ui->verticalLayoutOptions->insertWidget(ui->verticalLayoutOptions->indexOf(ui->buttonBox),
                                            metricsBox);
    connect(metricsBox, SIGNAL(changed()), this, SLOT(updateControls()));
    for (QCheckBox *box : {ui->checkBoxUpperLimit, ui->checkBoxLowerLimit})
        connect(box, SIGNAL(toggled(bool)), this, SLOT(updateControls()));
    for (QDoubleSpinBox *box : {ui->doubleSpinBoxUpperLimit, ui->doubleSpinBoxLowerLimit})
        connect(box, SIGNAL(valueChanged(double)), this, SLOT(updateControls()));
    updateControls();
}

OptionsDialog::~OptionsDialog()
{
    delete ui;
}

void OptionsDialog::setSettings(const OperatorSettings &settings)
{
    ui->checkBoxUpperLimit->setChecked(settings.upperLimit.has_value());
    if (settings.upperLimit)
        ui->doubleSpinBoxUpperLimit->setValue(*settings.upperLimit);
    ui->checkBoxLowerLimit->setChecked(settings.lowerLimit.has_value());
    if (settings.lowerLimit)
        ui->doubleSpinBoxLowerLimit->setValue(*settings.lowerLimit);
    ui->checkBoxAutoReconnect->setChecked(settings.autoReconnect);
    metricsBox->setAddress(settings.metricsAddress);
    updateControls();
}

OperatorSettings OptionsDialog::settings() const
{
    OperatorSettings result;
    if (ui->checkBoxUpperLimit->isChecked())
        result.upperLimit = ui->doubleSpinBoxUpperLimit->value();
    if (ui->checkBoxLowerLimit->isChecked())
        result.lowerLimit = ui->doubleSpinBoxLowerLimit->value();
    result.autoReconnect = ui->checkBoxAutoReconnect->isChecked();
    result.metricsAddress = metricsBox->address();
    return result;
}

void OptionsDialog::updateControls()
{
    ui->doubleSpinBoxUpperLimit->setEnabled(ui->checkBoxUpperLimit->isChecked());
    ui->doubleSpinBoxLowerLimit->setEnabled(ui->checkBoxLowerLimit->isChecked());
    const OperatorSettings chosen = settings();
    const bool crossed
        = chosen.upperLimit && chosen.lowerLimit && *chosen.lowerLimit >= *chosen.upperLimit;
    ui->labelLimitsCrossed->setVisible(crossed);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!crossed && metricsBox->isAcceptable());
}
