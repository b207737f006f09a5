// Zero and calibration: the two sensor procedures, the question before the operator's own,
// their countdown and their results. The meter control runs them, the operator's and remote
// clients' alike; the window shows the countdown for each and a box for the operator's own.
#include "mainwindow.h"

#include "loadingdialog.h"
#include "metercontrol.h"
#include "operatortools.h"

#include <QCheckBox>
#include <QDebug>
#include <QMessageBox>
#include <QTimer>

#include <memory>
#include <optional>

namespace {
// The countdown shows 30 down to 1 and times out right after showing 1.
const int countdownSeconds = 30;
// An answer quoted in a box is cut to this many characters.
const int quotedAnswerLength = 80;
} // namespace

void MainWindow::on_btnSetZero_clicked()
{
    startSensorTask(true);
}

void MainWindow::on_btnCalibration_clicked()
{
    startSensorTask(false);
}

QString MainWindow::sensorTaskName(bool zeroing) const
{
    return zeroing ? tr("Set zero") : tr("Calibration");
}

bool MainWindow::confirmSensorTask(bool zeroing)
{
    const OperatorSettings &asks = operatorTools->settings();
    if (!(zeroing ? asks.askBeforeZero : asks.askBeforeCalibration))
        return true;
    // A zero with RF on the sensor, or a calibration away from the reference, succeeds and is
    // wrong: the instrument cannot tell. The reading goes on behind the box.
    QMessageBox box(QMessageBox::Question, sensorTaskName(zeroing),
                    zeroing ? tr("Remove the RF signal from the sensor before zeroing.")
                            : tr("Connect the sensor to the reference output before calibrating."),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    auto *dontAsk = new QCheckBox(tr("Do not ask again"), &box);
    box.setCheckBox(dontAsk);
    if (box.exec() != QMessageBox::Ok)
        return false;
    // Declined for good only with the procedure gone ahead; a cancel keeps asking.
    if (dontAsk->isChecked())
        operatorTools->stopAskingBefore(zeroing);
    // The box let the link go on: it may have closed, or a client taken the lock, meanwhile.
    return control->isOpen() && !remoteLocked();
}

void MainWindow::startSensorTask(bool zeroing)
{
    if (!control->isOpen() || !confirmSensorTask(zeroing))
        return;
    // A result is taken inside the link's read of it: a box opened there would leave every reply
    // behind it unread (the port tells of new bytes only once that read has returned), so the
    // polls under the box would go unanswered. Its box waits for the countdown's loop to return.
    // A wait that ran out is shown at once: its box closes the port before anything queued goes.
    const auto inLoop = std::make_shared<bool>(true);
    const auto ended = std::make_shared<std::optional<LinkResult>>();
    const LinkDone done = [this, zeroing, inLoop, ended](const LinkResult &result) {
        if (*inLoop && result.outcome != LinkResult::Unanswered) {
            *ended = result;
            closeCountdown();
            return;
        }
        finishSensorTask(zeroing, result);
    };
    // Asked first, so that the reading ends with the press: showing the countdown processes
    // events (a splash-screen window does while it is first shown outside the application's own
    // loop), and a record row written then must not hold what was measured before. The command
    // goes out as soon as the exchange under way (if any) has ended; the countdown ends the
    // wait, not the control.
    if (zeroing)
        control->zero(QString(), 0, done);
    else
        control->calibrate(QString(), 0, done);
    // A result taken while the countdown is first shown closes it before its loop starts.
    if (!*ended)
        showCountdown(zeroing);
    if (loadingDialog->isVisible())
        loadingDialog->exec();
    *inLoop = false;
    if (*ended)
        finishSensorTask(zeroing, **ended);
}

void MainWindow::showCountdown(bool zeroing)
{
    waitSeconds = countdownSeconds;
    // The operator cannot act on the window meanwhile, whoever asked for the procedure.
    loadingDialog->setWindowModality(Qt::ApplicationModal);
    loadingDialog->setTaskLabelText(sensorTaskName(zeroing));
    loadingTimerOut();
    // One second per step, as set at construction.
    loadingTimer->start();
    loadingDialog->show();
}

void MainWindow::procedureStartedSlot(bool zeroing, const QString &client)
{
    // A client's procedure shows the same countdown as the operator's own, without a loop of
    // its own; the operator's is up already.
    if (!client.isEmpty())
        showCountdown(zeroing);
}

void MainWindow::loadingTimerOut()
{
    loadingDialog->setLabelText(waitSeconds);
    --waitSeconds;
    if (waitSeconds > 0)
        return;
    // The wait is over: the procedure ends unanswered, and whoever asked for it hears so.
    closeCountdown();
    control->abandonProcedure();
}

void MainWindow::closeCountdown()
{
    waitSeconds = countdownSeconds;
    loadingTimer->stop();
    loadingDialog->close();
}

QString MainWindow::procedureText(bool zeroing, const LinkResult &result) const
{
    const QString failure = zeroing ? tr("Set zero failed!") : tr("Calibration failed!");
    switch (result.outcome) {
    case LinkResult::Confirmed:
        return zeroing ? tr("Set zero success!") : tr("Calibration success!");
    case LinkResult::Unanswered:
        return tr("%1 time out!").arg(sensorTaskName(zeroing));
    case LinkResult::Refused:
        break;
    case LinkResult::LinkLost:
    case LinkResult::Stopped:
        return QString();
    }
    // The instrument's failure line says no more than the box does; anything else it sent
    // instead of a result is quoted.
    const bool ownFailure = result.answer.compare(zeroing ? QLatin1String("RETURN:CAL:ZERO:FAIL")
                                                          : QLatin1String("RETURN:CAL:FAIL"),
                                                  Qt::CaseInsensitive)
        == 0;
    if (ownFailure || result.answer.isEmpty())
        return failure;
    QString answer = result.answer.trimmed();
    if (answer.size() > quotedAnswerLength)
        answer = answer.left(quotedAnswerLength) + QStringLiteral("...");
    return failure + QLatin1Char('\n') + tr("The instrument answered \"%1\".").arg(answer);
}

void MainWindow::procedureEndedSlot(bool zeroing, const LinkResult &result, const QString &client)
{
    closeCountdown();
    // Only a zero the instrument confirmed as a zero starts the zero's age.
    if (zeroing && result.confirmed())
        operatorTools->zeroSucceeded();
    // A client's outcome goes into the status bar, naming the client; the client hears it
    // itself.
    const QString text = procedureText(zeroing, result);
    if (!client.isEmpty() && !text.isEmpty())
        showSettingNote(tr("%1 (remote %2)").arg(text.simplified(), client));
}

void MainWindow::finishSensorTask(bool zeroing, const LinkResult &result)
{
    // Also for a procedure that never started (the link lost while it waited its turn).
    closeCountdown();
    const QString text = procedureText(zeroing, result);
    switch (result.outcome) {
    case LinkResult::Confirmed:
        infoMessageBox(text);
        return;
    case LinkResult::Refused:
        QMessageBox::warning(this, tr("Warning"), text, QMessageBox::Ok);
        return;
    case LinkResult::Unanswered:
        // A result that comes later belongs to no one: the port closes with the box.
        errorMessageBox(text);
        return;
    case LinkResult::LinkLost:
    case LinkResult::Stopped:
        // A lost port has its own box; a close was the operator's.
        return;
    }
}
