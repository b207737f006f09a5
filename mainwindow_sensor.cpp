// Zero and calibration: the two sensor procedures, their countdown and their results.
#include "mainwindow.h"

#include "instrumentsession.h"
#include "loadingdialog.h"
#include "operatortools.h"
#include "panelremotemeter.h"
#include "seriallogic.h"

#include <QDebug>
#include <QMessageBox>
#include <QTimer>

namespace {
// The countdown shows 30 down to 1 and times out right after showing 1.
const int countdownSeconds = 30;
// An answer quoted in a box is cut to this many characters.
const int quotedAnswerLength = 80;
} // namespace

void MainWindow::on_btnSetZero_clicked()
{
    startSensorTask(tr("Set zero"), tr("Set zero failed!"), &SerialLogic::setZero);
}

void MainWindow::on_btnCalibration_clicked()
{
    startSensorTask(tr("Calibration"), tr("Calibration failed!"), &SerialLogic::calibrate);
}

void MainWindow::startSensorTask(const QString &task, const QString &failure,
                                 void (SerialLogic::*command)())
{
    readTimer->stop();
    // The readout keeps its text, but while the sensor is busy it is no current measurement.
    session->endReading();
    sensorFailure = failure;
    sensorWaiting = true;
    // Returns at once: the result arrives through the link's signals while the dialog waits.
    (link->*command)();
    // Over already when the port was lost on the way (that box was the one report) or the
    // answer came while the command was being written.
    if (!sensorWaiting)
        return;
    loadingDialog->setTaskLabelText(task);
    loadingTimerOut();
    // One second per step, as set at construction.
    loadingTimer->start();
    // Shown before its loop starts: a splash-screen window processes events while it is first
    // shown outside the application's own loop, and a result taken then would close the dialog
    // before exec() could see it, leaving exec() waiting on a hidden dialog for good.
    loadingDialog->show();
    // A client's procedure shows the dialog (modal all the same) but runs in the event loop the
    // other clients are served from; its result ends it there.
    if (!sensorWaiting || remoteMeter->procedureIsRemote())
        return;
    loadingDialog->exec();
}

void MainWindow::loadingTimerOut()
{
    loadingDialog->setLabelText(waitSeconds);
    --waitSeconds;
    if (waitSeconds > 0)
        return;
    sensorWaiting = false;
    waitSeconds = countdownSeconds;
    loadingTimer->stop();
    loadingDialog->close();
    const QString timedOut = tr("%1 time out!").arg(loadingDialog->getTaskLabelText());
    // A client's procedure: the client is told, the window keeps polling, and the polls' own
    // silence rule judges an instrument that stopped answering.
    if (remoteMeter->procedureTimedOut(timedOut)) {
        resumePolling();
        return;
    }
    // A result that comes later is only logged (finishSensorTask). Any command sent before
    // then gives the link's wait up, so the next exchange reads its own reply.
    errorMessageBox(timedOut);
}

void MainWindow::endSensorWaitIfPortLost()
{
    // A closed port brings no result; the error box that follows is the one report.
    if (!sensorWaiting || link->isOpen())
        return;
    sensorWaiting = false;
    waitSeconds = countdownSeconds;
    loadingTimer->stop();
    loadingDialog->close();
    remoteMeter->procedureLost();
}

void MainWindow::finishSensorTask(const bool &success, const QString &text, const QString &answer)
{
    // The operator was told that the procedure timed out and the window shows the state the
    // time-out left; a result that comes only now changes neither.
    if (!sensorWaiting) {
        qWarning() << "result after the time-out, ignored:" << text;
        return;
    }
    sensorWaiting = false;
    loadingTimer->stop();
    loadingDialog->close();
    waitSeconds = countdownSeconds;
    if (remoteMeter->finishProcedure(success, text, answer)) {
        resumePolling();
        return;
    }
    if (success)
        infoMessageBox(text);
    else
        QMessageBox::warning(this, tr("Warning"), text, QMessageBox::Ok);
    resumePolling();
}

void MainWindow::updateSetZeroSuccess()
{
    // Also after the time-out: the instrument says it is zeroed, and the zero's age says so.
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

void MainWindow::updateProcedureUnrecognised(const QString &line)
{
    // No result follows such an answer: the procedure failed, and the box says what came.
    QString answer = line.trimmed();
    if (answer.size() > quotedAnswerLength)
        answer = answer.left(quotedAnswerLength) + QStringLiteral("...");
    finishSensorTask(false,
                     sensorFailure + QLatin1Char('\n')
                         + tr("The instrument answered \"%1\".").arg(answer),
                     answer);
}
