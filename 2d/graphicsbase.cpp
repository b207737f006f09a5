#include "graphicsbase.h"

#include "mypathitem.h"
#include "pathinfo.h"

#include <QDragMoveEvent>
#include <QFont>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPen>
#include <QResizeEvent>
#include <QVector>
#include <QWheelEvent>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

QT_CHARTS_USE_NAMESPACE

namespace {

QFont chartFont(QFont font)
{
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    font.setWeight(QFont::Bold);
    font.setPointSize(9);
    return font;
}

QValueAxis *createAxis(int tickCount, double min, double max)
{
    auto *axis = new QValueAxis;
    const QPen linePen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    axis->setLinePen(linePen);
    axis->setTitleFont(chartFont(axis->titleFont()));
    QPen gridPen = linePen;
    gridPen.setWidth(0);
    gridPen.setColor(QColor(150, 150, 150, 255));
    axis->setGridLinePen(gridPen);
    axis->setLabelFormat(QStringLiteral("%.1f"));
    axis->setTickCount(tickCount);
    axis->setRange(min, max);
    return axis;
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

// The scene, with a hidden first view to hold Qt Charts' OpenGL overlay.
QGraphicsScene *sceneWithOverlayHost()
{
    auto *scene = new QGraphicsScene;
    new QGraphicsView(scene); // owned by the chart view from its construction on
    return scene;
}

} // namespace

GraphicsBase::GraphicsBase(int type, QWidget *parent)
    : QGraphicsView(sceneWithOverlayHost(), parent)
    , chartType(type)
{
    scene()->setParent(this);
    overlayHost.reset(scene()->views().first());

    axisX = createAxis(11, xMin, xMax);
    axisY = createAxis(6, yMin, yMax);

    // Every type builds the cartesian chart; there is no other.
    chart = new QChart(nullptr, Qt::WindowFlags());
    chart->setContentsMargins(0, 0, 0, 0);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    const QFont font = chartFont(QFont());
    chart->legend()->setVisible(false);
    chart->legend()->setFont(font);
    chart->legend()->setBackgroundVisible(true);
    chart->legend()->setAlignment(Qt::AlignLeft);
    chart->setAcceptHoverEvents(true);
    chart->setTitleFont(font);
    scene()->addItem(chart);

    setAxisXTitle(tr("Last %1 minutes").arg(periodMinutes));
    setAxisYTitle(tr("Power[dBm]"));
    setScaleLevel(5, 20.0, -30.0);

    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_MouseTracking);
    setRenderHint(QPainter::Antialiasing);
    setAcceptDrops(true);
    setStyleSheet(QStringLiteral("border-width: 1px;border-style: none;"));
}

GraphicsBase::~GraphicsBase()
{
    clearChart();
    delete chart;
}

void GraphicsBase::retranslate()
{
    setAxisXTitle(tr("Last %1 minutes").arg(periodMinutes));
    setAxisYTitle(tr("Power[dBm]"));
}

void GraphicsBase::setAxisXTitle(const QString &str)
{
    axisX->setTitleText(QString());
    axisX->setTitleText(str);
}

void GraphicsBase::setAxisYTitle(const QString &str)
{
    axisY->setTitleText(QString());
    axisY->setTitleText(str);
}

void GraphicsBase::setScaleLevel(const int &div, const double &scaleDiv, const double &reference)
{
    const double half = div * 0.5;
    yMin = reference - scaleDiv * half;
    yMax = reference + scaleDiv * half;
    axisY->setTickCount(div + 1);
    applyRange(axisY, yMin, yMax);
    applyRange(axisX, xMin, xMax);
    updateAllPathItems();
}

void GraphicsBase::setXPeriod(const int &period)
{
    periodMinutes = period;
    setXRange(axisX->min(), axisX->max());
}

void GraphicsBase::setXRange(const double &min, const double &max)
{
    applyRange(axisX, min, max);
    xMin = min;
    xMax = max;
    updateAllPathItems();
}

void GraphicsBase::setYRange(const double &min, const double &max, const int &div)
{
    axisY->setTickCount(div + 1);
    applyRange(axisY, min, max);
    yMin = min;
    yMax = max;
}

void GraphicsBase::resetChart(const QStringList &list)
{
    clearChart();
    for (const QString &name : list)
        addPath(name);
}

void GraphicsBase::addPath(const QString &name)
{
    const int id = nextPathId();
    auto *info = new PathInfo(id, nullptr);
    // The series is never drawn, but as an ordinary series Qt Charts would still build and
    // stroke a path of all its points on every range or size change. As an OpenGL series it only
    // copies them, and the OpenGL overlay that goes with it lands on the hidden first view.
    info->series()->setUseOpenGL(true);
    info->setWidth(2);
    connect(info, SIGNAL(selectPathId(int)), this, SLOT(updatePathSelection(int)));
    chart->addSeries(info->series());
    info->setColor(info->series()->color());
    info->setName(name);
    info->series()->attachAxis(axisX);
    info->series()->attachAxis(axisY);
    scene()->addItem(info->pathItem());
    for (int number : {1, 2, 3, 4, 7, 8, 5, 6})
        scene()->addItem(info->guideLine(number));
    pathMap.insert(id, info);
}

int GraphicsBase::nextPathId() const
{
    int id = 1;
    while (pathMap.contains(id))
        ++id;
    return id;
}

void GraphicsBase::clearChart()
{
    qDeleteAll(pathMap);
    pathMap.clear();
    xValueMap.clear();
    yValueMap.clear();
}

void GraphicsBase::updateChart(const int &index, const QPointF &point)
{
    dataComplete = false;
    PathInfo *info = pathMap.value(index, nullptr);
    if (!info)
        return;
    QLineSeries *series = info->series();

    // Trim and append in one replace, so that the chart takes the changed series in once.
    QVector<QPointF> points = series->pointsVector();
    if (points.size() > 60 * periodMinutes)
        points.removeFirst();

    recordPoint(index, point);
    const QPointF recorded(xValueMap.value(index).last(), yValueMap.value(index).last());

    // The new reading is part of the range from the start, so the first reading after a clear
    // gets a proper range and a reading outside the old range is not drawn clipped.
    double low = recorded.y();
    double high = recorded.y();
    for (const QPointF &p : qAsConst(points)) {
        low = std::min(low, p.y());
        high = std::max(high, p.y());
    }
    setYRange(std::floor(low) - 10, std::ceil(high) + 10, 5);

    points.append(recorded);
    series->replace(points);

    // The curves are rebuilt here directly: the range changes above have already laid the chart
    // out anew, so the view need not be resized to get there.
    updateAllPathItems();
}

void GraphicsBase::recordPoint(const int &index, const QPointF &point)
{
    if (point.x() > xMax) {
        xMax = point.x();
        xMin = std::max(0.0, point.x() - periodMinutes);
    }
    applyRange(axisX, xMin, xMax);

    QList<double> xs = xValueMap.value(index);
    if (!xs.isEmpty())
        xs.removeFirst();
    xs.append(point.x());
    xValueMap.insert(index, xs);

    QList<double> ys = yValueMap.value(index);
    if (!ys.isEmpty())
        ys.removeFirst();
    ys.append(point.y());
    yValueMap.insert(index, ys);
}

void GraphicsBase::clearChartData(const int &index)
{
    xValueMap.clear();
    yValueMap.clear();
    xMin = 0.0;
    xMax = periodMinutes;
    applyRange(axisX, 0.0, periodMinutes);
    if (PathInfo *info = pathMap.value(index, nullptr))
        info->series()->clear();
}

void GraphicsBase::updatePathItem(const int &id)
{
    PathInfo *info = pathMap.value(id, nullptr);
    if (!info)
        return;
    // The mapping QChart::mapToPosition does, in the same steps, without its cost per point.
    const QRectF area = chart->plotArea();
    const double minX = axisX->min();
    const double minY = axisY->min();
    const double deltaX = area.width() / (axisX->max() - minX);
    const double deltaY = area.height() / (axisY->max() - minY);

    const QVector<QPointF> points = info->series()->pointsVector();
    QVector<QPointF> positions;
    positions.reserve(points.size());
    for (const QPointF &p : points) {
        if (p.x() < xMin || p.x() > xMax)
            continue;
        double y = p.y();
        if (yMin > y)
            y = yMin;
        else if (y > yMax)
            y = yMax;
        positions.append(QPointF((p.x() - minX) * deltaX + area.left(),
                                 (y - minY) * -deltaY + area.height() + area.top()));
    }
    info->pathItem()->setPoints(positions);
}

void GraphicsBase::updateAllPathItems()
{
    for (auto it = pathMap.constBegin(); it != pathMap.constEnd(); ++it) {
        updatePathItem(it.key());
        if (dataComplete)
            updateParameterLines(it.key());
    }
}

void GraphicsBase::updateParameterLines(const int &id)
{
    // The guide lines follow dropped data sets only; live readings never set them.
    Q_UNUSED(id)
}

void GraphicsBase::updatePathSelection(const int &pathId)
{
    for (auto it = pathMap.constBegin(); it != pathMap.constEnd(); ++it) {
        if (it.key() != pathId)
            it.value()->pathItem()->clearSelection();
    }
}

void GraphicsBase::mousePressEvent(QMouseEvent *event)
{
    QGraphicsView::mousePressEvent(event);
    const QPointF position(event->pos());
    for (PathInfo *info : qAsConst(pathMap)) {
        if (info->pathItem()->isSelected())
            info->pathItem()->selectIfHit(position);
    }
}

void GraphicsBase::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    // The release is kept from the scene, but the grab that the press gave an item has to end
    // here: otherwise that item would receive every later press and no other curve could be
    // selected.
    if (scene()) {
        if (QGraphicsItem *grabber = scene()->mouseGrabberItem())
            grabber->ungrabMouse();
    }
}

void GraphicsBase::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    emit doubleClick(this);
}

void GraphicsBase::mouseMoveEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
}

void GraphicsBase::wheelEvent(QWheelEvent *event)
{
    Q_UNUSED(event)
}

void GraphicsBase::resizeEvent(QResizeEvent *event)
{
    if (scene()) {
        const QSize size = event->size();
        scene()->setSceneRect(0, 0, size.width(), size.height());
        chart->resize(size.width(), size.height());
    }
    QGraphicsView::resizeEvent(event);
    updateAllPathItems();
}

void GraphicsBase::dragMoveEvent(QDragMoveEvent *event)
{
    event->accept();
}
