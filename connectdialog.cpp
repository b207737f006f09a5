/*
 * Fills a port list and hands the chosen port and baud rate to whoever listens to openPort(). Each
 * refresh ends in PortBox::refill(), and accepting reads the widgets back. The list stays unfilled
 * until a refresh is called.
 */
#include "connectdialog.h"
#include "ui_connectdialog.h"

#include "portbox.h"
#include "portcatalogue.h"

#include <QCloseEvent>

ConnectDialog::ConnectDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ConnectDialog)
{
    // Also connects the on_..._clicked slots by object name, so renaming a slot or its widget
    // breaks the link.
    ui->setupUi(this);
    setMinimumSize(280, 250);
    setMaximumSize(280, 250);
    setWindowTitle(tr("Connection"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
}

ConnectDialog::~ConnectDialog()
{
    delete ui;
}

void ConnectDialog::refreshPorts()
{
    const PortCatalogue::Listing listing = PortCatalogue::listSerialPorts();
    refreshPorts(PortCatalogue::offered(listing.serialPorts), listing.descriptions);
}

void ConnectDialog::refreshPorts(const QStringList &present)
{
    PortBox::refill(ui->port, present);
}

void ConnectDialog::refreshPorts(const QStringList &present,
                                 const QHash<QString, QString> &descriptions)
{
    PortBox::refill(ui->port, present, descriptions);
}

void ConnectDialog::retranslate()
{
    ui->retranslateUi(this);
    setWindowTitle(tr("Connection"));
    PortBox::retranslateDemoEntry(ui->port);
}

void ConnectDialog::closeEvent(QCloseEvent *event)
{
    // Skipping QDialog's handler avoids its reject(), so rejected() stays silent.
    Q_UNUSED(event)
}

void ConnectDialog::on_accept_clicked()
{
    // Text that is no number gives baud rate 0.
    emit openPort(PortBox::chosenPort(ui->port), ui->baudRate->currentText().toInt());
    accept();
}

void ConnectDialog::on_cancel_clicked()
{
    reject();
}

void ConnectDialog::on_btnUpdate_clicked()
{
    refreshPorts();
}
