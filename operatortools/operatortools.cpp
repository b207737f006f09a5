/*
 * Adds the operator's extras to the main window: limits with an alarm on the readout, trend
 * statistics, link notes and reopening, metrics, exports and the offset table. The window reports
 * readings, link changes and confirmed frequencies; this object updates its state and labels and
 * asks for action by signal, opening no port itself. Saved choices live in one copy, which is
 * written to the settings file and then handed to the limits, the chart and the metrics server. A
 * confirmed frequency or a new table can make an offset due, which the window then takes once.
 */
#include "operatortools.h"

#include "chartcaption.h"
#include "chartexport.h"
#include "dropprogress.h"
#include "graphicsbase.h"
#include "meterstate.h"
#include "metricsaddress.h"
#include "metricspublisher.h"
#include "offsetrange.h"
#include "optionsdialog.h"
#include "statisticsrow.h"

#include <QAction>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QStatusBar>
#include <QTimer>

namespace {
// One timer ages the zero label and looks for a lost port, so a port that returns is noticed
// within about a second.
const int tickMs = 1000;
const char *const readoutAlarmStyle = "color:#d00000;";
// Serves both as the label's maximum width and as the width its text is shortened to; if they
// differed, the end of the name could be cut off.
const int offsetTableLabelWidth = 110;
} // namespace

// The widgets come first, then the menu, then the settings and the table, because each later step
// writes to what the earlier ones made. The labels and the statistics row are children of the
// window, the timer a child of this object.
OperatorTools::OperatorTools(QMainWindow *window, GraphicsBase *chart, QLabel *readout,
                             const QString &settingsFolder)
    : QObject(window)
    , window(window)
    , chart(chart)
    , readout(readout)
    , settingsFolder(settingsFolder)
{
    row = new StatisticsRow(window);
    row->setObjectName(QStringLiteral("statisticsRow"));
    connect(row, &StatisticsRow::resetRequested, this, &OperatorTools::resetStatistics);
    connect(chart, &GraphicsBase::contextMenuAboutToShow, this,
            &OperatorTools::addChartMenuEntries);

    labelLinkNote = new QLabel(window);
    labelLinkNote->setObjectName(QStringLiteral("labelLinkNote"));
    labelLinkNote->hide();
    labelZeroAge = new QLabel(window);
    labelZeroAge->setObjectName(QStringLiteral("labelZeroAge"));
    labelZeroAge->hide();
    labelOffsetNote = new QLabel(window);
    labelOffsetNote->setObjectName(QStringLiteral("labelOffsetTableNote"));
    labelOffsetNote->hide();
    window->statusBar()->addPermanentWidget(labelLinkNote);
    window->statusBar()->addPermanentWidget(labelOffsetNote);
    window->statusBar()->addPermanentWidget(labelZeroAge);
    labelOffsetTable = new QLabel(window);
    labelOffsetTable->setObjectName(QStringLiteral("labelOffsetTable"));
    labelOffsetTable->setMaximumWidth(offsetTableLabelWidth);
    labelOffsetTable->hide();

    // Both exports ask for their path through this member, so replacing it changes the question
    // for both.
    askSaveFile = [](QWidget *parent, const QString &caption, const QString &suggestion,
                     const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, suggestion, filter);
    };
    portPresent = &OperatorTools::devicePresent;

    tickTimer = new QTimer(this);
    tickTimer->setObjectName(QStringLiteral("operatorTickTimer"));
    connect(tickTimer, SIGNAL(timeout()), this, SLOT(tick()));
    tickTimer->start(tickMs);

    dropProgress = new DropProgress(window, chart);

    // buildMenu ends in retranslate(), which already uses the statistics row and the labels, so it
    // cannot move above them.
    buildMenu();
    current = OperatorSettings::load(settingsFolder);
    applyLimits();
    applyMetrics();
    showStatistics();
    // No frequency is confirmed yet, so the remembered table makes no offset due here; the first
    // frequencyConfirmed does.
    loadRememberedTable();
    showOffsetTable();
}

OperatorTools::~OperatorTools() = default;

// The actions are made without texts; retranslate() at the end names them, so the first language
// and a later change of it take the same path.
void OperatorTools::buildMenu()
{
    menuTools = new QMenu(window);
    menuTools->setObjectName(QStringLiteral("menuTools"));
    actionOptions = menuTools->addAction(QString(), this, SLOT(showOptions()));
    actionOptions->setObjectName(QStringLiteral("actionOptions"));
    menuTools->addSeparator();
    actionSavePicture = menuTools->addAction(QString(), this, SLOT(saveChartPicture()));
    actionSavePicture->setObjectName(QStringLiteral("actionSaveChartPicture"));
    actionSavePicture->setShortcut(QKeySequence::Save);
    actionSaveData = menuTools->addAction(QString(), this, SLOT(saveTrendData()));
    actionSaveData->setObjectName(QStringLiteral("actionSaveTrendData"));
    actionSaveData->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_E));
    menuTools->addSeparator();
    // Triggering the action emits this object's own signal; the sweep is left to whoever is
    // connected to it.
    actionPathLossSweep = menuTools->addAction(QString(), this, SIGNAL(pathLossSweepRequested()));
    actionPathLossSweep->setObjectName(QStringLiteral("actionPathLossSweep"));
    menuTools->addSeparator();
    menuRemoveSeries = menuTools->addMenu(QString());
    menuRemoveSeries->setObjectName(QStringLiteral("menuRemoveDroppedSeries"));
    connect(chart, SIGNAL(droppedSeriesChanged()), this, SLOT(updateRemoveMenu()));
    window->menuBar()->addMenu(menuTools);
    retranslate();
}

void OperatorTools::updateRemoveMenu()
{
    // The action that removed a series may be the one whose signal brought us here: it goes
    // once that is done.
    const QList<QAction *> old = menuRemoveSeries->actions();
    for (QAction *action : old) {
        menuRemoveSeries->removeAction(action);
        action->deleteLater();
    }
    chart->addRemoveActions(menuRemoveSeries);
    // With no dropped series the submenu stays in its place but cannot be opened.
    menuRemoveSeries->menuAction()->setEnabled(!chart->droppedSeriesIds().isEmpty());
}

// Has to run after the window's form has set its own texts, because the field's plain tip is read
// back from it below.
void OperatorTools::retranslate()
{
    menuTools->setTitle(tr("&Tools"));
    actionOptions->setText(tr("&Options..."));
    actionSavePicture->setText(tr("Save Chart &Picture..."));
    actionSaveData->setText(tr("&Export Trend Data..."));
    actionPathLossSweep->setText(tr("Path &Loss Sweep..."));
    menuRemoveSeries->setTitle(tr("&Remove Dropped Series"));
    updateRemoveMenu(); // the chart names its actions in the language now installed
    row->retranslate();
    showZeroAge();
    // The window's form has just given the field its own tip anew, in this language.
    if (offsetField && !tableRule.isActive())
        offsetFieldTip = offsetField->toolTip();
    showOffsetTable();
    if (!lostPort.isEmpty() && labelLinkNote->isVisible())
        showLinkNote(tr("Link lost: %1").arg(lostPort));
}

// The settings take effect even when the file cannot be written: that is only logged, and they
// then last for this run.
void OperatorTools::applySettings(const OperatorSettings &settings)
{
    current = settings;
    if (!current.save(settingsFolder))
        qWarning() << "cannot write the operator settings in" << settingsFolder;
    // Switching the option on arms nothing by itself; only a link lost afterwards does.
    if (!current.autoReconnect)
        reconnect.disarm();
    // Before showStatistics(), which tells the row whether a limit is set. Earlier readings are
    // not judged again: the count outside goes on from where it stood.
    applyLimits();
    showStatistics();
    // applyMetrics() returns false only when there is a publisher, so its error text can be asked
    // for here.
    if (!applyMetrics())
        QMessageBox::warning(window, tr("Warning"),
                             tr("Cannot serve metrics on %1: %2")
                                 .arg(current.metricsAddress, publisher->errorString()),
                             QMessageBox::Ok);
    emit settingsApplied();
}

// Saves the one changed answer directly; going through applySettings() would also restart the
// metrics server and emit settingsApplied.
void OperatorTools::stopAskingBefore(bool zeroing)
{
    (zeroing ? current.askBeforeZero : current.askBeforeCalibration) = false;
    if (!current.save(settingsFolder))
        qWarning() << "cannot write the operator settings in" << settingsFolder;
}

bool OperatorTools::applyMetrics()
{
    if (!publisher)
        return true; // nothing to serve yet: served once the window hands its figures over
    const std::optional<MetricsAddress> address = MetricsAddress::parse(current.metricsAddress);
    // An empty and an unreadable address both stop the server, but only the unreadable one returns
    // false, so that switching metrics off is no failure.
    if (current.metricsAddress.isEmpty() || !address) {
        publisher->stopServing();
        return current.metricsAddress.isEmpty();
    }
    // Started anew also for the same address.
    if (!publisher->serve(*address)) {
        qWarning() << "cannot serve metrics on" << address->text() << publisher->errorString();
        return false;
    }
    qInfo()
        << "metrics on"
        << QStringLiteral("http://%1:%2/metrics").arg(address->host).arg(publisher->servingPort());
    return true;
}

// Serves at once with the address already loaded. The result is not used, so a failure at this
// point raises no box, unlike in applySettings().
void OperatorTools::setMetricsPublisher(MetricsPublisher *metrics)
{
    publisher = metrics;
    applyMetrics();
}

// Keeps the limits that judge the readings and the lines drawn on the chart in step with the saved
// ones.
void OperatorTools::applyLimits()
{
    limits.upper = current.upperLimit;
    limits.lower = current.lowerLimit;
    chart->setLimitLines(current.upperLimit, current.lowerLimit);
}

void OperatorTools::readingPlotted(double dBm, const QString &text, bool relative)
{
    // The window holds 60 readings for each unit of the chart's period: a period of 5 gives 300.
    // The period is asked at each reading, so a change counts from the next one.
    trend.push({QDateTime::currentDateTime(), dBm, text}, 60 * chart->xPeriod());
    relativePlotted = relative;
    // The limits are in dBm, so a relative reading is not held against them, though it still
    // enters the trend.
    if (!relative)
        limits.check(dBm);
    showStatistics();
}

// Judges the reading on the display without counting it; the count belongs to readingPlotted(), so
// a reading both shown and plotted counts once. With an upper limit of 10 dBm, 10.0 leaves the
// readout plain and 10.1 raises the alarm.
void OperatorTools::readingShown(double dBm, bool valid, bool relative)
{
    showAlarm(valid && !relative && limits.isOutside(dBm));
}

// There is no value to compare, so the alarm is raised even with no limit set; the next
// readingShown() decides afresh.
void OperatorTools::overRangeShown()
{
    showAlarm(true);
}

void OperatorTools::showAlarm(bool alarm)
{
    // A style sheet change restyles the label: only when the state changes, not every reading.
    const QString style = alarm ? QString::fromLatin1(readoutAlarmStyle) : QString();
    if (readout->styleSheet() != style)
        readout->setStyleSheet(style);
}

void OperatorTools::trendCleared()
{
    trend.clear();
    limits.restartCount();
    showStatistics();
}

// The count of readings outside is kept in the limits, not in the trend, so it is restarted too;
// otherwise an old count would stand beside new figures.
void OperatorTools::resetStatistics()
{
    trend.restartStatistics();
    limits.restartCount();
    showStatistics();
}

void OperatorTools::addChartMenuEntries(QMenu *menu)
{
    menu->addSeparator();
    // The menu only borrows the action: the row keeps it and its text, so nothing has to be
    // translated or deleted here.
    menu->addAction(row->resetAction());
}

void OperatorTools::showStatistics()
{
    row->showSummary(trend.summary(), limits.outsideCount(), limits.upper || limits.lower,
                     relativePlotted);
}

// An empty port name is the demo: it is published as "demo" and leaves reopenPort empty, so losing
// it arms no watch.
void OperatorTools::linkOpened(const QString &port)
{
    if (publisher)
        publisher->setPort(port.isEmpty() ? QStringLiteral("demo") : port);
    linkOpen = true;
    // A zero done before this open does not count, even on the same port.
    lastZero = QDateTime();
    // This is also how tick() learns that the reopening it asked for has succeeded.
    reconnect.disarm();
    // Compared before lostPort is cleared below. With COM3 lost, opening COM3 says that the link
    // is regained, while opening COM4 just hides the note.
    if (!lostPort.isEmpty() && port == lostPort) {
        qInfo() << "link regained:" << port;
        showLinkNote(tr("Link regained: %1").arg(port));
    } else {
        labelLinkNote->hide();
    }
    lostPort.clear();
    reopenPort = port;
    showZeroAge();
}

// A close on purpose, unlike linkLost(): the watch and the lost port are dropped, so nothing is
// reopened. The offset table stays chosen; only the confirmed frequency is forgotten.
void OperatorTools::linkClosed()
{
    linkOpen = false;
    reconnect.disarm();
    lostPort.clear();
    labelLinkNote->hide();
    showAlarm(false);
    showZeroAge();
    tableRule.linkEnded();
    showOffsetTable();
}

void OperatorTools::linkLost()
{
    // Done before the test for an open link, so that no confirmed frequency outlives this call
    // whatever the state was.
    tableRule.linkEnded();
    showOffsetTable();
    // A box after the operator closed, or after an open that failed, is no lost link.
    if (!linkOpen)
        return;
    // A second report of the same loss now stops at the test above and does not arm the watch
    // anew.
    linkOpen = false;
    if (publisher)
        publisher->linkLost();
    showAlarm(false);
    showZeroAge();
    // Without the reopen chosen, the panel's own unplug box is all there is to say.
    if (reopenPort.isEmpty() || !current.autoReconnect)
        return;
    // Kept through failed attempts until a port is opened or closed, so that linkOpened() can
    // recognise the port when it returns.
    lostPort = reopenPort;
    qInfo() << "link lost:" << lostPort;
    showLinkNote(tr("Link lost: %1").arg(lostPort));
    reconnect.arm(lostPort);
}

void OperatorTools::zeroSucceeded()
{
    lastZero = QDateTime::currentDateTime();
    showZeroAge();
}

void OperatorTools::showZeroAge()
{
    labelZeroAge->setVisible(linkOpen);
    if (!linkOpen)
        return;
    if (!lastZero.isValid()) {
        labelZeroAge->setText(tr("Not zeroed since open"));
        return;
    }
    // Whole minutes, cut and not rounded: 59 seconds show as 0 and 119 as 1. The tick keeps the
    // figure current.
    const qint64 minutes = lastZero.secsTo(QDateTime::currentDateTime()) / 60;
    labelZeroAge->setText(tr("Zeroed %1 min ago").arg(minutes));
}

void OperatorTools::showLinkNote(const QString &note)
{
    labelLinkNote->setText(note);
    labelLinkNote->show();
}

void OperatorTools::tick()
{
    showZeroAge();
    if (!reconnect.isArmed())
        return;
    // The watch is told of the port's absence as well as its presence, because it opens a port
    // only after it has seen it gone.
    if (reconnect.shouldOpen(portPresent(reconnect.port()))) {
        const QString port = reconnect.port();
        qInfo() << "reopening" << port;
        // The outcome is read from the watch right after the signal, so the slot must open the
        // port and reach linkOpened() before it returns; a queued connection would be taken for a
        // failed attempt.
        emit reopenRequested(port);
        // A successful open disarmed the watch; anything else waits for the next return.
        if (reconnect.isArmed())
            reconnect.attemptFailed();
    }
}

// Takes a path or a bare name: "/dev/ttyUSB0" is looked up as it is, "ttyUSB0" under /dev first,
// and "COM3", which has no node there, is searched for in the list of ports.
bool OperatorTools::devicePresent(const QString &port)
{
    // A device node can be looked at directly, far cheaper than listing every port.
    if (port.startsWith(QLatin1Char('/')))
        return QFileInfo::exists(port);
    const QString node = QStringLiteral("/dev/") + port;
    if (QFileInfo::exists(node))
        return true;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        if (info.portName() == port)
            return true;
    }
    return false;
}

void OperatorTools::showOptions()
{
    OptionsDialog dialog(window);
    dialog.setSettings(current);
    dialog.setOffsetTable(tableRule.table());
    if (askOpenFile)
        dialog.setOpenFileQuestion(askOpenFile);
    if (dialog.exec() != QDialog::Accepted)
        return;
    applySettings(dialog.settings());
    // Only a changed table is applied: setting the same one again would make its offset due, and
    // announced, once more.
    if (dialog.offsetTableChanged())
        applyOffsetTable(dialog.offsetTable());
}

// The moment is taken once, before the file box, so the suggested name and the caption agree
// however long the box stays open.
void OperatorTools::saveChartPicture()
{
    // The picture tells when it was saved and what the instrument held then, and is suggested
    // beside the record under the moment's name.
    const QDateTime now = QDateTime::currentDateTime();
    const QString table = tableRule.isActive() ? tableRule.table().path : QString();
    ChartContext context;
    context.time = now;
    context.offsetTable = table;
    // Without a source for the instrument's state the caption has only the time and the table;
    // with one, the context is built anew from all three.
    if (pictureState)
        context = chartContextOf(*pictureState, table, now);
    const QString folder = pictureFolder ? pictureFolder() : QString();
    const QString path
        = askSaveFile(window, tr("Save Chart Picture"),
                      ChartCaption::pictureName(
                          folder.isEmpty() ? QString() : QFileInfo(folder).absoluteFilePath(), now),
                      tr("PNG picture (*.png);;SVG drawing (*.svg)"));
    if (path.isEmpty())
        return;
    // The picture is of the chart, not of its controls.
    QWidget *control = chart->shownSeriesControl();
    // Remembered so that a control already hidden is not brought up after the export.
    const bool controlShown = control && control->isVisible();
    if (controlShown)
        control->hide();
    const bool saved = exportCaptionedPicture(chart, ChartCaption::lines(context), path);
    // Put back before a failure is reported, so the warning does not stand over a chart without
    // its control.
    if (controlShown)
        control->show();
    if (!saved) {
        qWarning() << "cannot save the chart picture" << path;
        QMessageBox::warning(window, tr("Warning"), tr("Cannot save %1").arg(path),
                             QMessageBox::Ok);
    }
}

// The readings are fetched after the file box is answered, so any plotted while it was open are
// exported too.
void OperatorTools::saveTrendData()
{
    const QString path = askSaveFile(window, tr("Export Trend Data"), QStringLiteral("trend.csv"),
                                     tr("CSV file (*.csv)"));
    if (path.isEmpty())
        return;
    // With the mark, a spreadsheet reads the display text's "µW" as it is.
    const QString table = tableRule.isActive() ? tableRule.table().path : QString();
    if (!exportText(trendCsv(trend.readings(), table), path, true)) {
        qWarning() << "cannot export the trend data" << path;
        QMessageBox::warning(window, tr("Warning"), tr("Cannot save %1").arg(path),
                             QMessageBox::Ok);
    }
}

void OperatorTools::loadRememberedTable()
{
    const QString path = loadOffsetTablePath(settingsFolder);
    if (path.isEmpty())
        return;
    // No box at start: an unattended lab must come up; the status bar and the log say it.
    const OffsetTableRead read = readOffsetTableFile(path);
    if (!read.table) {
        qWarning() << "offset table not loaded:" << path << "line" << read.line << read.reason;
        // The stored path is left alone, so the next start tries the file again; the name kept
        // here feeds the status bar until another choice of table is applied.
        tableNotLoaded = QFileInfo(path).fileName();
        return;
    }
    qInfo() << "offset table in use:" << path;
    logPointsOutsideRange(*read.table);
    tableRule.setTable(*read.table);
    logOffsetNotSent();
}

// An empty table ends the rule and is logged as "none"; the offset the instrument holds is left as
// it is.
void OperatorTools::applyOffsetTable(const OffsetTable &table)
{
    tableRule.setTable(table);
    tableNotLoaded.clear();
    if (!saveOffsetTablePath(settingsFolder, table.path))
        qWarning() << "cannot write the operator settings in" << settingsFolder;
    qInfo() << "offset table:" << (table.isEmpty() ? QStringLiteral("none") : table.path);
    logPointsOutsideRange(table);
    logOffsetNotSent();
    showOffsetTable();
    // True only if a frequency was confirmed before and its loss is within the instrument's range.
    // Emitted last, when the labels already show the new table; without a known frequency the
    // offset waits for the next confirmation.
    if (tableRule.isDue())
        emit tableOffsetDue();
}

void OperatorTools::attachOffsetField(QDoubleSpinBox *field, QPushButton *setButton)
{
    offsetField = field;
    offsetButton = setButton;
    // Read before showOffsetTable() can put the table's tip in its place, so that the field's own
    // tip returns once no table is in use.
    offsetFieldTip = field->toolTip();
    // Installed after the window's own filter, so it sees the Enter key first.
    offsetField->installEventFilter(this);
    showOffsetTable();
}

// Emits no tableOffsetDue: the exchange that confirmed the frequency may still be running, so the
// caller takes the offset itself once that is over.
void OperatorTools::frequencyConfirmed(double value, const QString &unit)
{
    // Kept without a table too, so that a table chosen later applies at once.
    tableRule.frequencyConfirmed(value, unit);
    if (tableRule.isActive() && !tableRule.confirmedHz())
        qWarning() << "offset table: no frequency in" << value << unit;
    logOffsetNotSent();
    showOffsetTable();
}

// A warning only: the table is used all the same, and an offset is held back only where the loss
// at a confirmed frequency is out of range.
void OperatorTools::logPointsOutsideRange(const OffsetTable &table)
{
    const QString note = OffsetRange::pointsOutsideNote(table, false);
    if (!note.isEmpty())
        qWarning().noquote() << "offset table" << table.path + QLatin1Char(':') << note;
}

void OperatorTools::logOffsetNotSent()
{
    // Each frequency read back confirms it again: the log says it once until it changes.
    const std::optional<double> asked = tableRule.notSent();
    // A refused offset exists only together with a confirmed frequency, so confirmedHz() can be
    // dereferenced here.
    const QString note
        = asked ? OffsetRange::notSentNote(*tableRule.confirmedHz(), *asked, false) : QString();
    if (!note.isEmpty() && note != notSentLogged)
        qWarning().noquote() << note;
    // Stored when empty too, so that the same refusal is logged again after an offset that was
    // accepted in between.
    notSentLogged = note;
}

std::optional<double> OperatorTools::takeTableOffset()
{
    // Taking the offset empties it: a second call gives nothing until a further confirmation or a
    // new table. While one is due, the confirmed frequency is known.
    const std::optional<double> due = tableRule.takeDue();
    if (due)
        qInfo() << "offset from the table:" << *due << "dB at" << *tableRule.confirmedHz() << "Hz";
    return due;
}

bool OperatorTools::eventFilter(QObject *watched, QEvent *event)
{
    // While the table decides the offset, Enter in the field sends nothing.
    if (watched == offsetField && tableRule.isActive() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The main and the keypad Enter are separate keys in Qt. Other keys pass, so the value can
        // still be selected and copied.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QObject::eventFilter(watched, event);
}

// Sets the label, the field and the status note from the rule in one go, and so follows each
// change of table or frequency. It also runs before attachOffsetField(), when there is no field
// yet.
void OperatorTools::showOffsetTable()
{
    const bool active = tableRule.isActive();
    const QString name = QFileInfo(tableRule.table().path).fileName();
    labelOffsetTable->setVisible(active);
    // Beside the field in a narrow group: the name shortened in its middle, whole in the tip.
    labelOffsetTable->setText(
        labelOffsetTable->fontMetrics().elidedText(name, Qt::ElideMiddle, offsetTableLabelWidth));
    labelOffsetTable->setToolTip(tr("Offset table: %1").arg(tableRule.table().path));
    if (offsetField) {
        // The applied offset stays readable beside the table's name.
        offsetField->setMinimumWidth(active ? 56 : 0);
        // With the disabled button and the Enter key held back by eventFilter(), this keeps a
        // typed offset from replacing the table's.
        offsetField->setReadOnly(active);
        offsetField->setButtonSymbols(active ? QAbstractSpinBox::NoButtons
                                             : QAbstractSpinBox::UpDownArrows);
        offsetField->setToolTip(active ? tr("Set by the offset table %1").arg(name)
                                       : offsetFieldTip);
        offsetButton->setEnabled(!active);
    }

    // One note at a time, the gravest first. For a table ending at 6 GHz with 120 dB, 8 GHz is
    // outside it and its end value is also refused: the note then says that the offset was not
    // sent, not that an end value is used.
    QString note;
    if (!tableNotLoaded.isEmpty()) {
        note = tr("Offset table not loaded: %1").arg(tableNotLoaded);
    } else if (const std::optional<double> asked = tableRule.notSent()) {
        note = OffsetRange::notSentNote(*tableRule.confirmedHz(), *asked);
    } else if (active && tableRule.outside() && tableRule.confirmedHz()) {
        const OffsetTable &table = tableRule.table();
        note = tr("%1 is outside the offset table (%2 to %3): its end value is used")
                   .arg(frequencyText(*tableRule.confirmedHz()), frequencyText(table.lowestHz()),
                        frequencyText(table.highestHz()));
    }
    labelOffsetNote->setText(note);
    labelOffsetNote->setVisible(!note.isEmpty());
}
