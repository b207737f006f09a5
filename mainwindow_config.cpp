// The settings file: five lines in a fixed order, read once at construction and written once at
// destruction. Not parsed by key; a line is recognised by its position.
#include "appfolders.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {
const int maximumChartPeriod = 10;
} // namespace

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

    QTextStream in(&file);
    const auto nextLine = [&in] {
        return in.readLine().remove(QLatin1Char('\n'));
    };

    // "language:" holds no "en" itself, so only an English entry selects English.
    if (nextLine().contains(QLatin1String("en")))
        emit ui->actionEN->triggered(true);
    else
        emit ui->actionCN->triggered(true);

    ipAddress = nextLine().remove(QLatin1String("IP:"));

    QString folder = nextLine().remove(QLatin1String("Path:"));
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = folders.recordBaseFolder();
    ui->lineEditPath->setText(folder);
    ui->lineEditPath->setToolTip(folder);

    const QString interval = nextLine();
    if (interval.contains(QLatin1String("Interval")))
        ui->spinBoxInterval->setValue(QString(interval).remove(QLatin1String("Interval:")).toInt());

    const QString period = nextLine();
    if (period.contains(QLatin1String("Period"))) {
        const int minutes = QString(period).remove(QLatin1String("Period:")).toInt();
        const bool inRange = minutes >= 0 && minutes <= maximumChartPeriod;
        ui->spinBoxChartPeriod->setValue(inRange ? minutes : maximumChartPeriod);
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
    // One pass of arg(), so that a "%" in the address or the folder stays as it is.
    const QString content = QStringLiteral("language:%1\nIP:%2\nPath:%3\nInterval:%4\nPeriod:%5\n")
                                .arg(languageCode, ipAddress, ui->lineEditPath->text(),
                                     QString::number(ui->spinBoxInterval->value()),
                                     QString::number(ui->spinBoxChartPeriod->value()));
    QTextStream out(&file);
    out << content;
}
