// The settings file: five lines in a fixed order, read once at construction and written once at
// destruction. Not parsed by key; a line is recognised by its position.
#include "appfolders.h"
#include "mainwindow.h"
#include "settingsfile.h"
#include "ui_mainwindow.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

// Both routines leave the current directory at the folder beside which the panel keeps its
// files (the program's folder when portable), as the folder chooser starts there.
void MainWindow::readConfig()
{
    const AppFolders &folders = AppFolders::current();
    QDir().mkpath(folders.recordBaseFolder());
    QDir::setCurrent(folders.recordBaseFolder());
    QFile file(folders.configFile());
    if (!file.open(QIODevice::ReadOnly)) {
        // First run: English, construction values for everything else.
        emit ui->actionEN->triggered(true);
        return;
    }

    const StoredSettings stored = readStoredSettings(file);
    if (stored.english)
        emit ui->actionEN->triggered(true);
    else
        emit ui->actionCN->triggered(true);

    ipAddress = stored.ipAddress;

    QString folder = stored.recordFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = folders.recordBaseFolder();
    ui->lineEditPath->setText(folder);
    ui->lineEditPath->setToolTip(folder);

    if (stored.interval)
        ui->spinBoxInterval->setValue(*stored.interval);
    if (stored.chartPeriod) {
        ui->spinBoxChartPeriod->setValue(*stored.chartPeriod);
        on_btnSetChartPeriod_clicked();
    }
}

void MainWindow::writeConfig()
{
    const AppFolders &folders = AppFolders::current();
    QDir::setCurrent(folders.recordBaseFolder());
    QDir().mkpath(folders.configFolder());
    QFile file(folders.configFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "settings not saved:" << file.fileName() << file.errorString();
        return;
    }
    QTextStream out(&file);
    out << storedSettingsText(languageCode, ipAddress, ui->lineEditPath->text(),
                              ui->spinBoxInterval->value(), ui->spinBoxChartPeriod->value());
}
