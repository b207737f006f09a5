#include "metricsoptionsbox.h"
#include "ui_metricsoptionsbox.h"

#include "metricsaddress.h"

MetricsOptionsBox::MetricsOptionsBox(QWidget *parent)
    : QGroupBox(parent)
    , ui(new Ui::MetricsOptionsBox)
{
    ui->setupUi(this);
    connect(ui->checkBoxServeMetrics, SIGNAL(toggled(bool)), this, SLOT(updateControls()));
    connect(ui->lineEditMetricsAddress, SIGNAL(textChanged(QString)), this, SLOT(updateControls()));
    updateControls();
}

MetricsOptionsBox::~MetricsOptionsBox()
{
    delete ui;
}

void MetricsOptionsBox::setAddress(const QString &address)
{
    ui->checkBoxServeMetrics->setChecked(!address.isEmpty());
    if (!address.isEmpty())
        ui->lineEditMetricsAddress->setText(address);
    updateControls();
}

QString MetricsOptionsBox::address() const
{
    return ui->checkBoxServeMetrics->isChecked() ? ui->lineEditMetricsAddress->text().trimmed()
                                                 : QString();
}

bool MetricsOptionsBox::isAcceptable() const
{
    return !ui->checkBoxServeMetrics->isChecked()
        || MetricsAddress::parse(ui->lineEditMetricsAddress->text().trimmed()).has_value();
}

void MetricsOptionsBox::updateControls()
{
    ui->lineEditMetricsAddress->setEnabled(ui->checkBoxServeMetrics->isChecked());
    ui->labelMetricsAddressBad->setVisible(!isAcceptable());
    emit changed();
}
