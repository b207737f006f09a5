#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "appfolders.h"
#include "connectdialog.h"
#include "demoinstrument.h"
#include "graphicsbase.h"
#include "helpmenu.h"
#include "meterstate.h"
#include "metercontrol.h"
#include "keyboardaccess.h"
#include "loadingdialog.h"
#include "metricspublisher.h"
#include "operatortools.h"
#include "portbox.h"
#include "portwatcher.h"
#include "remotelock.h"
#include "remoteserver.h"
#include "scrollcolumn.h"
#include "seriallogic.h"
#include "sharedportlist.h"
#include "statisticsrow.h"
#include "sweepdialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const char *const timeFormat = "yyyy-MM-dd hh:mm:ss";
const int windowWidth = 1120;
const int windowHeight = 800;
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    initForm();
    setWindowTitle(tr("OMX731 Power Meter"));
    ui->mainToolBar->hide();
    readConfig();
    // The state in the language chosen now (the label was made before the catalogue was in).
    labelState->setText(tr("<font color = red>Close</font>"));

    PortBox::preselect(ui->comboBoxCom, ipAddress);

    // A preset for the field; the session knows nothing of it.
    updateFrequency(50.0, QStringLiteral("MHz"));
}

MainWindow::~MainWindow()
{
    writeConfig();
    // A sweep under way ends first: the generator's output off while the control is still here.
    delete sweepDialog;
    sweepDialog = nullptr;
    // Nothing the link, a timer or the remote server reports may reach this window while its
    // children go.
    disconnect(control, nullptr, this, nullptr);
    disconnect(link, nullptr, this, nullptr);
    disconnect(&control->state(), nullptr, this, nullptr);
    disconnect(remoteServer, nullptr, this, nullptr);
    disconnect(remoteServer->lock(), nullptr, this, nullptr);
    clockTimer->stop();
    control->stopPolling();
    loadingTimer->stop();
    saveTimer->stop();
    delete ui;
}

void MainWindow::initForm()
{
    resize(windowWidth, windowHeight);
    setMinimumSize(windowWidth, windowHeight);
    setWindowTitle(tr("OMX731 Power Meter"));
    // A window lower than the controls scrolls them; a wider or higher one gives the room to
    // the readout and the chart (ScreenFit, at start).
    ScrollColumn::wrap(ui->horizontalLayoutColumns, ui->verticalLayout, ui->centralWidget);
    ui->horizontalLayoutColumns->setStretch(1, 1);
    initLink();
    ui->groupBoxChart->show();
    ui->frameChart->show();
    initChart();
    initConnectDialog();
    initLoadingDialog();
    initControls();
    initTimers();
    initStatusBar();
    initRecorder();

    // Keys for the main controls (their tool tips name them), F10 for the menu bar, and the
    // Help menu last in it.
    KeyboardAccess::addButtonKey(this, ui->btnOpen, QKeySequence(Qt::CTRL + Qt::Key_O));
    KeyboardAccess::addButtonKey(this, ui->btnClose, QKeySequence(Qt::CTRL + Qt::Key_W));
    KeyboardAccess::addButtonKey(this, ui->btnSetZero, QKeySequence(Qt::CTRL + Qt::Key_0));
    KeyboardAccess::addButtonKey(this, ui->btnCalibration, QKeySequence(Qt::CTRL + Qt::Key_K));
    KeyboardAccess::addMenuBarKey(this);
    new HelpMenu(this, link, [this] { return control->isOpen(); });
    initRemote();
}

void MainWindow::initLink()
{
    // The one control that drives the instrument; the window asks it and follows what it and
    // its link report.
    control = new MeterControl(this);
    link = control->link();
    connect(control, &MeterControl::opened, this, &MainWindow::openedSlot);
    connect(control, &MeterControl::openFailed, this, &MainWindow::openFailedSlot);
    connect(control, &MeterControl::lost, this, &MainWindow::lostSlot);
    connect(control, &MeterControl::silent, this, &MainWindow::silentSlot);
    connect(control, &MeterControl::settingsAskedAgain, this, [this] { sendTableOffset(); });
    connect(control, &MeterControl::procedureStarted, this, &MainWindow::procedureStartedSlot);
    connect(control, &MeterControl::procedureEnded, this, &MainWindow::procedureEndedSlot);
    // Whatever ended the reading (a setting, a procedure, the link), the readout says so.
    connect(&control->state(), &MeterState::readingEnded, this, &MainWindow::showNoReading);
    connect(&control->state(), &MeterState::overRangeChanged, this, &MainWindow::showReadout);
    connect(&control->state(), &MeterState::relativeReferenceChanged, this,
            &MainWindow::showRelativeReference);
    followUnknownSettings();
    connect(link, SIGNAL(updateIDN(QString)), this, SLOT(updateIDN(QString)));
    connect(link, SIGNAL(updateFrequency(double, QString)), this,
            SLOT(updateFrequency(double, QString)));
    connect(link, SIGNAL(updateOffset(double)), this, SLOT(updateOffset(double)));
    connect(link, SIGNAL(updatePowUnit(QString)), this, SLOT(updatePowerUnit(QString)));
    connect(link, SIGNAL(updateAverageCount(int)), this, SLOT(updateAverageCount(int)));
    connect(link, SIGNAL(updateMeasureState(QString)), this, SLOT(updateRelState(QString)));
    connect(link, SIGNAL(updatePower(double, QString)), this, SLOT(updatePower(double, QString)));

    // Created after the link, so that at destruction the link lets go of the demo's device
    // before the demo program ends.
    demo = new DemoInstrument(this);

    // The ports are listed once for both port boxes, beside the way to the first frame; the
    // boxes are filled when the listing comes, which is the watcher's first scan as well.
    PortBox::fillBeforeListing(ui->comboBoxCom);
    portList = new SharedPortList(this);
    connect(portList, &SharedPortList::listed, this,
            [this] { refreshPortList(portList->entries()); });
    portList->listInBackground();
    portWatcher = new PortWatcher(
        PortWatcher::defaultDeviceFolder(), [this] { return portList->rescan(); }, this);
}

void MainWindow::initChart()
{
    trendChart = new GraphicsBase(0, this);
    trendChart->resetChart(QStringList() << QStringLiteral("Power Meter"));

    // The operator tools keep their own settings beside the panel's settings file.
    operatorTools = new OperatorTools(this, trendChart, ui->labelShowText,
                                      AppFolders::current().configFolder());
    // The figures follow the session; the tools serve them where the operator chose.
    metrics = new MetricsPublisher(QStringLiteral(OMX_VERSION), this);
    metrics->follow(control->session());
    operatorTools->setMetricsPublisher(metrics);
    connect(operatorTools, SIGNAL(reopenRequested(QString)), this, SLOT(reopenPortSlot(QString)));
    connect(operatorTools, SIGNAL(tableOffsetDue()), this, SLOT(applyTableOffsetSlot()));
    connect(operatorTools, &OperatorTools::pathLossSweepRequested, this, [this] {
        if (!sweepDialog) {
            sweepDialog = new SweepDialog(control, this);
            sweepDialog->setTableFolder([this] { return ui->lineEditPath->text(); });
            connect(sweepDialog, &SweepDialog::offsetTableChosen, operatorTools,
                    &OperatorTools::applyOffsetTable);
        }
        sweepDialog->show();
        sweepDialog->raise();
        sweepDialog->activateWindow();
    });
    auto *trendColumn = new QVBoxLayout;
    trendColumn->setSpacing(2);
    trendColumn->addWidget(trendChart, 1);
    trendColumn->addWidget(operatorTools->statisticsRow());
    ui->horizontalLayout_8->insertLayout(0, trendColumn);
}

void MainWindow::initConnectDialog()
{
    connectDialog = new ConnectDialog(this);
    connect(connectDialog, SIGNAL(openPort(QString, int)), this, SLOT(openPort(QString, int)));
    connectDialog->hide();
}

void MainWindow::initLoadingDialog()
{
    loadingDialog = new LoadingDialog(this);
}

void MainWindow::initControls()
{
    frequencyFieldUnit = InstrumentFrequency::Unit::GHz;
    ui->actionStart->setEnabled(false);
    ui->actionStop->setEnabled(false);
    ui->actionIP_Config->setEnabled(false);
    ipAddress.clear();
    // A plain list view lets the style sheet's item rules reach the popup.
    ui->comboBoxCom->setView(new QListView(ui->comboBoxCom));
    setGroupsEnabled(false);
    initFieldRanges();
    ui->doubleSpinBoxFreq->installEventFilter(this);
    ui->doubleSpinBoxOffset->installEventFilter(this);
    ui->spinBoxAverageCount->installEventFilter(this);
    // After the window's own filter: while an offset table sets the field, it takes no Enter.
    operatorTools->attachOffsetField(ui->doubleSpinBoxOffset, ui->btnSetOffset);
    ui->horizontalLayoutOffset->insertWidget(2, operatorTools->offsetTableLabel());
    ui->comboBoxCom->setEnabled(true);
    ui->btnOpen->setEnabled(true);
    ui->btnClose->setEnabled(false);
    trendRunning = false;
    trendSeconds = 0.0;

    QFont pathFont = ui->lineEditPath->font();
    pathFont.setPixelSize(11);
    ui->lineEditPath->setFont(pathFont);

    // Beside a portable program, in the user's data folder for an installed one; the folder
    // chooser starts from the same base folder ("./" once the settings file was read).
    const AppFolders &folders = AppFolders::current();
    QDir::setCurrent(folders.recordBaseFolder());
    QDir().mkpath(folders.defaultRecordFolder());
    const QString recordFolder = folders.defaultRecordFolder();
    ui->lineEditPath->setText(recordFolder);
    ui->lineEditPath->setToolTip(recordFolder);

    QFont readoutFont = ui->labelShowText->font();
    readoutFont.setPixelSize(readoutPixelSize);
    readoutFont.setWeight(QFont::Bold);
    ui->labelShowText->setFont(readoutFont);
    // The text never sets the frame's width; the font follows the frame instead.
    ui->labelShowText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ui->labelShowText->installEventFilter(this);
}

void MainWindow::initTimers()
{
    clockTimer = new QTimer(this);
    clockTimer->setObjectName(QStringLiteral("clockTimer"));
    connect(clockTimer, SIGNAL(timeout()), this, SLOT(timerOut()));
    loadingTimer = new QTimer(this);
    loadingTimer->setObjectName(QStringLiteral("loadingTimer"));
    loadingTimer->setInterval(1000);
    connect(loadingTimer, SIGNAL(timeout()), this, SLOT(loadingTimerOut()));
    saveTimer = new QTimer(this);
    saveTimer->setObjectName(QStringLiteral("saveTimer"));
    connect(saveTimer, SIGNAL(timeout()), this, SLOT(saveValue()));
}

void MainWindow::initStatusBar()
{
    labelIdn = new QLabel(this);
    labelPort = new QLabel(this);
    labelState = new QLabel(tr("<font color = red>Close</font>"), this);
    labelTime = new QLabel(QDateTime::currentDateTime().toString(timeFormat), this);
    labelIdn->setObjectName(QStringLiteral("labelIdn"));
    labelPort->setObjectName(QStringLiteral("labelPort"));
    labelState->setObjectName(QStringLiteral("labelState"));
    labelTime->setObjectName(QStringLiteral("labelTime"));
    ui->statusBar->addWidget(labelIdn, 1);
    ui->statusBar->addWidget(labelPort, 1);
    ui->statusBar->addWidget(labelState, 1);
    ui->statusBar->addWidget(labelTime, 1);
    clockTimer->start(1000);
}

void MainWindow::setGroupsEnabled(const bool &enabled)
{
    ui->groupBoxConnection->setEnabled(true);
    ui->groupBoxFrquency->setEnabled(enabled);
    ui->groupBoxOffset->setEnabled(enabled);
    ui->groupBoxAverageCount->setEnabled(enabled);
    ui->groupBoxRelState->setEnabled(enabled);
    ui->groupBoxSystem->setEnabled(enabled);
    ui->groupBoxUnit->setEnabled(enabled);
    ui->groupBoxChart->setEnabled(enabled);
    ui->groupBoxStatistics->setEnabled(enabled);
    if (remoteLocked())
        lockSettingGroups();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->labelShowText && event->type() == QEvent::Resize)
        fitReadout();
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->doubleSpinBoxFreq)
                on_btnSetFreq_clicked();
            else if (watched == ui->doubleSpinBoxOffset)
                on_btnSetOffset_clicked();
            else if (watched == ui->spinBoxAverageCount)
                on_btnSetAverageCount_clicked();
        }
    }
    // The spin box still receives the key.
    return QObject::eventFilter(watched, event);
}
