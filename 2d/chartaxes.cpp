/*
 * Keeps two descriptions of the chart's axes, the live trend's and the one now shown, and carries
 * them over to the Qt Charts axes. The live setters store into liveSet first and touch the chart
 * only while their value is in force, so what is set behind the dropped series or an operator's
 * range is not lost. A change of mode goes through apply, which takes a whole set, built by
 * liveShown for the live trend. The clock labels are made from the X range in current, so current
 * has to be updated before placeClockLabels runs.
 */
#include "chartaxes.h"

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>

QT_CHARTS_USE_NAMESPACE

namespace {

QFont axisFont(QFont font)
{
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    font.setWeight(QFont::Bold);
    font.setPointSize(9);
    return font;
}

void styleAxis(QValueAxis *axis, int tickCount, double min, double max)
{
    const QPen linePen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    axis->setLinePen(linePen);
    axis->setTitleFont(axisFont(axis->titleFont()));
    QPen gridPen = linePen;
    // Width 0 makes a cosmetic pen: one pixel on screen whatever the scaling.
    gridPen.setWidth(0);
    gridPen.setColor(QColor(150, 150, 150, 255));
    axis->setGridLinePen(gridPen);
    axis->setLabelFormat(QStringLiteral("%.1f"));
    axis->setTickCount(tickCount);
    axis->setRange(min, max);
}

// A range given minimum first, as the axis takes it in two steps when it is inverted.
void applyRange(QValueAxis *axis, double min, double max)
{
    if (min <= max) {
        axis->setRange(min, max);
    } else {
        axis->setMin(min);
        axis->setMax(max);
    }
}

// Sets a title emptied first, so that the axis lays itself out anew.
void setTitle(QValueAxis *axis, const QString &title)
{
    axis->setTitleText(QString());
    axis->setTitleText(title);
}

} // namespace

ChartAxes::ChartAxes(QChart *chart)
    : chart(chart)
    , minutesAxis(new QValueAxis)
    , clockAxis(new QCategoryAxis)
    , timeAxis(minutesAxis)
    , powerAxis(new QValueAxis)
{
    current = liveSet;
    styleAxis(minutesAxis, current.xTicks, current.xMin, current.xMax);
    styleAxis(clockAxis, current.xTicks, current.xMin, current.xMax);
    // Puts a label at its own value, so that it marks a moment; by default it would be centred
    // between two category limits.
    clockAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    styleAxis(powerAxis, current.yTicks, current.yMin, current.yMax);
    chart->addAxis(minutesAxis, Qt::AlignBottom);
    // Both time axes are on the chart, one of them hidden, with the same range: the series
    // stay attached to the first.
    chart->addAxis(clockAxis, Qt::AlignBottom);
    clockAxis->setVisible(false);
    chart->addAxis(powerAxis, Qt::AlignLeft);
}

ChartAxes::~ChartAxes() = default; // the chart owns the axes

void ChartAxes::showLive()
{
    // The flag is set before apply, which reads it to pick the time axis.
    dropped = false;
    apply(liveShown());
}

void ChartAxes::showDropped(const AxisSet &set)
{
    dropped = true;
    apply(set);
}

void ChartAxes::setLiveXRange(double min, double max)
{
    liveSet.xMin = min;
    liveSet.xMax = max;
    if (dropped)
        return;
    current.xMin = min;
    current.xMax = max;
    applyRange(minutesAxis, min, max);
    applyRange(clockAxis, min, max);
    if (clock)
        placeClockLabels();
}

void ChartAxes::setLiveXTitle(const QString &title)
{
    liveSet.xTitle = title;
    if (!dropped) {
        current.xTitle = title;
        setTitle(timeAxis, title);
    }
}

void ChartAxes::setLiveYTitle(const QString &title)
{
    liveSet.yTitle = title;
    if (!dropped) {
        current.yTitle = title;
        setTitle(powerAxis, title);
    }
}

void ChartAxes::setLiveYRange(double min, double max, int intervals)
{
    liveSet.yMin = min;
    liveSet.yMax = max;
    // Ticks count both ends: 5 intervals from -80 to 20 take 6 ticks, 20 apart.
    liveSet.yTicks = intervals + 1;
    // The autoscale goes on behind an operator's range, so setAutoScale finds the latest range in
    // liveSet and need not wait for a new reading.
    if (dropped || operatorY)
        return;
    current.yMin = min;
    current.yMax = max;
    current.yTicks = intervals + 1;
    if (powerAxis->tickCount() != current.yTicks)
        powerAxis->setTickCount(current.yTicks);
    applyRange(powerAxis, min, max);
}

void ChartAxes::setLiveYFormat(const QString &format)
{
    liveSet.yFormat = format;
    if (dropped || operatorY)
        return;
    current.yFormat = format;
    // Qt Charts lays the axis out anew on every format set, even the same one.
    if (powerAxis->labelFormat() != format)
        powerAxis->setLabelFormat(format);
}

void ChartAxes::setOperatorYRange(ValueSpan range)
{
    // Limits given the wrong way round are swapped: 20 and -80 become -80 and 20. Equal limits, or
    // one that is not a number, fail the second test as well and leave the range in force as it
    // was; the negated comparison is what catches the value that is not a number.
    if (!(range.high > range.low))
        std::swap(range.low, range.high);
    if (!(range.high > range.low))
        return;
    operatorY = range;
    if (!dropped)
        apply(liveShown());
}

void ChartAxes::setAutoScale()
{
    operatorY.reset();
    if (!dropped)
        apply(liveShown());
}

void ChartAxes::setClockTime(bool on)
{
    clock = on;
    if (!dropped)
        apply(liveShown());
}

void ChartAxes::setTimeOrigin(const QDateTime &start)
{
    origin = start;
    // With minutes or the dropped series shown, the new origin just waits: apply places the labels
    // from it when the clock axis comes up.
    if (clock && !dropped)
        placeClockLabels();
}

AxisSet ChartAxes::liveShown() const
{
    // Works on a copy, so that the operator's range covers the autoscale's without overwriting it.
    AxisSet set = liveSet;
    if (operatorY) {
        set.yMin = operatorY->low;
        set.yMax = operatorY->high;
        // A step above 0 makes apply put the ticks at multiples of it instead of spreading them
        // from end to end: a step of 20 on a range of -73 to 12 gives -60, -40, -20 and 0.
        set.yTickStep = roundTickStep(set.yMax - set.yMin);
        set.yFormat = labelFormatForStep(set.yTickStep);
    }
    return set;
}

void ChartAxes::apply(const AxisSet &set)
{
    // The axis is chosen first because the tick count, the label format and the title below go to
    // timeAxis alone; the hidden axis gets its own when it is next chosen.
    useTimeAxis(clock && !dropped ? clockAxis : minutesAxis);
    // The ranges first, so that a relayout on the way draws the curves where they now belong.
    current = set;
    // Qt Charts lays an axis out anew on every setting, even an unchanged one.
    if (timeAxis->tickCount() != set.xTicks)
        timeAxis->setTickCount(set.xTicks);
    if (timeAxis->labelFormat() != set.xFormat)
        timeAxis->setLabelFormat(set.xFormat);
    if (set.yTickStep > 0) {
        // Anchor and step are in place before the tick type changes, so the axis does not lay out
        // dynamic ticks with an old step.
        powerAxis->setTickAnchor(0.0);
        powerAxis->setTickInterval(set.yTickStep);
        if (powerAxis->tickType() != QValueAxis::TicksDynamic)
            powerAxis->setTickType(QValueAxis::TicksDynamic);
    } else {
        if (powerAxis->tickType() != QValueAxis::TicksFixed)
            powerAxis->setTickType(QValueAxis::TicksFixed);
        if (powerAxis->tickCount() != set.yTicks)
            powerAxis->setTickCount(set.yTicks);
    }
    if (powerAxis->labelFormat() != set.yFormat)
        powerAxis->setLabelFormat(set.yFormat);
    // Both time axes take the range, the hidden one too, so that they stay interchangeable.
    applyRange(minutesAxis, set.xMin, set.xMax);
    applyRange(clockAxis, set.xMin, set.xMax);
    applyRange(powerAxis, set.yMin, set.yMax);
    if (timeAxis == clockAxis)
        placeClockLabels();
    if (timeAxis->titleText() != set.xTitle)
        setTitle(timeAxis, set.xTitle);
    if (powerAxis->titleText() != set.yTitle)
        setTitle(powerAxis, set.yTitle);
}

void ChartAxes::useTimeAxis(QValueAxis *axis)
{
    if (timeAxis == axis)
        return;
    // The title goes along.
    setTitle(axis, timeAxis->titleText());
    // The old axis is hidden before the new one is shown, so the two do not take up room below the
    // plot together.
    timeAxis->setVisible(false);
    timeAxis = axis;
    axis->setVisible(true);
}

void ChartAxes::placeClockLabels()
{
    // A label at the very end of the axis would be cut off at the chart's edge.
    QVector<TimeLabel> labels = clockLabels(origin, current.xMin, current.xMax);
    // The last 4 % of the range stays free of labels: on 0 to 10 minutes the bound is 9.6, so a
    // label at 9.5 stays and one at 10 goes.
    const double end = current.xMax - (current.xMax - current.xMin) * 0.04;
    while (!labels.isEmpty() && labels.last().minutes > end)
        labels.removeLast();
    const QStringList old = clockAxis->categoriesLabels();
    QStringList wanted;
    for (const TimeLabel &label : labels)
        wanted.append(label.text);
    if (old == wanted && clockAxis->startValue() == current.xMin)
        return;
    // The old labels have to go first: a category axis ignores a label it already has or one that
    // does not lie beyond its last, and it may refuse a new start value while categories remain.
    for (const QString &label : old)
        clockAxis->remove(label);
    clockAxis->setStartValue(current.xMin);
    for (const TimeLabel &label : labels)
        clockAxis->append(label.text, label.minutes);
}
