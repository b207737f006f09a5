// The connection workflow: opening and closing the link, the questions asked right after an
// open, the connection state in the status bar, the port list and the two message boxes.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "connectdialog.h"
#include "demoinstrument.h"
#include "graphicsbase.h"
#include "metercontrol.h"
#include "metricspublisher.h"
#include "operatortools.h"
#include "portbox.h"
#include "portcatalogue.h"
#include "seriallogic.h"
#include "sharedportlist.h"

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
    openWithButton(PortBox::chosenPort(ui->comboBoxCom));
}

void MainWindow::openWithButton(const QString &port)
{
    if (openPort(port, buttonBaudRate)) {
        ui->comboBoxCom->setEnabled(false);
        ui->btnOpen->setEnabled(false);
        ui->btnClose->setEnabled(true);
    }
}

void MainWindow::on_btnClose_clicked()
{
    saveTimer->stop();
    control->close();
    setGroupsEnabled(false);
    showLinkState(false);
    forgetInstrumentShown();
    ui->comboBoxCom->setEnabled(true);
    ui->btnOpen->setEnabled(true);
    ui->btnClose->setEnabled(false);
    trendRunning = false;
    trendSeconds = 0.0;
    showNoReading();
    operatorTools->linkClosed();
    scheduleDemoStop();
}

void MainWindow::on_actionOpen_triggered()
{
    connectDialog->show();
}

void MainWindow::on_actionClose_triggered()
{
    // The connection buttons and the record stay as they are; the instrument is let go of.
    control->close();
    setGroupsEnabled(false);
    showLinkState(false);
    forgetInstrumentShown();
    showNoReading();
    operatorTools->linkClosed();
    scheduleDemoStop();
}

void MainWindow::reopenPortSlot(const QString &port)
{
    qInfo() << "reopen after the port came back:" << port;
    openWithButton(port);
}

bool MainWindow::openPort(const QString &port, const int &baudRate)
{
    // Only this step knows about the demo: its entry becomes the device path of a running
    // simulated instrument, which then opens like any serial port.
    const bool demoChosen = PortCatalogue::isDemoEntry(port);
    chosenPort = port;
    openedDevice = port;
    if (demoChosen) {
        openedDevice = demo->start();
        if (openedDevice.isEmpty()) {
            errorMessageBox(demo->errorString());
            showFailedOpen(port, baudRate);
            return false;
        }
    }

    // On failure the control has already reported why, through the error box.
    openingBaudRate = baudRate;
    const bool ok = control->open(openedDevice, baudRate);
    // The link has let go of any earlier device; a demo that is no longer in use ends.
    if (demo->isRunning() && (!demoChosen || !ok))
        demo->stop();
    if (!ok) {
        showFailedOpen(port, baudRate);
        return false;
    }

    qDebug() << "port open, asking the instrument: " << port << baudRate;
    showSettingNote(QString());
    setGroupsEnabled(true);
    showPort(port, baudRate);
    showLinkState(true);
    ui->actionStart->setEnabled(true);
    ui->actionStop->setEnabled(true);
    ui->actionIP_Config->setEnabled(true);
    return true;
}

void MainWindow::openedSlot()
{
    const bool demoChosen = PortCatalogue::isDemoEntry(chosenPort);
    qDebug() << "open success: " << chosenPort << openingBaudRate;
    // The table's offset goes out after the questions, which read the frequency it needs, and
    // before the first poll.
    sendTableOffset();
    control->startPolling();
    saveTimer->start(ui->spinBoxInterval->value() * 60000);
    QTimer::singleShot(1000, this, SLOT(saveValue()));
    restartTrend();
    // Remembered for the next start; the demo's pseudo-terminal is never what was chosen.
    ipAddress = chosenPort;
    operatorTools->linkOpened(demoChosen ? QString() : chosenPort);
    metrics->setIdentity(control->state().identity());
    trendRunning = true;
}

void MainWindow::openFailedSlot(MeterControl::OpenEnd end, const QString &reason)
{
    switch (end) {
    case MeterControl::OpenEnd::PortNotOpened:
        // openPort() shows the failed open once this returns.
        errorMessageBox(reason);
        return;
    case MeterControl::OpenEnd::NoAnswer:
    case MeterControl::OpenEnd::Refused:
        // Whatever is on this port, it is no instrument the panel can show: the port did not
        // open. Shown as it stands, the construction values would pass for its settings.
        errorMessageBox(QStringLiteral("Failed to open %1").arg(chosenPort) + QLatin1Char('\n')
                        + tr("The device on this port did not answer as the power meter does."));
        break;
    case MeterControl::OpenEnd::LinkFailed:
        // A vanished device, a send that failed: the box says so, and the open ends there.
        errorMessageBox(reason);
        break;
    }
    abandonOpen(chosenPort, openingBaudRate, PortCatalogue::isDemoEntry(chosenPort));
}

void MainWindow::lostSlot(const QString &reason)
{
    // The port went away (an unplug) or could not be written: the control has closed it.
    operatorTools->linkLost();
    errorMessageBox(reason);
}

void MainWindow::silentSlot()
{
    // Each further poll would wait for another read wait, for ever: the link ends as after any
    // link error, the record goes on with empty power fields.
    errorMessageBox(tr("The instrument does not answer."));
}

void MainWindow::abandonOpen(const QString &port, const int &baudRate, const bool &demoChosen)
{
    control->close();
    // Only after the port has let go, so the demo's end is no hang-up on an open port.
    if (demoChosen)
        demo->stop();
    showFailedOpen(port, baudRate);
    ui->comboBoxCom->setEnabled(true);
    ui->btnOpen->setEnabled(true);
    ui->btnClose->setEnabled(false);
    showNoReading();
}

void MainWindow::showFailedOpen(const QString &port, const int &baudRate)
{
    setGroupsEnabled(false);
    // The port tried, closed; no identity of an instrument that was open before.
    forgetInstrumentShown();
    showPort(port, baudRate);
    showLinkState(false);
    ui->actionStart->setEnabled(false);
    ui->actionStop->setEnabled(false);
    ui->actionIP_Config->setEnabled(false);
}

void MainWindow::showLinkState(const bool &open)
{
    labelState->setText(open ? tr("<font color = blue>Open</font>")
                             : tr("<font color = red>Close</font>"));
}

void MainWindow::showPort(const QString &port, const int &baudRate)
{
    // The demo entry is kept untranslated, so that a language switch names it anew.
    const bool demoShown = PortCatalogue::isDemoEntry(port);
    shownPort = demoShown ? PortCatalogue::untranslatedDemoEntry() : port;
    shownBaudRate = baudRate;
    const QString name = demoShown ? PortCatalogue::demoEntry() : port;
    labelPort->setText(port.isEmpty() ? QString() : tr("%1/%2").arg(name).arg(baudRate));
}

void MainWindow::forgetInstrumentShown()
{
    labelIdn->clear();
    showPort(QString(), 0);
}

void MainWindow::retranslateStatusBar()
{
    showLinkState(control->isOpen() || control->isOpening());
    showPort(shownPort, shownBaudRate);
    if (settingNote)
        showSettingNote(settingNote, settingNoteDeadline.remainingTime());
}

void MainWindow::scheduleDemoStop()
{
    if (demo->isRunning())
        QTimer::singleShot(demoStopDelayMs, this, SLOT(stopDemoIfClosedSlot()));
}

void MainWindow::stopDemoIfClosedSlot()
{
    // A reopen in the meantime keeps the demo in use.
    if (!control->link()->isOpen())
        demo->stop();
}

void MainWindow::updateIDN(const QString &idn)
{
    labelIdn->setText(idn);
}

void MainWindow::errorMessageBox(const QString &error)
{
    // The closed look always means a closed port: no face may go on talking to an instrument
    // the operator was told is gone.
    const bool wasOpen = control->isOpen() || control->isOpening();
    control->close();
    setGroupsEnabled(false);
    showLinkState(false);
    ui->comboBoxCom->setEnabled(true);
    ui->btnOpen->setEnabled(true);
    ui->btnClose->setEnabled(false);
    showNoReading();
    if (wasOpen || !control->link()->isOpen())
        forgetInstrumentShown();
    // The link names the device it opened, by path or by the port's short name; for the demo
    // that is a pseudo-terminal the operator never saw, so the box names the entry chosen.
    QString text = error;
    if (!openedDevice.isEmpty() && openedDevice != chosenPort) {
        text.replace(openedDevice, chosenPort);
        const QString shortName = control->portName();
        if (!shortName.isEmpty() && openedDevice.endsWith(shortName))
            text.replace(shortName, chosenPort);
    }
    QMessageBox::warning(this, tr("Note"), text, QMessageBox::Ok);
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

    // Both boxes offer the same list; what tells its ports apart came with the listing.
    PortBox::refill(ui->comboBoxCom, present, portList->descriptions());
    connectDialog->refreshPorts(present, portList->descriptions());
}
