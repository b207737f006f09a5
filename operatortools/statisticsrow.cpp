#include "statisticsrow.h"
#include "ui_statisticsrow.h"

#include <QLabel>

namespace {

QString decibels(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

StatisticsRow::StatisticsRow(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::StatisticsRow)
{
    ui->setupUi(this);
    // A size smaller than the panel's, so the whole row fits under the chart. Set on each label:
    // under the application's style sheet a label takes the application's font, not its
    // parent's.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    for (QLabel *label : findChildren<QLabel *>())
        label->setFont(small);
    showSummary({}, 0, false);
}

StatisticsRow::~StatisticsRow()
{
    delete ui;
}

void StatisticsRow::showSummary(const TrendStatistics::Summary &summary, int outsideCount,
                                bool limitsSet, bool relative)
{
    shown = summary;
    shownOutside = outsideCount;
    shownLimitsSet = limitsSet;
    shownRelative = relative;

    ui->labelCount->setText(tr("Count %1").arg(summary.count));
    const bool any = summary.count > 0;
    const QString none = QStringLiteral("--");
    const auto level = [&](const QString &absolute, const QString &inRelative, double value) {
        return (relative ? inRelative : absolute).arg(any ? decibels(value) : none);
    };
    ui->labelMinimum->setText(level(tr("Min %1 dBm"), tr("Min %1 dB"), summary.minimumDbm));
    ui->labelMaximum->setText(level(tr("Max %1 dBm"), tr("Max %1 dB"), summary.maximumDbm));
    ui->labelMean->setText(level(tr("Mean %1 dBm"), tr("Mean %1 dB"), summary.meanDbm));
    ui->labelDeviation->setText(
        tr("Std dev %1 dB").arg(any ? decibels(summary.deviationDb) : none));
    ui->labelPeakToAverage->setText(
        tr("Peak/avg %1 dB").arg(any ? decibels(summary.peakToAverageDb) : none));
    ui->labelOutside->setVisible(limitsSet);
    ui->labelOutside->setText(relative ? tr("Limits off in relative mode")
                                       : tr("Outside limits %1").arg(outsideCount));
}

void StatisticsRow::retranslate()
{
    ui->retranslateUi(this);
    showSummary(shown, shownOutside, shownLimitsSet, shownRelative);
}
