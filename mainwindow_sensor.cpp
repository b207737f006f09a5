// Zero and calibration: the two sensor procedures, their countdown and their results.
#include "mainwindow.h"

#include "loadingdialog.h"
#include "operatortools.h"
#include "seriallogic.h"

#include <QMessageBox>
#include <QTimer>

namespace {
// The countdown shows 30 down to 1 and times out right after showing 1.
const int countdownSeconds = 30;
} // namespace

void MainWindow::on_btnSetZero_clicked()
{
    startSensorTask(tr("Set zero"), &SerialLogic::setZero);
}

void MainWindow::on_btnCalibration_clicked()
{
    startSensorTask(tr("Calibration"), &SerialLogic::calibrate);
}

void MainWindow::startSensorTask(const QString &task, void (SerialLogic::*command)())
{
    readTimer->stop();
    // The readout keeps its text, but while the sensor is busy it is no current measurement.
    readingCurrent = false;
    operatorTools->sensorTaskStarted();
    // Returns at once: the result arrives through the link's signals while the dialog waits.
    (link->*command)();
    loadingDialog->setTaskLabelText(task);
    loadingTimerOut();
    // One second per step, as set at construction.
    loadingTimer->start();
    loadingDialog->exec();
}

void MainWindow::loadingTimerOut()
{
    loadingDialog->setLabelText(waitSeconds);
    --waitSeconds;
    if (waitSeconds > 0)
        return;
    waitSeconds = countdownSeconds;
    loadingTimer->stop();
    loadingDialog->close();
    // The link keeps listening: a result that comes later still ends up in its slot. Any
    // command sent before then gives the wait up, so the next exchange reads its own reply.
    errorMessageBox(tr("%1 time out!").arg(loadingDialog->getTaskLabelText()));
}

void MainWindow::finishSensorTask(const bool &success, const QString &text)
{
    // Also run for a result after the time-out, when stopping and closing change nothing.
    loadingTimer->stop();
    loadingDialog->close();
    waitSeconds = countdownSeconds;
    if (success)
        infoMessageBox(text);
    else
        QMessageBox::warning(this, tr("Warning"), text, QMessageBox::Ok);
    resumePolling();
}

void MainWindow::updateSetZeroSuccess()
{
    operatorTools->zeroSucceeded();
    finishSensorTask(true, tr("Set zero success!"));
}

void MainWindow::updateSetZeroFailed()
{
    finishSensorTask(false, tr("Set zero failed!"));
}

void MainWindow::updateCalibrationSuccess()
{
    finishSensorTask(true, tr("Calibration success!"));
}

void MainWindow::updateCalibrationFailed()
{
    finishSensorTask(false, tr("Calibration failed!"));
}
