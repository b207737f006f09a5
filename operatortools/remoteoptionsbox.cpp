#include "remoteoptionsbox.h"
#include "ui_remoteoptionsbox.h"

#include "metricsaddress.h"

RemoteOptionsBox::RemoteOptionsBox(QWidget *parent)
    : QGroupBox(parent)
    , ui(new Ui::RemoteOptionsBox)
{
    ui->setupUi(this);
    connect(ui->checkBoxRemoteControl, SIGNAL(toggled(bool)), this, SLOT(updateControls()));
    connect(ui->lineEditRemoteAddress, SIGNAL(textChanged(QString)), this, SLOT(updateControls()));
    updateControls();
}

RemoteOptionsBox::~RemoteOptionsBox()
{
    delete ui;
}

void RemoteOptionsBox::setAddress(const QString &address)
{
    ui->checkBoxRemoteControl->setChecked(!address.isEmpty());
    if (!address.isEmpty())
        ui->lineEditRemoteAddress->setText(address);
    updateControls();
}

QString RemoteOptionsBox::address() const
{
    return ui->checkBoxRemoteControl->isChecked() ? ui->lineEditRemoteAddress->text().trimmed()
                                                  : QString();
}

bool RemoteOptionsBox::isAcceptable() const
{
    return !ui->checkBoxRemoteControl->isChecked()
        || MetricsAddress::parse(ui->lineEditRemoteAddress->text().trimmed()).has_value();
}

void RemoteOptionsBox::updateControls()
{
    ui->lineEditRemoteAddress->setEnabled(ui->checkBoxRemoteControl->isChecked());
    ui->labelRemoteAddressBad->setVisible(!isAcceptable());
    emit changed();
}
