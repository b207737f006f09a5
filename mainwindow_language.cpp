// The interface language: one process-wide translator, replaced at every switch.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "portbox.h"

#include "connectdialog.h"
#include "graphicsbase.h"
#include "operatortools.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <QTranslator>

namespace {
// Owned here, not by a widget, since it serves the whole application.
QTranslator *installedTranslator = nullptr;
} // namespace

void MainWindow::on_actionCN_triggered(const bool &checked)
{
    disconnect(ui->actionEN, SIGNAL(triggered(bool)), this, SLOT(on_actionEN_triggered(bool)));
    ui->actionCN->setChecked(checked);
    ui->actionEN->setChecked(!checked);
    connect(ui->actionEN, SIGNAL(triggered(bool)), this, SLOT(on_actionEN_triggered(bool)));
    if (checked)
        switchLanguage(QStringLiteral("cn"));
}

void MainWindow::on_actionEN_triggered(const bool &checked)
{
    disconnect(ui->actionCN, SIGNAL(triggered(bool)), this, SLOT(on_actionCN_triggered(bool)));
    ui->actionEN->setChecked(checked);
    ui->actionCN->setChecked(!checked);
    connect(ui->actionCN, SIGNAL(triggered(bool)), this, SLOT(on_actionCN_triggered(bool)));
    if (checked)
        switchLanguage(QStringLiteral("en"));
}

void MainWindow::switchLanguage(const QString &code)
{
    languageCode = code;
    if (installedTranslator) {
        QCoreApplication::removeTranslator(installedTranslator);
        delete installedTranslator;
        installedTranslator = nullptr;
    }
    installedTranslator = new QTranslator;
    const QString catalogue = code == QLatin1String("cn") ? QStringLiteral(":/qm/vx_cn.qm")
                                                          : QStringLiteral(":/qm/vx_en.qm");
    // A catalogue that does not load leaves the source texts in place.
    if (installedTranslator->load(catalogue))
        QCoreApplication::installTranslator(installedTranslator);

    // The unit list is filled anew with the form's texts; the frequency keeps its unit, its
    // value and its digits, so the unit handler does not run meanwhile.
    const int unitIndex = ui->comboBoxUnit->currentIndex();
    {
        const QSignalBlocker quietUnits(ui->comboBoxUnit);
        ui->retranslateUi(this);
        rebuildUnitList();
        ui->comboBoxUnit->setCurrentIndex(unitIndex);
    }
    // The form's texts leave the readout empty until the next reading; the session's reading
    // stays what it is.
    PortBox::retranslateDemoEntry(ui->comboBoxCom);
    connectDialog->retranslate();
    trendChart->retranslate();
    operatorTools->retranslate();
    showRecordState();
    retranslateStatusBar();
    showRemoteState();
    showRelativeReference();
}
