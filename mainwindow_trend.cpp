// The live reading and the trend: the poll, the readout, the clock tick that feeds the chart
// once a second, and the two controls of the "Chart" group.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "graphicsbase.h"
#include "metercontrol.h"
#include "meterstate.h"
#include "operatortools.h"
#include "portwatcher.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QPointF>
#include <QTimer>

namespace {
// One trend runs from 0 to 60 minutes, then starts over.
const double trendSecondsLimit = 3600.0;
const int trendSeries = 1;
const int minimumReadoutPixelSize = 24;
} // namespace

void MainWindow::readValue()
{
    // The control polls on its own cadence; this brings the next poll forward.
    control->pollNow();
}

void MainWindow::updatePower(const double &, const QString &)
{
    // The session took what the link reported first.
    showReadout();
}

void MainWindow::showReadout()
{
    const MeterState &state = control->state();
    if (const std::optional<MeterReading> &reading = state.reading()) {
        ui->labelCurrentPower->setText(reading->powerText());
        ui->labelShowText->setText(reading->display);
        fitReadout();
        operatorTools->readingShown(reading->dBm, true, reading->relative == true);
    } else if (state.overRange() != 0) {
        // No number to show, but the instrument says where the power is; the chart, the
        // statistics and the limits' count follow readings only.
        ui->labelCurrentPower->setText(QStringLiteral("--"));
        ui->labelShowText->setText(state.overRange() > 0 ? tr("Over range") : tr("Under range"));
        fitReadout();
        operatorTools->overRangeShown();
    } else {
        showNoReading();
    }
}

void MainWindow::showRelativeReference()
{
    const std::optional<MeterReading> &reference = control->state().relativeReference();
    ui->labelReference->setVisible(reference.has_value());
    ui->labelReference->setText(
        reference ? tr("Ref %1 dBm at %2")
                        .arg(reference->powerText(),
                             reference->takenAt.toLocalTime().toString(QStringLiteral("hh:mm:ss")))
                  : QString());
}

void MainWindow::showNoReading()
{
    // Not a measurement, and the readout says so; the control's state holds no reading either
    // once a setting or procedure starts or the link ends.
    ui->labelCurrentPower->setText(QStringLiteral("--"));
    ui->labelShowText->setText(tr("No reading"));
    fitReadout();
    operatorTools->readingShown(0.0, false);
}

void MainWindow::fitReadout()
{
    QLabel *readout = ui->labelShowText;
    QFont font = readout->font();
    font.setPixelSize(readoutPixelSize);
    const int room = readout->contentsRect().width() - 2 * readout->margin() - 8;
    const int needed = QFontMetrics(font).horizontalAdvance(readout->text());
    if (needed > room && room > 0)
        font.setPixelSize(qMax(minimumReadoutPixelSize, readoutPixelSize * room / needed));
    if (font.pixelSize() != readout->font().pixelSize())
        readout->setFont(font);
}

void MainWindow::timerOut()
{
    refreshPortList(portWatcher->ports());
    labelTime->setText(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    if (!trendRunning)
        return;

    if (trendSeconds > trendSecondsLimit)
        restartTrend();
    // The chart gets the session's reading as the readout shows it, two decimals. Time
    // advances also when there is nothing new to plot: no reading, a stopped poll, a procedure.
    // The trend's clock time counts from its first tick. A tick without a new reading is a pause in
    // the curve, not a line across it.
    if (trendSeconds == 0.0)
        trendChart->setTimeOrigin(QDateTime::currentDateTime());
    const std::optional<MeterReading> &reading = control->state().reading();
    if (reading && reading->sequence != plottedReading) {
        plottedReading = reading->sequence;
        const double power = reading->powerText().toDouble();
        trendChart->updateChart(trendSeries, QPointF(trendSeconds / 60.0, power));
        operatorTools->readingPlotted(power, reading->display, reading->relative == true);
    } else {
        trendChart->breakSeries(trendSeries);
    }
    trendSeconds += 1.0;
}

void MainWindow::on_btnSetChartPeriod_clicked()
{
    const int period = ui->spinBoxChartPeriod->value();
    trendChart->setXPeriod(period);
    trendChart->setXRange(0.0, period);
    trendChart->setAxisXTitle(period == 1 ? tr("Last minute") : tr("Last %1 minutes").arg(period));
}

void MainWindow::on_btnResetChart_clicked()
{
    restartTrend();
}

void MainWindow::restartTrend()
{
    trendChart->clearChartData(trendSeries);
    operatorTools->trendCleared();
    trendSeconds = 0.0;
}
