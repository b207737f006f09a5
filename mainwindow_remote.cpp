// Remote control over SCPI from the window: the server where Tools > Options says, the meter
// control behind it (ControlRemoteMeter, as in the logger), the lock shown in the status bar
// with its "Local" control, and the number of clients connected. VXI-11 beside the raw socket when
// chosen, on the same host, over the same meter and lock.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "controlremotemeter.h"
#include "lansite.h"
#include "metercontrol.h"
#include "metricsaddress.h"
#include "operatortools.h"
#include "peerallowlist.h"
#include "remotelock.h"
#include "remoteserver.h"
#include "vxi11server.h"

#include <QDebug>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

Vxi11Server *vxi11Of(const QObject *window)
{
    return window->findChild<Vxi11Server *>(QStringLiteral("vxi11Server"),
                                            Qt::FindDirectChildrenOnly);
}

// Served while remote control is served and VXI-11 is chosen, on the raw socket's host; the
// core port is the system's choice, found through the portmapper.
void applyVxi11(Vxi11Server *server, const QString &host, bool on)
{
    if (!on || host.isEmpty()) {
        server->close();
        return;
    }
    if (server->isListening() && server->serverAddress() == QHostAddress(host))
        return;
    if (!server->listen(QHostAddress(host), 0)) {
        qWarning() << "cannot serve VXI-11 on" << host << server->errorString();
        return;
    }
    qInfo().noquote() << QStringLiteral("VXI-11 on %1:%2 (abort channel on %3)")
                             .arg(host)
                             .arg(server->corePort())
                             .arg(server->abortPort());
}

LanSite *lanSiteOf(const QObject *window)
{
    return window->findChild<LanSite *>(QStringLiteral("lanSite"), Qt::FindDirectChildrenOnly);
}

} // namespace

void MainWindow::initRemote()
{
    remoteMeter = new ControlRemoteMeter(control, this);
    remoteServer = new RemoteServer(remoteMeter, this);
    auto *vxi11 = new Vxi11Server(remoteMeter, remoteServer->lock(), this);
    vxi11->setObjectName(QStringLiteral("vxi11Server"));
    connect(vxi11, &Vxi11Server::linkCountChanged, this, &MainWindow::showRemoteState);
    // The identification and status pages beside the metrics, and the servers reachable beyond
    // loopback announced over mDNS.
    auto *lan = new LanSite(remoteMeter, this);
    lan->setObjectName(QStringLiteral("lanSite"));
    lan->setMetrics(metrics);
    lan->setVxi11(vxi11);
    connect(control, &MeterControl::opened, lan, &LanSite::refresh);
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
    // Who may connect, on both servers; a list that does not read (operator.ini edited by hand)
    // serves no one rather than everyone.
    QString badRange;
    const std::optional<PeerAllowList> allowed
        = PeerAllowList::parseText(operatorTools->settings().remoteAllow, &badRange);
    remoteServer->setAllowList(allowed.value_or(PeerAllowList()));
    vxi11Of(this)->setAllowList(allowed.value_or(PeerAllowList()));
    if (!allowed && address) {
        remoteServer->close();
        servedRemoteAddress.clear();
        vxi11Of(this)->close();
        qWarning() << "cannot serve SCPI: not an address or range in the allowed clients:"
                   << badRange;
        QMessageBox::warning(this, tr("Warning"),
                             tr("Cannot serve remote control: \"%1\" in the allowed clients is "
                                "no address or address range.")
                                 .arg(badRange),
                             QMessageBox::Ok);
        showRemoteState();
        return;
    }
    const bool same
        = address && remoteServer->isListening() && servedRemoteAddress == address->text();
    if (same) {
        applyVxi11(vxi11Of(this), address->host, operatorTools->settings().remoteVxi11);
        return;
    }
    remoteServer->close();
    servedRemoteAddress.clear();
    vxi11Of(this)->close();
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
        lanSiteOf(this)->setScpi(remoteServer, address->host);
        const QString served
            = MetricsAddress{address->host, remoteServer->servingPort()}.text();
        qInfo().noquote() << QStringLiteral("SCPI on %1").arg(served);
        if (!QHostAddress(address->host).isLoopback() && allowed->isEmpty())
            qWarning().noquote() << QStringLiteral("remote control is served beyond loopback, on "
                                                   "%1: anyone who reaches it may drive the meter")
                                        .arg(served);
        applyVxi11(vxi11Of(this), address->host, operatorTools->settings().remoteVxi11);
    }
    showRemoteState();
}

bool MainWindow::remoteLocked() const
{
    // The reply slots may ask before initRemote() has made the server, hence the null check.
    return remoteServer && remoteServer->lock()->isHeld();
}

void MainWindow::showRemoteState()
{
    const QString holder = remoteServer->lock()->holderPeer();
    const Vxi11Server *vxi11 = vxi11Of(this);
    const int links = vxi11 ? vxi11->linkCount() : 0;
    const QString clients = tr("Remote clients: %1").arg(remoteServer->clientCount() + links);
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

// Closes the panel to the operator only. A client's settings still work, as they fill the fields
// and call the handlers from code, which disabled widgets do not prevent.
void MainWindow::lockSettingGroups()
{
    for (QWidget *group :
         {static_cast<QWidget *>(ui->groupBoxFrquency), static_cast<QWidget *>(ui->groupBoxOffset),
          static_cast<QWidget *>(ui->groupBoxAverageCount),
          static_cast<QWidget *>(ui->groupBoxRelState), static_cast<QWidget *>(ui->groupBoxSystem),
          static_cast<QWidget *>(ui->groupBoxUnit)})
        group->setEnabled(false);
}
