// Data recording: one CSV row per interval into a file per day, and the record folder.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "datarecorder.h"
#include "operatortools.h"

#include <QDir>
#include <QFileDialog>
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
}

void MainWindow::setFolderQuestion(const FolderQuestion &question)
{
    askForFolder = question;
}

void MainWindow::saveValue()
{
    readBackForRow();
    RecordSample sample;
    // The settings the reading was taken at, as the instrument reported them.
    if (confirmedFrequency && confirmedFrequency->isValid()) {
        sample.frequency = confirmedFrequency->value();
        sample.frequencyUnit = confirmedFrequency->unitText();
    }
    sample.offset = confirmedOffset;
    sample.readingCurrent = readingCurrent;
    sample.power = ui->labelCurrentPower->text();
    sample.convertedPower = ui->labelShowText->text();
    recorder->record(ui->lineEditPath->text(), sample);
    frequencySinceRow = false;
    offsetSinceRow = false;
    operatorTools->rowRecorded(readingCurrent, recorder->pendingRows());
    showRecordState();
}

void MainWindow::retryRecordSlot()
{
    recorder->writePending(ui->lineEditPath->text());
    showRecordState();
}

void MainWindow::showRecordState()
{
    const int waiting = recorder->pendingRows();
    if (waiting == 0) {
        recordRetryTimer->stop();
        labelRecordState->hide();
        return;
    }
    // A note, not a box: a box would hold up the panel, and the rows are kept meanwhile.
    labelRecordState->setText(QStringLiteral("<font color = red>%1</font>")
                                  .arg(tr("Recording failed: %1 rows waiting").arg(waiting)));
    labelRecordState->show();
    if (!recordRetryTimer->isActive())
        recordRetryTimer->start();
}

void MainWindow::on_btnPath_clicked()
{
    QString folder = askForFolder(this, tr("Save Dir"), QStringLiteral("./"));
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
    if (recorder->pendingRows() > 0)
        retryRecordSlot();
}

void MainWindow::on_btnReset_clicked()
{
    saveValue();
    saveTimer->start(ui->spinBoxInterval->value() * 60000);
}
