#pragma once

#include <QGraphicsView>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QtCharts/QChartGlobal>

#include <array>
#include <memory>
#include <optional>

QT_CHARTS_BEGIN_NAMESPACE
class QChart;
class QValueAxis;
QT_CHARTS_END_NAMESPACE

class PathInfo;
class QGraphicsLineItem;
struct SeriesText;

// The trend chart: a graphics view showing one Qt Charts chart with a time axis in minutes and a
// power axis. The chart's line series only store the points and carry the axes; each curve on
// screen is the path item of its series record, rebuilt from the points in the visible ranges.
// The view does not scroll, zoom or drag: moves, releases and the wheel are swallowed.
// A series dropped as text (a name, then x,y pairs) or as text files is added beside the others
// and, until the next live reading, its peak, -3 crossings, nulls and side lobes are marked.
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
    PathInfo *pathInfo(int id) const { return pathMap.value(id, nullptr); }
    int xPeriod() const { return periodMinutes; }

    // Dashed lines across the plot at the operator's upper and lower limits, in the Y unit;
    // an absent limit, or one outside the visible Y range, draws no line.
    void setLimitLines(std::optional<double> upper, std::optional<double> lower);
    QGraphicsLineItem *limitLine(int index) const { return limitLines.at(index); }

    // A dropped file larger than this is refused rather than read.
    static constexpr qint64 MaxDropFileBytes = 64 * 1024 * 1024;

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
    // Empties series index and restarts the time window at 0.
    void clearChartData(const int &index);
    void updatePathSelection(const int &pathId);

signals:
    void doubleClick(const GraphicsBase *view);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void addPath(const QString &name);
    int nextPathId() const;
    void recordPoint(const int &index, const QPointF &point);
    void updatePathItem(const int &id);
    void updateAllPathItems();
    void updateParameterLines(const int &id);
    void updateLimitLines();
    void addDroppedSeries(SeriesText dropped);
    bool readDroppedFile(const QString &path, QString &text);

    // A view of the scene that is never shown. Qt Charts puts the overlay it creates for OpenGL
    // series on the scene's first view; this keeps it off the screen (see addPath).
    std::unique_ptr<QGraphicsView> overlayHost;
    int chartType = 0;
    QtCharts::QChart *chart = nullptr;
    QtCharts::QValueAxis *axisX = nullptr;
    QtCharts::QValueAxis *axisY = nullptr;
    int periodMinutes = 10;

    QMap<int, PathInfo *> pathMap;
    QMap<int, QList<double>> xValueMap;
    QMap<int, QList<double>> yValueMap;
    double xMin = 0.0;
    double xMax = 10.0;
    double yMin = -80.0;
    double yMax = 20.0;
    bool dataComplete = false;

    // Upper and lower limit lines, made on first use; the scene owns them.
    std::array<QGraphicsLineItem *, 2> limitLines{};
    std::array<std::optional<double>, 2> limitValues{};
};
