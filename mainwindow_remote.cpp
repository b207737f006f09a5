// Remote control over SCPI from the window: the server where Tools > Options says, the meter
// control behind it (ControlRemoteMeter, as in the logger), the lock shown in the status bar
// with its "Local" control, and the number of clients connected.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "controlremotemeter.h"
#include "metercontrol.h"
#include "metricsaddress.h"
#include "operatortools.h"
#include "remotelock.h"
#include "remoteserver.h"

#include <QDebug>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

void MainWindow::initRemote()
{
    remoteMeter = new ControlRemoteMeter(control, this);
    remoteServer = new RemoteServer(remoteMeter, this);
    labelRemote = new QLabel(this);
    labelRemote->setObjectName(QStringLiteral("labelRemote"));
    btnLocal = new QPushButton(tr("Local"), this);
    btnLocal->setObjectName(QStringLiteral("btnLocal"));
    ui->statusBar->addPermanentWidget(labelRemote);
    ui->statusBar->addPermanentWidget(btnLocal);
    connect(btnLocal, &QPushButton::clicked, remoteServer->lock(), &RemoteLock::releaseAll);
    connect(remoteServer->lock(), &RemoteLock::changed, this, &MainWindow::remoteLockChanged);
    connect(remoteServer, &RemoteServer::clientCountChanged, this, &MainWindow::showRemoteState);
    connect(operatorTools, &OperatorTools::settingsApplied, this, &MainWindow::applyRemote);
    applyRemote();
}

void MainWindow::applyRemote()
{
    const QString text = operatorTools->settings().remoteAddress;
    const std::optional<MetricsAddress> address = MetricsAddress::parse(text);
    const bool same
        = address && remoteServer->isListening() && servedRemoteAddress == address->text();
    if (same)
        return;
    remoteServer->close();
    servedRemoteAddress.clear();
    if (text.isEmpty() || !address) {
        showRemoteState();
        return;
    }
    if (!remoteServer->listen(QHostAddress(address->host), quint16(address->port))) {
        qWarning() << "cannot serve SCPI on" << address->text() << remoteServer->errorString();
        QMessageBox::warning(
            this, tr("Warning"),
            tr("Cannot serve remote control on %1: %2").arg(text, remoteServer->errorString()),
            QMessageBox::Ok);
    } else {
        servedRemoteAddress = address->text();
        qInfo().noquote()
            << QStringLiteral("SCPI on %1:%2").arg(address->host).arg(remoteServer->servingPort());
    }
    showRemoteState();
}

bool MainWindow::remoteLocked() const
{
    return remoteServer && remoteServer->lock()->isHeld();
}

void MainWindow::showRemoteState()
{
    const QString holder = remoteServer->lock()->holderPeer();
    const QString clients = tr("Remote clients: %1").arg(remoteServer->clientCount());
    QString text;
    if (!holder.isEmpty())
        text = tr("Remote: %1").arg(holder);
    else if (remoteServer->isListening())
        text = clients;
    labelRemote->setText(text);
    labelRemote->setToolTip(holder.isEmpty() ? QString() : clients);
    labelRemote->setVisible(!text.isEmpty());
    btnLocal->setText(tr("Local"));
    btnLocal->setVisible(!holder.isEmpty());
}

void MainWindow::remoteLockChanged(const QString &holder)
{
    if (!holder.isEmpty()) {
        lockSettingGroups();
    } else {
        // Back to what the link allows; the power unit stays closed in relative mode.
        const bool open = control->isOpen() || control->isOpening();
        setGroupsEnabled(open);
        if (open && ui->radioButtonRelativeON->isChecked())
            ui->groupBoxUnit->setEnabled(false);
    }
    showRemoteState();
}

void MainWindow::lockSettingGroups()
{
    for (QWidget *group :
         {static_cast<QWidget *>(ui->groupBoxFrquency), static_cast<QWidget *>(ui->groupBoxOffset),
          static_cast<QWidget *>(ui->groupBoxAverageCount),
          static_cast<QWidget *>(ui->groupBoxRelState), static_cast<QWidget *>(ui->groupBoxSystem),
          static_cast<QWidget *>(ui->groupBoxUnit)})
        group->setEnabled(false);
}
