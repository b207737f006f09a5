/*
 * Sets up the generated form before calling the base class's watch, because the widgets passed to
 * it exist only then.
 */
#include "metricsoptionsbox.h"
#include "ui_metricsoptionsbox.h"

MetricsOptionsBox::MetricsOptionsBox(QWidget *parent)
    : ServedAddressBox(parent)
    , ui(new Ui::MetricsOptionsBox)
{
    ui->setupUi(this);
    watch(ui->checkBoxServeMetrics, ui->lineEditMetricsAddress, ui->labelMetricsAddressBad);
}

MetricsOptionsBox::~MetricsOptionsBox()
{
    delete ui;
}
