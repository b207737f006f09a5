#pragma once

#include "trendscale.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QtCharts/QChartGlobal>

#include <array>
#include <functional>
#include <memory>
#include <optional>

QT_CHARTS_BEGIN_NAMESPACE
class QChart;
class QValueAxis;
QT_CHARTS_END_NAMESPACE

class ChartAxes;
class DroppedFileQueue;
class PathInfo;
class QGraphicsEllipseItem;
class QGraphicsLineItem;
class QGraphicsSimpleTextItem;
struct DroppedFile;
struct ReducedSeries;
struct SeriesText;
class QGraphicsRectItem;
class QMenu;
class QToolButton;

// The trend chart: a graphics view showing one Qt Charts chart with a time axis in minutes and a
// power axis. The chart's line series only store the points and carry the axes; each curve on
// screen is the path item of its series record, rebuilt from the points in the visible ranges.
// A pause in the readings (breakSeries) is drawn as a break in the curve. The view itself
// neither scrolls nor zooms, and the scene sees presses only: on the live trend the wheel zooms
// the power axis about the pointer and a drag pans it (the operator's range, kept until "Auto
// scale"), and a read-out names the point nearest to the pointer. The context menu offers the
// autoscale, a fixed range and clock time on the time axis; owners add their own entries.
// A series dropped as text (a name, then x,y pairs) or as text files is shown with the other
// dropped series on axes fitted to them, titled from the file's header where it names its
// columns, with its peak, -3 crossings and side lobes marked; the live trend goes on meanwhile
// unseen, every reading kept, and comes back whole with its own axes when the operator returns
// to it (the button on the chart, the context menu, removing the last dropped series). The
// chart never shows both on one pair of axes. A large drop keeps only what its curve needs at
// any window size; its markers are found on every point once, when it arrives. Dropped series
// can be removed, one or all, from the chart's context menu or through the calls below; the
// live series stays.
class GraphicsBase : public QGraphicsView
{
    Q_OBJECT
public:
    // type 0 selects the cartesian chart, the only one there is.
    explicit GraphicsBase(int type, QWidget *parent = nullptr);
    ~GraphicsBase() override;

    // Titles the axes again in the current language.
    void retranslate();

    // Read access for owners, tools and tests.
    QtCharts::QChart *chartItem() const { return chart; }
    // The axes now on the chart; the time axis is another one while clock time is shown.
    QtCharts::QValueAxis *timeAxis() const;
    QtCharts::QValueAxis *powerAxis() const;
    PathInfo *pathInfo(int id) const { return pathMap.value(id, nullptr); }
    int xPeriod() const { return periodMinutes; }

    // Dashed lines across the plot at the operator's upper and lower limits, in the Y unit;
    // an absent limit, or one outside the visible Y range, draws no line.
    void setLimitLines(std::optional<double> upper, std::optional<double> lower);
    QGraphicsLineItem *limitLine(int index) const { return limitLines.at(index); }

    // Whether the live power axis follows the readings, rather than a range of the operator's.
    bool isAutoScale() const;
    // Whether the live time axis reads the clock, from the trend's start (setTimeOrigin).
    bool showsClockTime() const;
    // The read-out of the point nearest to the pointer; hidden while the pointer is off the plot.
    QGraphicsSimpleTextItem *cursorReadout() const { return readoutText; }
    // Replaceable for tests: the question for a fixed range, given the one shown; none when the
    // operator cancels.
    using RangeQuestion = std::function<std::optional<ValueSpan>(QWidget *parent, ValueSpan shown)>;
    void setRangeQuestion(const RangeQuestion &question) { askRange = question; }

    // A dropped file larger than this is refused rather than read.
    static constexpr qint64 MaxDropFileBytes = 64 * 1024 * 1024;
    // The steps of loading one dropped series that dropProgress reports.
    static constexpr int DropSteps = 3;
    // While a dropped file is read, dropProgress counts its bytes in this many steps.
    static constexpr int ReadSteps = 1000;

    // Whether dropped files are being read, or wait to be.
    bool isReadingDrop() const;

    // Ids of the series that drops brought in, ascending.
    QList<int> droppedSeriesIds() const;
    // Whether the dropped series are shown, on their axes, rather than the live trend.
    bool showsDroppedSeries() const;
    // The button on the chart that switches between the two; shown while there are dropped
    // series.
    QWidget *shownSeriesControl() const;
    // Fills menu with one action per dropped series that removes it, the one of preferredId
    // (if any) as the default, and one action that removes them all.
    void addRemoveActions(QMenu *menu, int preferredId = 0);

public slots:
    void setAxisXTitle(const QString &str);
    void setAxisYTitle(const QString &str);
    // Y range of div divisions of scaleDiv each, centred on reference.
    void setScaleLevel(const int &div, const double &scaleDiv, const double &reference);
    // Width of the time window in minutes; the axis range is left as it is.
    void setXPeriod(const int &period);
    void setXRange(const double &min, const double &max);
    void setYRange(const double &min, const double &max, const int &div);
    // Replaces all series by one per name, with ids 1, 2, ... in list order.
    void resetChart(const QStringList &list);
    // Appends one reading to series index, sliding the time window and rescaling Y.
    void updateChart(const int &index, const QPointF &point);
    void clearChart();
    // The next reading of series index starts a new stretch of its curve: the pause before it
    // is not bridged by a line.
    void breakSeries(const int &index);
    // The live power axis follows the readings again, or shows the range from, to (either order).
    void setAutoScale();
    void setFixedYRange(const double &from, const double &to);
    // Asks for a fixed range, as the context menu does.
    void askFixedYRange();
    // Clock time of day on the live time axis, or minutes from the trend's start.
    void setClockTime(bool on);
    // When the trend's 0 was: the clock time axis counts from it.
    void setTimeOrigin(const QDateTime &start);
    // Empties series index and restarts the time window at 0.
    void clearChartData(const int &index);
    void updatePathSelection(const int &pathId);
    // Removes a series a drop brought in, with its guide lines; other ids are left alone. When
    // the last dropped series goes, the axes return to the live trend's time window and range.
    void removeDroppedSeries(const int &id);
    void removeAllDroppedSeries();
    // Switch between the live trend and the dropped series (the latter only while there are
    // any); the live trend's readings, ranges and titles are kept through both.
    void showLiveTrend();
    void showDroppedSeries();
    // Stops reading the dropped files, the one being read and those waiting: none of them is
    // added. A series already added stays.
    void cancelDrop();

signals:
    void doubleClick(const GraphicsBase *view);
    // A drop is being handled, from the first step to the last, whatever its end; a drop
    // that comes while files are still being read adds to that one.
    void dropStarted();
    // Loading the series `name` has reached step of steps (DropSteps; ReadSteps while its file
    // is read, named as the file), after busyMs of work on the drop (the time spent asking for
    // another name not counted).
    void dropProgress(const QString &name, int step, int steps, qint64 busyMs);
    void dropFinished();
    // A dropped series was added or removed.
    void droppedSeriesChanged();
    // The chart went over to the dropped series (true) or back to the live trend (false).
    void shownSeriesChanged(bool droppedSeries);
    // The context menu is about to be shown; its owner may add entries at its end.
    void contextMenuAboutToShow(QMenu *menu);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private slots:
    // Qt Charts lays the axes out after a change of range or labels, which may move the plot.
    void plotAreaChangedSlot();
    void removeSeriesActionSlot();
    void viewButtonSlot();

private:
    void addPath(const QString &name);
    int nextPathId() const;
    void recordPoint(const int &index, const QPointF &point);
    void updatePathItem(const int &id);
    // How a dropped curve was last built: all of the mapping but where the X range starts.
    struct DrawnScale
    {
        double deltaX, deltaY, minY, top, height, yMin, yMax;
        bool operator==(const DrawnScale &o) const
        {
            return deltaX == o.deltaX && deltaY == o.deltaY && minY == o.minY && top == o.top
                && height == o.height && yMin == o.yMin && yMax == o.yMax;
        }
    };
    void updateDroppedPathItem(PathInfo *info, const DrawnScale &scale);
    void updateAllPathItems();
    void updateParameterLines(const int &id);
    void updateLimitLines();
    void addDroppedSeries(SeriesText dropped);
    // Asks for another name while `name` is taken; false when the operator gives none.
    bool askForFreeName(QString &name);
    void showReducedSeries(const QString &name, const ReducedSeries &reduced, const QString &xTitle,
                           const QString &yTitle);
    void beginDrop();
    void endDropUnlessReading();
    void showReadFile(const QString &path, const DroppedFile &read);
    void autoscaleY(const QVector<QPointF> &points, const QPointF &newest);

    void showSeries(bool dropped);
    void placeViewButton();
    void updateViewButton();
    void afterRemoval(bool removed);
    void reportDropProgress(const QString &name, int step);

    // The operator's Y range, from a wheel turn or a drag, on the live trend.
    bool onPowerAxisOrPlot(const QPointF &position) const;
    double powerAt(double viewY) const;
    void applyOperatorRange(ValueSpan range);
    void showReadout(const QPointF &position);
    void hideReadout();
    void addScaleActions(QMenu *menu);

    // A view of the scene that is never shown. Qt Charts puts the overlay it creates for OpenGL
    // series on the scene's first view; this keeps it off the screen (see addPath).
    std::unique_ptr<QGraphicsView> overlayHost;
    int chartType = 0;
    QtCharts::QChart *chart = nullptr;
    std::unique_ptr<ChartAxes> axes;
    int periodMinutes = 10;

    QMap<int, PathInfo *> pathMap;
    QMap<int, DrawnScale> drawnScales;
    // The parent of the dropped curves, cutting them off at the plot area; the scene owns it.
    QGraphicsRectItem *dropClip = nullptr;
    QMap<int, QList<double>> xValueMap;
    QMap<int, QList<double>> yValueMap;
    // Of each live series, the x of every point after a pause in the readings, ascending, and
    // whether the next point comes after one.
    QMap<int, QVector<double>> stretchStarts;
    QMap<int, bool> pauseBefore;
    // Back to the live trend, or over to the dropped series; shown while there are any.
    QToolButton *viewButton = nullptr;
    // While set, a move of the plot area leaves the curves where they are.
    bool curvesHeld = false;

    // The work on the drop being handled, and the part of it spent asking for a name.
    QElapsedTimer dropClock;
    qint64 dropQuestionMs = 0;
    bool dropBusy = false;

    // Dropped files are read one at a time, off the window's thread, in the order they came.
    DroppedFileQueue *fileQueue = nullptr;

    // A drag on the plot pans the power axis: where it began and the range then.
    std::optional<QPoint> dragFrom;
    ValueSpan dragRange;
    bool panning = false;
    RangeQuestion askRange;
    // The read-out of the nearest point and a dot on it; the scene owns them.
    QGraphicsRectItem *readoutBox = nullptr;
    QGraphicsSimpleTextItem *readoutText = nullptr;
    QGraphicsEllipseItem *readoutDot = nullptr;

    // Upper and lower limit lines, made on first use; the scene owns them.
    std::array<QGraphicsLineItem *, 2> limitLines{};
    std::array<std::optional<double>, 2> limitValues{};
};
