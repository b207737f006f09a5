/*
 * Runs a path-loss sweep from a dialog and shows its progress. A button reads the fields into a
 * plan, run() notes the meter's settings and connects the generator, generatorReady() builds the
 * runner, and the runner's signals bring back the points and the end. The current sweep lives in
 * current, which the chart and the progress bar draw from; only a path sweep that ended with
 * something to keep is copied to result, which saving uses. A finished through goes to
 * throughTable instead and is taken up by the next new path sweep. After run() has noted the
 * meter's settings, a way out has to pass through restoreMeter() while the meter is open.
 */
#include "sweepdialog.h"
#include "ui_sweepdialog.h"

#include "generatorclient.h"
#include "metercontrol.h"
#include "meterstate.h"
#include "seriescolours.h"
#include "sweeprunner.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

using namespace QtCharts;

namespace {

// The trend's own lettering, so that the two charts read alike.
QFont chartFont()
{
    QFont font;
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    font.setWeight(QFont::Bold);
    font.setPointSize(9);
    return font;
}

// The same red as the #c80000 of a problem in showStatus(): 200 is c8 in hexadecimal.
const QColor unsettledColour(200, 0, 0);

} // namespace

// The chart takes over the series and axes added to it, and the view takes over the chart, so the
// destructor deletes none of them. The first redraw at the end runs on an empty sweep and gives
// the axes their starting ranges.
SweepDialog::SweepDialog(MeterControl *meter, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SweepDialog)
    , meter(meter)
{
    ui->setupUi(this);
    setModal(false);

    const QFont font = chartFont();
    const QColor colour = seriescolours::palette(0);
    lossChart = new QChart;
    lossChart->legend()->setVisible(false);
    lossChart->setTitleFont(font);
    lossChart->setMargins(QMargins(4, 4, 4, 4));
    lossLine = new QLineSeries;
    lossLine->setPen(QPen(colour.lighter(160), 1.5));
    settledPoints = new QScatterSeries;
    settledPoints->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    settledPoints->setMarkerSize(9);
    settledPoints->setColor(colour);
    settledPoints->setBorderColor(colour);
    unsettledPoints = new QScatterSeries;
    unsettledPoints->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    unsettledPoints->setMarkerSize(11);
    unsettledPoints->setBrush(Qt::NoBrush);
    unsettledPoints->setPen(QPen(unsettledColour, 2));
    axisX = new QValueAxis;
    axisY = new QValueAxis;
    for (QValueAxis *axis : {axisX, axisY}) {
        axis->setLabelsFont(font);
        axis->setTitleFont(font);
    }
    axisX->setLabelFormat(QStringLiteral("%.4g"));
    axisY->setLabelFormat(QStringLiteral("%.4g"));
    lossChart->addAxis(axisX, Qt::AlignBottom);
    lossChart->addAxis(axisY, Qt::AlignLeft);
    // The list's type is spelled out because the elements are pointers to two different classes. A
    // series has to be in the chart before an axis can be attached to it, and the axes were added
    // above for the same reason.
    for (QXYSeries *series :
         std::initializer_list<QXYSeries *>{lossLine, settledPoints, unsettledPoints}) {
        lossChart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    }
    chartView = new QChartView(lossChart, ui->chartHost);
    chartView->setObjectName(QStringLiteral("chartViewLoss"));
    chartView->setRenderHint(QPainter::Antialiasing);
    auto *chartLayout = new QVBoxLayout(ui->chartHost);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(chartView);

    connect(ui->pushButtonMeasureThrough, &QPushButton::clicked, this,
            &SweepDialog::measureThrough);
    connect(ui->pushButtonClearThrough, &QPushButton::clicked, this, &SweepDialog::clearThrough);
    connect(ui->pushButtonStart, &QPushButton::clicked, this, &SweepDialog::startPath);
    connect(ui->pushButtonAbort, &QPushButton::clicked, this, &SweepDialog::abortSweep);
    connect(ui->pushButtonResume, &QPushButton::clicked, this, &SweepDialog::resume);
    connect(ui->pushButtonSave, &QPushButton::clicked, this, &SweepDialog::save);
    connect(ui->pushButtonUseAsTable, &QPushButton::clicked, this, &SweepDialog::useAsOffsetTable);
    connect(ui->pushButtonClose, &QPushButton::clicked, this, &QDialog::close);

    // The default question; setSaveFileQuestion() replaces it, so a path can be supplied without a
    // file dialog opening.
    askSaveFile = [](QWidget *parent, const QString &caption, const QString &suggestion,
                     const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, suggestion, filter);
    };
    redraw();
    showThrough();
    showState();
}

// Whether a sweep is active is read first, since deleting the runner and clearing connecting would
// make isRunning() false and the meter would not be given back. The generator is a child of the
// dialog and is destroyed after this body, so it still exists when the runner needs it for the
// last time.
SweepDialog::~SweepDialog()
{
    // The runner's end writes the output off at once; the generator goes after it.
    const bool active = isRunning();
    delete runner;
    runner = nullptr;
    connecting = false;
    if (meter && active)
        restoreMeter();
    delete ui;
}

// Waiting for the generator counts as running although no runner works yet: the meter's settings
// are already noted, and a second run() would overwrite them.
bool SweepDialog::isRunning() const
{
    return connecting || (runner && runner->isRunning());
}

void SweepDialog::closeEvent(QCloseEvent *event)
{
    // Closing is a way out: the output off and the meter given back before the dialog hides.
    abortSweep();
    QDialog::closeEvent(event);
}

// Escape arrives here without a close event, so the abort is needed here as well. A close passes
// through both, because QDialog's own close handler calls reject().
void SweepDialog::reject()
{
    abortSweep();
    QDialog::reject();
}

// retranslateUi() puts the form's own texts back, so the texts set from code are written again
// after it.
void SweepDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        redraw();
        showThrough();
        showState();
    }
    QDialog::changeEvent(event);
}

// Reads the plan from the form, or gives nothing and the reason in error. Equal ends are accepted;
// only an end below the start is refused. The gap between readings has no field and stays as
// fromRange() leaves it.
std::optional<SweepPlan> SweepDialog::planFromFields(QString &error) const
{
    const std::optional<double> from = parseFrequencyHz(ui->lineEditFrom->text());
    const std::optional<double> to = parseFrequencyHz(ui->lineEditTo->text());
    if (!from || !to) {
        error = tr("The frequencies are written like 1 GHz, 500 MHz or 2400000000 (Hz).");
        return std::nullopt;
    }
    if (*to < *from) {
        error = tr("The sweep ends below where it starts.");
        return std::nullopt;
    }
    SweepPlan plan = SweepPlan::fromRange(*from, *to, ui->spinBoxPoints->value(),
                                          ui->comboBoxSpacing->currentIndex() == 1);
    plan.levelDbm = ui->doubleSpinBoxLevel->value();
    plan.settleCount = ui->spinBoxSettleCount->value();
    plan.settleToleranceDb = ui->doubleSpinBoxSettleDb->value();
    // Seconds become milliseconds by rounding, as a plain cast would cut a product such as
    // 1004.9999 to 1004 instead of 1005.
    plan.dwellMs = int(std::lround(ui->doubleSpinBoxDwell->value() * 1000.0));
    return plan;
}

std::optional<GeneratorAddress> SweepDialog::generatorAddress() const
{
    // The same forms as omx731-sweep's --generator.
    return GeneratorAddress::parse(ui->lineEditGenerator->text());
}

void SweepDialog::measureThrough()
{
    QString error;
    const std::optional<SweepPlan> plan = planFromFields(error);
    if (!plan) {
        showStatus(error, true);
        return;
    }
    run(*plan, true, {});
}

// Checks each planned frequency against the through before anything is connected. With a through
// from 1 to 6 GHz and a plan up to 8 GHz, the first frequency above 6 GHz is named and nothing
// starts. Without a through there is nothing to check.
void SweepDialog::startPath()
{
    QString error;
    const std::optional<SweepPlan> plan = planFromFields(error);
    if (!plan) {
        showStatus(error, true);
        return;
    }
    if (throughTable) {
        for (double hz : plan->frequenciesHz) {
            if (throughTable->lossAt(hz).outside) {
                showStatus(
                    tr("The through covers %1 to %2, not %3: measure it anew or choose none.")
                        .arg(frequencyLabel(throughTable->lowestHz()),
                             frequencyLabel(throughTable->highestHz()), frequencyLabel(hz)),
                    true);
                return;
            }
        }
    }
    run(*plan, false, {});
}

// Continues with the stopped sweep's own plan, not with the fields, which may have been edited
// since.
void SweepDialog::resume()
{
    if (!resumable || isRunning())
        return;
    // The arguments refer into current itself. That works because run() replaces current only for
    // a new sweep or a change between through and path; here the points are not empty and the kind
    // is the same.
    run(current.plan, resumableIsThrough, current.points);
}

// Starts a new sweep or, when finished holds points, continues one. The checks come first, so a
// refused run leaves the current sweep, its Resume and the meter's noted settings as they were.
// The sweep itself begins in generatorReady(), once the generator has answered.
void SweepDialog::run(const SweepPlan &plan, bool asThrough, const QVector<SweepPoint> &finished)
{
    if (isRunning())
        return;
    if (!meter || !meter->isOpen()) {
        showStatus(tr("Open the meter first: the sweep reads it."), true);
        return;
    }
    const std::optional<GeneratorAddress> address = generatorAddress();
    if (!address) {
        showStatus(tr("The generator is given as HOST or HOST:PORT."), true);
        return;
    }
    const bool resuming = !finished.isEmpty();
    // A new path sweep takes the through kept at this moment. A resumed one skips this and stays
    // with the through it began with, even if that was cleared or measured again meanwhile, so its
    // points share one reference.
    if (!resuming || current.isThrough != asThrough) {
        current = SweepResult();
        current.isThrough = asThrough;
        if (!asThrough && throughTable) {
            current.through = throughTable;
            current.throughFile = throughTable->path;
        }
    }
    current.plan = plan;
    current.points = finished;
    resumable = false;

    // Noted before the runner exists, because the runner changes the offset and the frequency.
    wasPolling = meter->isPolling();
    offsetBefore = meter->state().offset();
    // Cleared first: when the meter has no frequency to report they stay empty, and restoreMeter()
    // then leaves the frequency alone instead of setting one from an earlier sweep.
    frequencyValueBefore.clear();
    frequencyUnitBefore.clear();
    if (const std::optional<InstrumentFrequency> &frequency = meter->state().frequency()) {
        const InstrumentFrequency setting = frequency->inSettingUnit();
        frequencyValueBefore = setting.valueText();
        frequencyUnitBefore = setting.unitText();
    }

    delete generator;
    generator = new GeneratorClient(GeneratorCommands(), this);
    // Set before connectTo(), since generatorReady() drops an answer that comes while this is
    // false.
    connecting = true;
    redraw();
    showStatus(tr("Connecting to the generator at %1:%2...")
                   .arg(address->host,
                        address->transport == GeneratorAddress::Transport::Vxi11
                            ? address->device
                            : QString::number(address->port)));
    showState();
    generator->connectTo(*address,
                         [this](bool ok, const QString &text) { generatorReady(ok, text); });
}

// Takes the connection's answer. One that arrives after abortSweep() finds connecting false and is
// dropped, so a sweep stopped while connecting cannot start afterwards.
void SweepDialog::generatorReady(bool ok, const QString &text)
{
    if (!connecting)
        return;
    connecting = false;
    if (!ok) {
        restoreMeter();
        showStatus(tr("The generator did not answer: %1").arg(text), true);
        showState();
        emit sweepEnded(false, text);
        return;
    }
    // The meter can be closed while the generator connects. restoreMeter() is not called, as it
    // does nothing for a closed meter.
    if (!meter || !meter->isOpen()) {
        generator->disconnectFromGenerator();
        showStatus(tr("The meter was closed."), true);
        showState();
        emit sweepEnded(false, QString());
        return;
    }
    current.generatorIdentity = generator->identity();
    current.meterIdentity = meter->state().identity();
    // A resumed sweep keeps the time of its first start, which also gives its file name in save()
    // and useAsOffsetTable().
    if (current.points.isEmpty())
        current.takenUtc = QDateTime::currentDateTimeUtc();
    delete runner;
    runner = new SweepRunner(meter, generator, current.plan, this);
    connect(runner, &SweepRunner::pointMeasured, this, &SweepDialog::pointMeasured);
    // The header only declares SweepRunner, so its nested End cannot be named there; the value
    // travels as an int and finished() turns it back. Both signals are connected before start(),
    // which can end at once when no point is left.
    connect(runner, &SweepRunner::finished, this,
            [this](SweepRunner::End end, const QString &reason) { finished(int(end), reason); });
    // The time left is worked out from this run's points alone; those brought over from a stopped
    // run took none of runClock's time.
    pointsAtRunStart = current.points.size();
    runClock.start();
    showStatus(current.isThrough ? tr("Measuring the through...") : tr("Measuring the path..."));
    qInfo().noquote() << "path-loss sweep:" << (current.isThrough ? "through" : "path")
                      << current.plan.description << "from point" << current.points.size() + 1
                      << "with" << current.generatorIdentity;
    runner->start(current.points);
    showState();
}

// Ends a sweep in either stage and does nothing when idle, so closing can call it without asking.
// While connecting, the dialog cleans up and reports the end itself. Once the runner works, it is
// only asked to abort, and the rest happens in finished() after the generator's output has been
// dealt with.
void SweepDialog::abortSweep()
{
    if (connecting) {
        // Cleared before disconnecting, so that an answer the disconnect may bring is ignored by
        // generatorReady().
        connecting = false;
        if (generator)
            generator->disconnectFromGenerator();
        restoreMeter();
        showStatus(tr("Stopped."));
        showState();
        emit sweepEnded(false, tr("stopped"));
        return;
    }
    if (runner && runner->isRunning())
        runner->abort(tr("stopped by the operator"));
}

// Takes the runner's whole list instead of adding the one point, so the points carried over by a
// resume are neither lost nor doubled.
void SweepDialog::pointMeasured(int, const SweepPoint &)
{
    current.points = runner->points();
    redraw();
    showState();
}

// The points are fetched, the generator released and the meter given back before the outcome is
// sorted, so sweepEnded comes last in each case. A complete through becomes throughTable, a
// complete path becomes result, and a stopped sweep may be resumed.
void SweepDialog::finished(int end, const QString &reason)
{
    current.points = runner->points();
    generator->disconnectFromGenerator();
    restoreMeter();
    const bool done = SweepRunner::End(end) == SweepRunner::End::Done;
    qInfo().noquote() << "path-loss sweep ended:" << current.points.size() << "of"
                      << current.plan.frequenciesHz.size() << "points"
                      << (reason.isEmpty() ? QString() : reason);
    if (done && current.isThrough) {
        // Kept as a file, read back as any through is, so that the path sweep's header names it.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(folder);
        // The name is fixed, so each new through replaces the file of the one before.
        const QString path = QDir(folder).filePath(QStringLiteral("through.csv"));
        QString error;
        OffsetTableRead read;
        // Read back only after a successful write; otherwise read.table stays empty and the
        // earlier through remains in use. The message gives the writer's reason, or the reader's
        // when the writer had none.
        if (writeSweepResult(path, current, error))
            read = readOffsetTableFile(path);
        if (read.table) {
            throughTable = read.table;
            showStatus(tr("The through is measured and kept."));
        } else {
            showStatus(
                tr("The through could not be kept: %1").arg(error.isEmpty() ? read.reason : error),
                true);
        }
        showThrough();
    } else if (done) {
        result = current;
        showStatus(tr("The sweep is done: %n point(s).", nullptr, current.points.size()));
    } else {
        // Resume needs at least one point and at least one left: 7 of 20 can go on, 0 of 20 is
        // simply started again, and 20 of 20 has nothing to continue.
        resumable = !current.points.isEmpty()
            && current.points.size() < current.plan.frequenciesHz.size();
        resumableIsThrough = current.isThrough;
        // A stopped path can still be saved with the points it has. Without points the earlier
        // result is kept, and a stopped through never becomes a result.
        if (!current.isThrough && !current.points.isEmpty())
            result = current;
        showStatus(tr("The sweep stopped after %1 of %2 points: %3")
                       .arg(current.points.size())
                       .arg(current.plan.frequenciesHz.size())
                       .arg(reason),
                   SweepRunner::End(end) == SweepRunner::End::Failed);
    }
    showState();
    emit sweepEnded(done, reason);
}

// Uses what run() noted, so it belongs after run(). An offset that was 0 needs no command because
// the sweep leaves it at 0, and one the meter had not reported is left alone. Polling is started
// or stopped only where it differs from before. The answers to the settings are not looked at.
void SweepDialog::restoreMeter()
{
    if (!meter || !meter->isOpen())
        return;
    // The sweep set the meter's offset to 0 and its frequency point by point.
    if (offsetBefore && *offsetBefore != 0.0)
        meter->setOffset(*offsetBefore, [](const LinkResult &) {});
    if (!frequencyValueBefore.isEmpty())
        meter->setFrequency(frequencyValueBefore, frequencyUnitBefore, [](const LinkResult &) {});
    if (wasPolling && !meter->isPolling())
        meter->startPolling();
    else if (!wasPolling && meter->isPolling())
        meter->stopPolling();
}

// Draws current anew, whether it is running, stopped or empty. The line joins each loss in order,
// while the markers are split by whether the point settled. replace() swaps a series' points in
// one step, so no half-filled chart is drawn.
void SweepDialog::redraw()
{
    const QVector<SweepResult::Loss> losses = current.losses();
    QVector<QPointF> line;
    QVector<QPointF> settled;
    QVector<QPointF> unsettled;
    for (const SweepResult::Loss &loss : losses) {
        const QPointF point(loss.hz / 1e9, loss.dB);
        line.append(point);
        (loss.settled ? settled : unsettled).append(point);
    }
    lossLine->replace(line);
    settledPoints->replace(settled);
    unsettledPoints->replace(unsettled);

    lossChart->setTitle(current.isThrough ? tr("Through: loss against the generator's level")
                                          : tr("Loss of the path"));
    axisX->setTitleText(tr("Frequency (GHz)"));
    axisY->setTitleText(tr("Loss (dB)"));
    const QVector<double> &plan = current.plan.frequenciesHz;
    // The plan is taken to rise, its first frequency the lowest. Without a plan the axis shows 1
    // to 18 GHz.
    double low = plan.isEmpty() ? 1.0 : plan.first() / 1e9;
    double high = plan.isEmpty() ? 18.0 : plan.last() / 1e9;
    // The limit of 1e-9 GHz is 1 Hz. A single frequency would give an axis of no width, so 2.4 GHz
    // is shown from 1.9 to 2.9, and with the margin from 1.87 to 2.93 before rounding to even
    // ticks.
    if (high - low < 1e-9) {
        low -= 0.5;
        high += 0.5;
    }
    const double margin = (high - low) * 0.03;
    axisX->setRange(low - margin, high + margin);
    axisX->applyNiceNumbers();
    double lowest = 0.0;
    double highest = 1.0;
    if (!line.isEmpty()) {
        lowest = highest = line.first().y();
        for (const QPointF &point : line) {
            lowest = std::min(lowest, point.y());
            highest = std::max(highest, point.y());
        }
    }
    // At least 0.5 dB is assumed, so equal losses do not give an axis of no height and small
    // ripple is not blown up. Losses from 3.0 to 3.1 dB are shown from 2.95 to 3.15 before
    // rounding.
    const double span = std::max(highest - lowest, 0.5);
    axisY->setRange(lowest - span * 0.1, highest + span * 0.1);
    axisY->applyNiceNumbers();
}

void SweepDialog::showThrough()
{
    if (!throughTable) {
        ui->labelThrough->setText(tr("None: the loss against the generator's level"));
        ui->pushButtonClearThrough->setEnabled(false);
        return;
    }
    ui->labelThrough->setText(
        tr("Measured, %n point(s) from %1 to %2", nullptr, throughTable->points().size())
            .arg(frequencyLabel(throughTable->lowestHz()),
                 frequencyLabel(throughTable->highestHz())));
    ui->pushButtonClearThrough->setEnabled(!isRunning());
}

// Drops the table in memory only; the through's file stays, and a stopped path sweep keeps the
// through it started with.
void SweepDialog::clearThrough()
{
    throughTable.reset();
    showThrough();
}

// Sets the buttons, the progress and the time left from the present state, so it is called after
// each change to connecting, resumable, result or the points.
void SweepDialog::showState()
{
    const bool running = isRunning();
    ui->groupPlan->setEnabled(!running);
    ui->pushButtonStart->setEnabled(!running);
    ui->pushButtonAbort->setEnabled(running);
    ui->pushButtonResume->setEnabled(!running && resumable);
    ui->pushButtonSave->setEnabled(!running && result.has_value());
    ui->pushButtonUseAsTable->setEnabled(!running && result.has_value());
    ui->pushButtonClearThrough->setEnabled(!running && throughTable.has_value());

    const int total = current.plan.frequenciesHz.size();
    const int done = current.points.size();
    // The upper end is at least 1, because a progress bar with the range 0 to 0 shows a moving
    // busy bar instead of an empty one.
    ui->progressBar->setRange(0, std::max(total, 1));
    ui->progressBar->setValue(total > 0 ? done : 0);
    ui->progressBar->setFormat(tr("%v of %m points"));
    const int thisRun = done - pointsAtRunStart;
    // Needs a point from this run, which also keeps the division below from being by zero.
    if (running && runner && thisRun > 0 && done < total) {
        const qint64 perPoint = runClock.elapsed() / thisRun;
        // Rounded up to whole seconds. Resumed at 5 of 20 and now at 8 after 36 s, a point takes
        // 12000 ms; the 12 left make 144 s, shown as 2 min 24 s.
        const qint64 seconds = (perPoint * (total - done) + 999) / 1000;
        ui->labelTimeLeft->setText(seconds >= 60
                                       ? tr("%1 min %2 s left").arg(seconds / 60).arg(seconds % 60)
                                       : tr("%1 s left").arg(seconds));
    } else {
        ui->labelTimeLeft->clear();
    }
}

// An empty style sheet takes away the red that an earlier problem left on the label.
void SweepDialog::showStatus(const QString &text, bool problem)
{
    ui->labelStatus->setText(text);
    ui->labelStatus->setStyleSheet(problem ? QStringLiteral("color: #c80000;") : QString());
}

// Falls back to the application's data folder when no folder is set, its name is empty or it
// cannot be created. The second mkpath() is for that fallback, which may not exist yet.
QString SweepDialog::folderForTables() const
{
    QString folder = tableFolder ? tableFolder() : QString();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder;
}

void SweepDialog::save()
{
    if (!result)
        return;
    const QString suggestion = QDir(folderForTables())
                                   .filePath(QStringLiteral("path-loss-%1.csv")
                                                 .arg(result->takenUtc.toLocalTime().toString(
                                                     QStringLiteral("yyyyMMdd-HHmmss"))));
    // Only the path comes back, not the filter picked, so writeSweepResult() has just the file
    // name to tell the format by. An empty path means the question was cancelled.
    const QString path = askSaveFile(this, tr("Save the Sweep"), suggestion,
                                     tr("Offset table (*.csv);;Touchstone two-port (*.s2p)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!writeSweepResult(path, *result, error)) {
        showStatus(tr("The sweep could not be saved: %1").arg(error), true);
        return;
    }
    showStatus(tr("Saved to %1.").arg(QDir::toNativeSeparators(path)));
}

// Writes the result without asking for a name and reads the file back, so the table handed on is
// what the file really holds. It is announced only if both steps work. The name comes from the
// sweep's start time, so a second press for the same result writes to the same name.
void SweepDialog::useAsOffsetTable()
{
    if (!result)
        return;
    const QString path = QDir(folderForTables())
                             .filePath(QStringLiteral("path-loss-%1.csv")
                                           .arg(result->takenUtc.toLocalTime().toString(
                                               QStringLiteral("yyyyMMdd-HHmmss"))));
    QString error;
    if (!writeSweepResult(path, *result, error)) {
        showStatus(tr("The offset table could not be written: %1").arg(error), true);
        return;
    }
    const OffsetTableRead read = readOffsetTableFile(path);
    if (!read.table) {
        showStatus(tr("The offset table %1 cannot be read: %2").arg(path, read.reason), true);
        return;
    }
    // The dialog does not apply the table itself; whoever is connected to this signal does.
    emit offsetTableChosen(*read.table);
    showStatus(tr("%1 is the active offset table.").arg(QDir::toNativeSeparators(path)));
}
