#pragma once

#include "axisset.h"

#include <QDateTime>
#include <QString>
#include <QtCharts/QChartGlobal>

#include <optional>

QT_CHARTS_BEGIN_NAMESPACE
class QCategoryAxis;
class QChart;
class QValueAxis;
QT_CHARTS_END_NAMESPACE

// The chart's two sets of axes and which one it shows: the live trend's, kept whole while the
// dropped series are shown, or the dropped series' own. The live Y range is the autoscale's
// unless the operator chose one (fixed, or zoomed and panned); the live time axis counts
// minutes from the trend's start or, when chosen, reads the clock.
class ChartAxes
{
public:
    // Adds a time and a power axis to chart.
    explicit ChartAxes(QtCharts::QChart *chart);
    ~ChartAxes();
    ChartAxes(const ChartAxes &) = delete;
    ChartAxes &operator=(const ChartAxes &) = delete;

    // The axes shown; the time axis changes with the clock time.
    QtCharts::QValueAxis *x() const { return timeAxis; }
    QtCharts::QValueAxis *y() const { return powerAxis; }

    // The ranges and titles now shown.
    const AxisSet &shown() const { return current; }
    bool showsDropped() const { return dropped; }
    // Shows the live trend's axes, or the dropped series' set given.
    void showLive();
    void showDropped(const AxisSet &set);

    // The live trend's axes as its owner sets them; shown at once while the live trend is.
    const AxisSet &live() const { return liveSet; }
    void setLiveXRange(double min, double max);
    void setLiveXTitle(const QString &title);
    void setLiveYTitle(const QString &title);
    // The autoscale's range: in force unless the operator chose one.
    void setLiveYRange(double min, double max, int intervals);
    void setLiveYFormat(const QString &format);

    // The operator's own Y range for the live trend, until autoscale is chosen again.
    bool isAutoScale() const { return !operatorY.has_value(); }
    void setOperatorYRange(ValueSpan range);
    void setAutoScale();

    // Clock times of day on the live time axis, counted from start, instead of minutes.
    bool showsClockTime() const { return clock; }
    void setClockTime(bool on);
    void setTimeOrigin(const QDateTime &start);
    QDateTime timeOrigin() const { return origin; }

private:
    AxisSet liveShown() const;
    void apply(const AxisSet &set);
    void useTimeAxis(QtCharts::QValueAxis *axis);
    void placeClockLabels();

    QtCharts::QChart *chart;
    QtCharts::QValueAxis *minutesAxis;
    QtCharts::QCategoryAxis *clockAxis;
    QtCharts::QValueAxis *timeAxis;
    QtCharts::QValueAxis *powerAxis;
    AxisSet liveSet;
    AxisSet current;
    bool dropped = false;
    std::optional<ValueSpan> operatorY;
    bool clock = false;
    QDateTime origin = QDateTime::currentDateTime();
};
