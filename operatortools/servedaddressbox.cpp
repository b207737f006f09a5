/*
 * Keeps a check box, an address field and a note in step; changes to either input run
 * updateControls(), which also emits changed(). A subclass must call watch() before anything else
 * is used, as the other methods dereference the pointers it stores.
 */
#include "servedaddressbox.h"

#include "metricsaddress.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

ServedAddressBox::ServedAddressBox(QWidget *parent)
    : QGroupBox(parent)
{ }

void ServedAddressBox::watch(QCheckBox *on, QLineEdit *addressEdit, QLabel *badAddress)
{
    onBox = on;
    addressField = addressEdit;
    badAddressNote = badAddress;
    connect(onBox, SIGNAL(toggled(bool)), this, SLOT(updateControls()));
    connect(addressField, SIGNAL(textChanged(QString)), this, SLOT(updateControls()));
    updateControls();
}

void ServedAddressBox::setAddress(const QString &address)
{
    // An empty address only unticks the box; the text typed before stays in the field.
    onBox->setChecked(!address.isEmpty());
    if (!address.isEmpty())
        addressField->setText(address);
    updateControls();
}

QString ServedAddressBox::address() const
{
    return onBox->isChecked() ? addressField->text().trimmed() : QString();
}

bool ServedAddressBox::isAcceptable() const
{
    return !onBox->isChecked() || MetricsAddress::parse(addressField->text().trimmed()).has_value();
}

void ServedAddressBox::updateControls()
{
    addressField->setEnabled(onBox->isChecked());
    badAddressNote->setVisible(!isAcceptable());
    emit changed();
}
