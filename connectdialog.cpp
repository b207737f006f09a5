#include "connectdialog.h"
#include "ui_connectdialog.h"

#include "portcatalogue.h"

#include <QCloseEvent>

namespace {
// Marks the demo entry, so a language switch can rename it in place.
constexpr int demoEntryRole = Qt::UserRole + 1;
} // namespace

ConnectDialog::ConnectDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ConnectDialog)
{
    ui->setupUi(this);
    refreshPorts();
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
    refreshPorts(PortCatalogue::presentPorts());
}

void ConnectDialog::refreshPorts(const QStringList &present)
{
    // A text that matches no listed entry was typed by the operator (a device path, say) and is
    // not the list's to take away.
    const QString choice = ui->port->currentText();
    const bool typed = !choice.isEmpty() && ui->port->findText(choice) < 0;

    ui->port->clear();
    for (const QString &name : present) {
        ui->port->addItem(name);
        if (PortCatalogue::isDemoEntry(name))
            ui->port->setItemData(ui->port->count() - 1, true, demoEntryRole);
    }

    const int kept = ui->port->findText(choice);
    if (kept >= 0)
        ui->port->setCurrentIndex(kept);
    else if (typed)
        ui->port->setEditText(choice);
}

void ConnectDialog::retranslate()
{
    ui->retranslateUi(this);
    setWindowTitle(tr("Connection"));
    const int demo = ui->port->findData(true, demoEntryRole);
    if (demo >= 0)
        ui->port->setItemText(demo, PortCatalogue::demoEntry());
}

void ConnectDialog::closeEvent(QCloseEvent *event)
{
    Q_UNUSED(event)
}

void ConnectDialog::on_accept_clicked()
{
    emit openPort(ui->port->currentText(), ui->baudRate->currentText().toInt());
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
