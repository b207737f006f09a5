/*
 * Sets up its form first, then hands the three controls to the base class, which does the rest.
 */
#include "remoteoptionsbox.h"
#include "ui_remoteoptionsbox.h"

RemoteOptionsBox::RemoteOptionsBox(QWidget *parent)
    : ServedAddressBox(parent)
    , ui(new Ui::RemoteOptionsBox)
{
    ui->setupUi(this);
    watch(ui->checkBoxRemoteControl, ui->lineEditRemoteAddress, ui->labelRemoteAddressBad);
}

RemoteOptionsBox::~RemoteOptionsBox()
{
    delete ui;
}
