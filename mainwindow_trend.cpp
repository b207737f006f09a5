// The live reading and the trend: the poll, the readout, the clock tick that feeds the chart
// once a second, and the two controls of the "Chart" group.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "graphicsbase.h"
#include "operatortools.h"
#include "portwatcher.h"
#include "seriallogic.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QPointF>
#include <QTimer>

#include <cmath>

namespace {
// What the link reports when it got no usable reading.
const double noReadingValue = 100.0;
// One trend runs from 0 to 60 minutes, then starts over.
const double trendSecondsLimit = 3600.0;
const int trendSeries = 1;
const int minimumReadoutPixelSize = 24;
// Measurement requests in a row without a reply line before the instrument counts as silent:
// one may be lost to a slow moment, two cost the operator twice the link's wait.
const int silentPollLimit = 2;
const QString measurementRequest = QStringLiteral("GET?");
} // namespace

void MainWindow::readValue()
{
    measurementTimedOut = false;
    link->readMesureData();
    if (!measurementTimedOut) {
        silentPolls = 0;
        if (settingsInDoubt)
            askSettingsAgain();
        else
            askPendingReadBack();
        return;
    }
    if (++silentPolls < silentPollLimit)
        return;
    // Each further poll would block the window for another wait, for ever: the link ends as
    // after any link error, the record goes on with empty power fields.
    silentPolls = 0;
    errorMessageBox(tr("The instrument does not answer."));
}

void MainWindow::readTimedOutSlot(const QString &command)
{
    if (command == measurementRequest)
        measurementTimedOut = true;
    else
        exchangeTimedOut = true;
    // Silent for a moment, the instrument may have restarted and dropped every setting: no row
    // carries the frequency or offset until it has told them again.
    settingsInDoubt = true;
    confirmedFrequency.reset();
    confirmedOffset.reset();
}

void MainWindow::updatePower(const double &dialValue, const QString &showText)
{
    // "nan" and "inf" convert to numbers but measure nothing; shown, plotted or recorded they
    // would pass for readings.
    if ((dialValue == noReadingValue && showText.isEmpty()) || !std::isfinite(dialValue)) {
        showNoReading();
        operatorTools->readingShown(dialValue, false);
    } else {
        ui->labelCurrentPower->setText(QString("%1").arg(dialValue, 0, 'f', 2));
        ui->labelShowText->setText(showText);
        freshReading = true;
        readingCurrent = true;
        fitReadout();
        operatorTools->readingShown(dialValue, true);
    }
    resumePolling();
}

void MainWindow::showNoReading()
{
    // Not a measurement: the readout says so, and the clock tick finds no number to plot.
    ui->labelCurrentPower->setText(QStringLiteral("--"));
    ui->labelShowText->setText(tr("No reading"));
    readingCurrent = false;
    fitReadout();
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
    // The chart gets the value as shown, two decimals. Time advances also when there is
    // nothing new to plot: no reading, empty labels after a language switch, a stopped poll.
    bool isNumber = false;
    const double power = ui->labelCurrentPower->text().toDouble(&isNumber);
    if (isNumber && freshReading) {
        trendChart->updateChart(trendSeries, QPointF(trendSeconds / 60.0, power));
        operatorTools->readingPlotted(power, ui->labelShowText->text());
    }
    freshReading = false;
    trendSeconds += 1.0;
}

void MainWindow::on_btnSetChartPeriod_clicked()
{
    const int period = ui->spinBoxChartPeriod->value();
    trendChart->setXPeriod(period);
    trendChart->setXRange(0.0, period);
    trendChart->setAxisXTitle(tr("Last %1 minutes").arg(period));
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
