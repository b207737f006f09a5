/*
 * Adds an allow list and a VXI-11 choice to the switch and address, whose controls go to
 * ServedAddressBox through watch() once the form is set up. Edits of either addition emit the
 * base's changed(). updateAllowed() and isAcceptable() parse the same trimmed text, so note and
 * verdict agree.
 */
#include "remoteoptionsbox.h"
#include "ui_remoteoptionsbox.h"

#include "peerallowlist.h"

RemoteOptionsBox::RemoteOptionsBox(QWidget *parent)
    : ServedAddressBox(parent)
    , ui(new Ui::RemoteOptionsBox)
{
    ui->setupUi(this);
    connect(ui->checkBoxRemoteControl, &QCheckBox::toggled, this, &RemoteOptionsBox::updateAllowed);
    connect(ui->lineEditRemoteAllow, &QLineEdit::textChanged, this, [this] {
        updateAllowed();
        emit changed();
    });
    updateAllowed();
    watch(ui->checkBoxRemoteControl, ui->lineEditRemoteAddress, ui->labelRemoteAddressBad);
    // toggled reports only changes, so the starting state is set by hand.
    ui->checkBoxVxi11->setEnabled(ui->checkBoxRemoteControl->isChecked());
    connect(ui->checkBoxRemoteControl, &QCheckBox::toggled, ui->checkBoxVxi11,
            &QCheckBox::setEnabled);
    connect(ui->checkBoxVxi11, &QCheckBox::toggled, this, &ServedAddressBox::changed);
}

RemoteOptionsBox::~RemoteOptionsBox()
{
    delete ui;
}

void RemoteOptionsBox::setVxi11(bool on)
{
    ui->checkBoxVxi11->setChecked(on);
}

bool RemoteOptionsBox::vxi11() const
{
    // The tick survives disabling, so this can be true while remote control is off.
    return ui->checkBoxVxi11->isChecked();
}

void RemoteOptionsBox::setAllowedClients(const QString &text)
{
    ui->lineEditRemoteAllow->setText(text);
}

QString RemoteOptionsBox::allowedClients() const
{
    return ui->lineEditRemoteAllow->text().trimmed();
}

bool RemoteOptionsBox::isAcceptable() const
{
    // The base function is not virtual, so it is called by name; a bad allow list counts only
    // while remote control is on.
    return ServedAddressBox::isAcceptable()
        && (!ui->checkBoxRemoteControl->isChecked()
            || PeerAllowList::parseText(allowedClients()).has_value());
}

void RemoteOptionsBox::updateAllowed()
{
    const bool on = ui->checkBoxRemoteControl->isChecked();
    ui->lineEditRemoteAllow->setEnabled(on);
    ui->labelRemoteAllow->setEnabled(on);
    ui->labelRemoteAllowBad->setVisible(on
                                        && !PeerAllowList::parseText(allowedClients()).has_value());
}
