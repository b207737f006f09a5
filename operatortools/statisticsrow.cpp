/*
 * Writes a statistics summary into a row of labels and arranges them itself, without a layout.
 * placeFigures() is the one wrapping routine: heightForWidth() runs it to measure only, while
 * showSummary() and resizeEvent() run it to move the labels, so the height reported and the height
 * used agree. The last summary is kept, which lets retranslate() write it again in another
 * language.
 */
#include "statisticsrow.h"
#include "ui_statisticsrow.h"

#include <QAction>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

namespace {

const int figureSpacing = 10;
const int lineSpacing = 1;
const QMargins rowMargins(6, 2, 6, 2);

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
    // The figures are placed by the row itself, wrapping where the width runs out.
    delete layout();
    // Must exist before retranslate() runs below, which sets its texts.
    actionReset = new QAction(this);
    actionReset->setObjectName(QStringLiteral("actionResetStatistics"));
    connect(actionReset, &QAction::triggered, this, &StatisticsRow::resetRequested);
    addAction(actionReset);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    retranslate();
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
    // With no readings the figures show "--", whatever numbers the summary holds.
    const bool any = summary.count > 0;
    const QString none = QStringLiteral("--");
    ui->labelMinimum->setText(tr("Min %1 dBm").arg(any ? decibels(summary.minimumDbm) : none));
    ui->labelMaximum->setText(tr("Max %1 dBm").arg(any ? decibels(summary.maximumDbm) : none));
    ui->labelMean->setText(tr("Mean %1 dBm").arg(any ? decibels(summary.meanDbm) : none));
    ui->labelDeviation->setText(
        tr("Std dev %1 dB").arg(any ? decibels(summary.deviationDb) : none));
    ui->labelPeakToAverage->setText(
        tr("Peak/avg %1 dB").arg(any ? decibels(summary.peakToAverageDb) : none));
    // limitsSet alone decides whether this label shows; relative only swaps the count for a note.
    ui->labelOutside->setVisible(limitsSet);
    ui->labelOutside->setText(relative ? tr("Limits off in relative mode")
                                       : tr("Outside limits %1").arg(outsideCount));
    // New texts change the size hints, so the parent layout is told. The labels are also placed at
    // once, because a resize event comes only if the row's size really changes.
    updateGeometry();
    placeFigures(width(), true);
}

QList<QWidget *> StatisticsRow::figures() const
{
    // This is the order on screen. A label missing here would be neither measured nor placed.
    return {ui->labelCount,     ui->labelMinimum,       ui->labelMaximum, ui->labelMean,
            ui->labelDeviation, ui->labelPeakToAverage, ui->labelOutside};
}

// For example, at width 200 the right edge is 194. Figures 80, 70 and 60 wide and 14 high start at
// x 6 and 96; the third would run from 176 to 236, so it goes to x 6, y 17, and the height
// returned is 17 + 14 + 2 = 33.
int StatisticsRow::placeFigures(int width, bool move) const
{
    const int right = width - rowMargins.right();
    int x = rowMargins.left();
    int y = rowMargins.top();
    int lineHeight = 0;
    for (QWidget *figure : figures()) {
        // isHidden() tells only of a label hidden on purpose; isVisible() would also be false for
        // all labels while the row itself is not yet on screen.
        if (figure->isHidden())
            continue;
        const QSize size = figure->sizeHint();
        // A figure that does not fit begins a new line, unless it is the first of its line.
        if (x > rowMargins.left() && x + size.width() > right) {
            x = rowMargins.left();
            y += lineHeight + lineSpacing;
            lineHeight = 0;
        }
        if (move)
            figure->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + figureSpacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    return y + lineHeight + rowMargins.bottom();
}

int StatisticsRow::heightForWidth(int width) const
{
    return placeFigures(width, false);
}

QSize StatisticsRow::sizeHint() const
{
    // All in one line.
    int width = rowMargins.left() + rowMargins.right();
    int height = 0;
    for (QWidget *figure : figures()) {
        if (figure->isHidden())
            continue;
        // The last figure counts a gap too, so the hint is 10 pixels wider than the line needs and
        // nothing wraps at that width.
        width += figure->sizeHint().width() + figureSpacing;
        height = std::max(height, figure->sizeHint().height());
    }
    return QSize(width, height + rowMargins.top() + rowMargins.bottom());
}

QSize StatisticsRow::minimumSizeHint() const
{
    // As narrow as the widest figure; heightForWidth gives the lines that takes.
    int width = 0;
    // Hidden figures count here as well, so hiding or showing the limits label does not by itself
    // change the minimum width.
    for (QWidget *figure : figures())
        width = std::max(width, figure->sizeHint().width());
    return QSize(width + rowMargins.left() + rowMargins.right(), sizeHint().height());
}

void StatisticsRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFigures(event->size().width(), true);
}

void StatisticsRow::retranslate()
{
    ui->retranslateUi(this);
    actionReset->setText(tr("Reset Statistics"));
    actionReset->setToolTip(tr("Start the statistics and the count outside the limits over; the "
                               "trend stays"));
    // retranslateUi() sets the form's own texts, so the figures are written again afterwards, then
    // measured and placed for the new language.
    showSummary(shown, shownOutside, shownLimitsSet, shownRelative);
}
