#include "remoteoptionsbox.h"
#include "ui_remoteoptionsbox.h"

RemoteOptionsBox::RemoteOptionsBox(QWidget *parent)
    : ServedAddressBox(parent)
    , ui(new Ui::RemoteOptionsBox)
{
    ui->setupUi(this);
    watch(ui->checkBoxRemoteControl, ui->lineEditRemoteAddress, ui->labelRemoteAddressBad);
    ui->checkBoxVxi11->setEnabled(ui->checkBoxRemoteControl->isChecked());
    connect(ui->checkBoxRemoteControl, &QCheckBox::toggled, ui->checkBoxVxi11,
            &QCheckBox::setEnabled);
    connect(ui->checkBoxVxi11, &QCheckBox::toggled, this, &ServedAddressBox::changed);
}

void RemoteOptionsBox::setVxi11(bool on)
{
    ui->checkBoxVxi11->setChecked(on);
}

bool RemoteOptionsBox::vxi11() const
{
    return ui->checkBoxVxi11->isChecked();
}

RemoteOptionsBox::~RemoteOptionsBox()
{
    delete ui;
}
