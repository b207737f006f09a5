// Data recording: one CSV row per interval into a file per day, and the record folder.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "datarecorder.h"
#include "metercontrol.h"
#include "metricspublisher.h"
#include "numericsample.h"
#include "operatortools.h"
#include "statesample.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace {
const char *const recordFolderName = "DataRecord";
// How often rows that the folder did not take are tried again.
const int recordRetryMs = 10000;
} // namespace

void MainWindow::initRecorder()
{
    recorder = new DataRecorder(this);
    askForFolder = [](QWidget *parent, const QString &caption, const QString &startFolder) {
        return QFileDialog::getExistingDirectory(parent, caption, startFolder,
                                                 QFileDialog::ShowDirsOnly);
    };

    labelRecordState = new QLabel(this);
    labelRecordState->setObjectName(QStringLiteral("labelRecordState"));
    labelRecordState->hide();
    ui->statusBar->addPermanentWidget(labelRecordState);

    recordRetryTimer = new QTimer(this);
    recordRetryTimer->setObjectName(QStringLiteral("recordRetryTimer"));
    recordRetryTimer->setInterval(recordRetryMs);
    connect(recordRetryTimer, SIGNAL(timeout()), this, SLOT(retryRecordSlot()));

    // A chart picture tells what the instrument held and is suggested beside the record.
    operatorTools->setPictureSource(&control->state(), [this] { return ui->lineEditPath->text(); });
    // The numeric record beside the day file, as Options say.
    setNumericRecord(operatorTools->settings().numericRecord);
    connect(operatorTools, &OperatorTools::settingsApplied, this,
            [this] { setNumericRecord(operatorTools->settings().numericRecord); });
}

void MainWindow::setFolderQuestion(const FolderQuestion &question)
{
    askForFolder = question;
}

void MainWindow::setNumericRecord(bool on)
{
    if (on == bool(numericRecorder))
        return;
    if (on) {
        numericRecorder = new NumericRecorder(this);
        return;
    }
    delete numericRecorder; // a last attempt at the rows that wait
    numericRecorder = nullptr;
    showRecordState();
}

void MainWindow::saveValue()
{
    readBackForRow([this] {
        // The settings the reading was taken at and the reading, as the control holds them.
        const RecordSample sample = sampleOf(control->state());
        const QDateTime now = QDateTime::currentDateTime();
        recorder->record(ui->lineEditPath->text(), sample, now);
        if (numericRecorder) {
            // Beside it, the same moment in numbers, with the table and the zero's age.
            const TableOffset &table = operatorTools->tableOffset();
            const QDateTime zeroedAt
                = control->isOpen() ? operatorTools->lastZeroTime() : QDateTime();
            numericRecorder->record(
                ui->lineEditPath->text(),
                numericSampleOf(control->state(), table.isActive() ? table.table().path : QString(),
                                zeroedAt),
                now);
        }
        control->rowTaken();
        metrics->rowRecorded(sample.readingCurrent, recorder->pendingRows());
        showRecordState();
    });
}

void MainWindow::retryRecordSlot()
{
    recorder->writePending(ui->lineEditPath->text());
    if (numericRecorder)
        numericRecorder->writePending(ui->lineEditPath->text());
    showRecordState();
}

void MainWindow::showRecordState()
{
    const int numericWaiting = numericRecorder ? numericRecorder->pendingRows() : 0;
    const int waiting = recorder->pendingRows() + numericWaiting;
    if (waiting == 0) {
        recordRetryTimer->stop();
        labelRecordState->hide();
        return;
    }
    // A note, not a box: a box would hold up the panel, and the rows are kept meanwhile. It
    // says why and where, as the system put it ("No space left on device"), in a sentence.
    const bool dayFileFails = recorder->pendingRows() > 0;
    QString reason = dayFileFails ? recorder->failureReason() : numericRecorder->failureReason();
    const QString file = dayFileFails ? recorder->failedFile() : numericRecorder->failedFile();
    if (reason.size() > 1 && reason.at(0).isUpper() && reason.at(1).isLower())
        reason[0] = reason.at(0).toLower();
    const QString rows = waiting == 1 ? tr("1 row waiting") : tr("%1 rows waiting").arg(waiting);
    const QString note = reason.isEmpty()
        ? tr("Recording failed: %1").arg(rows)
        : tr("Recording failed: %1, %2 (%3)").arg(reason, file, rows);
    labelRecordState->setText(
        QStringLiteral("<font color = red>%1</font>").arg(note.toHtmlEscaped()));
    labelRecordState->setToolTip(note);
    labelRecordState->show();
    if (!recordRetryTimer->isActive())
        recordRetryTimer->start();
}

void MainWindow::on_btnPath_clicked()
{
    // Opens where the rows go now, or as near to it as still exists.
    QString start = ui->lineEditPath->text();
    while (!start.isEmpty() && !QFileInfo(start).isDir() && QFileInfo(start).path() != start)
        start = QFileInfo(start).path();
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QStringLiteral("./");
    QString folder = askForFolder(this, tr("Choose the Record Folder"), start);
    if (folder.isEmpty()) {
        QMessageBox::warning(this, tr("Save Dir"), tr("No directory selected."), QMessageBox::Ok);
        return;
    }
    if (!folder.endsWith(QLatin1String(recordFolderName))) {
        // Made inside the chosen folder; the current directory, and with it the log folder,
        // stays where it is.
        QDir(folder).mkdir(QLatin1String(recordFolderName));
        folder = QDir(folder).filePath(QLatin1String(recordFolderName));
    }
    ui->lineEditPath->setText(folder);
    ui->lineEditPath->setToolTip(folder);
    if (recorder->pendingRows() > 0 || (numericRecorder && numericRecorder->pendingRows() > 0))
        retryRecordSlot();
}

void MainWindow::on_btnReset_clicked()
{
    saveValue();
    saveTimer->start(ui->spinBoxInterval->value() * 60000);
}
