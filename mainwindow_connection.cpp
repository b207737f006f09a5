// The connection workflow: opening and closing the link, the questions asked right after an
// open, the connection state in the status bar, the port list and the two message boxes.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "connectdialog.h"
#include "demoinstrument.h"
#include "graphicsbase.h"
#include "portbox.h"
#include "portcatalogue.h"
#include "seriallogic.h"

#include <QDebug>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace {
const int buttonBaudRate = 115200;
// The link closes its port 1000 ms after closePort(); the demo program must outlive that, or
// the still open port would see a hang-up.
const int demoStopDelayMs = 1500;
} // namespace

void MainWindow::on_btnOpen_clicked()
{
    if (openPort(PortBox::chosenPort(ui->comboBoxCom), buttonBaudRate)) {
        ui->comboBoxCom->setEnabled(false);
        ui->btnOpen->setEnabled(false);
        ui->btnClose->setEnabled(true);
    }
}

void MainWindow::on_btnClose_clicked()
{
    readingCurrent = false;
    readTimer->stop();
    saveTimer->stop();
    link->closePort();
    setGroupsEnabled(false);
    labelState->setText(tr("<font color = red>Close</font>"));
    ui->comboBoxCom->setEnabled(true);
    ui->btnOpen->setEnabled(true);
    ui->btnClose->setEnabled(false);
    trendRunning = false;
    trendSeconds = 0.0;
    scheduleDemoStop();
}

void MainWindow::on_actionOpen_triggered()
{
    connectDialog->show();
}

void MainWindow::on_actionClose_triggered()
{
    readingCurrent = false;
    link->closePort();
    setGroupsEnabled(false);
    labelState->setText(tr("<font color = red>Close</font>"));
    scheduleDemoStop();
}

bool MainWindow::openPort(const QString &port, const int &baudRate)
{
    // Only this step knows about the demo: its entry becomes the device path of a running
    // simulated instrument, which then opens like any serial port.
    const bool demoChosen = PortCatalogue::isDemoEntry(port);
    QString device = port;
    if (demoChosen) {
        device = demo->start();
        if (device.isEmpty()) {
            errorMessageBox(demo->errorString());
            showFailedOpen(port, baudRate);
            return false;
        }
    }

    // On failure the link has already reported why, through the error box.
    const bool ok = link->openPort(device, baudRate);
    // The link has let go of any earlier device; a demo that is no longer in use ends.
    if (demo->isRunning() && (!demoChosen || !ok))
        demo->stop();
    if (!ok) {
        showFailedOpen(port, baudRate);
        return false;
    }

    qDebug() << "open success: " << port << baudRate;
    setGroupsEnabled(true);
    labelPort->setText(tr("%1/%2").arg(port).arg(baudRate));
    labelState->setText(tr("<font color = blue>Open</font>"));
    ui->actionStart->setEnabled(true);
    ui->actionStop->setEnabled(true);
    ui->actionIP_Config->setEnabled(true);

    link->queryIDN();
    link->queryFrequency();
    link->queryAverageCount();
    link->queryMeasureState();
    link->queryOffset();
    link->queryPowerUnit();

    readTimer->start(500);
    saveTimer->start(ui->spinBoxInterval->value() * 60000);
    QTimer::singleShot(1000, this, SLOT(saveValue()));
    trendChart->clearChartData(1);
    trendRunning = true;
    trendSeconds = 0.0;
    freshReading = false;
    return true;
}

void MainWindow::showFailedOpen(const QString &port, const int &baudRate)
{
    setGroupsEnabled(false);
    labelPort->setText(tr("%1/%2").arg(port).arg(baudRate));
    labelState->setText(tr("<font color = red>Close</font>"));
    ui->actionStart->setEnabled(false);
    ui->actionStop->setEnabled(false);
    ui->actionIP_Config->setEnabled(false);
}

void MainWindow::scheduleDemoStop()
{
    if (demo->isRunning())
        QTimer::singleShot(demoStopDelayMs, this, SLOT(stopDemoIfClosedSlot()));
}

void MainWindow::stopDemoIfClosedSlot()
{
    // A reopen in the meantime keeps the demo in use.
    if (!link->isOpen())
        demo->stop();
}

void MainWindow::updateIDN(const QString &idn)
{
    labelIdn->setText(idn);
    resumePolling();
}

void MainWindow::errorMessageBox(const QString &error)
{
    readingCurrent = false;
    readTimer->stop();
    setGroupsEnabled(false);
    labelState->setText(tr("<font color = red>Close</font>"));
    ui->comboBoxCom->setEnabled(true);
    ui->btnOpen->setEnabled(true);
    ui->btnClose->setEnabled(false);
    ++errorBoxCount;
    QMessageBox::warning(this, tr("Note"), error, QMessageBox::Ok);
}

void MainWindow::infoMessageBox(const QString &info)
{
    QMessageBox::information(this, tr("Info"), info, QMessageBox::Ok);
}

void MainWindow::refreshPortList(const QStringList &present)
{
    if (present == portNames)
        return;
    portNames = present;

    PortBox::refill(ui->comboBoxCom, present);
}
