#include "graphicsbase.h"

#include "axisset.h"
#include "chartaxes.h"
#include "droppedfilequeue.h"
#include "dropreader.h"
#include "dropreduction.h"
#include "messagedialog.h"
#include "mypathitem.h"
#include "nicescale.h"
#include "pathinfo.h"
#include "patternsearch.h"
#include "seriescolours.h"
#include "serieslegend.h"
#include "seriestext.h"
#include "yrangedialog.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QToolButton>
#include <QVector>
#include <QWheelEvent>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <functional>

QT_CHARTS_USE_NAMESPACE

namespace {

// The X axis title for a time window of `minutes`; one minute is said in the singular.
QString periodTitle(int minutes)
{
    return minutes == 1 ? GraphicsBase::tr("Last minute")
                        : GraphicsBase::tr("Last %1 minutes").arg(minutes);
}

QFont chartFont(QFont font)
{
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    font.setWeight(QFont::Bold);
    font.setPointSize(9);
    return font;
}

// Columns of the envelope a large dropped series is kept as: four to a pixel of the widest
// screen (and of no less than a full HD one), so that its curve is drawn the same at any window
// size the screens allow.
int envelopeColumns()
{
    double widest = 1920;
    for (const QScreen *screen : QGuiApplication::screens())
        widest = std::max(widest, screen->geometry().width() * screen->devicePixelRatio());
    return 4 * int(std::ceil(widest));
}

// Runs an action when the scope it was made in ends, however it ends.
class ScopeExit
{
public:
    explicit ScopeExit(std::function<void()> action)
        : m_action(std::move(action))
    { }
    ~ScopeExit() { m_action(); }
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;

private:
    std::function<void()> m_action;
};

QIcon colourSwatch(const QColor &colour)
{
    QPixmap swatch(16, 16);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.fillRect(QRect(2, 6, 12, 4), colour);
    return QIcon(swatch);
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

    // Every type builds the cartesian chart; there is no other.
    chart = new QChart(nullptr, Qt::WindowFlags());
    chart->setContentsMargins(0, 0, 0, 0);
    chart->setMargins(QMargins(0, 0, 0, 0));
    axes = std::make_unique<ChartAxes>(chart);
    const QFont font = chartFont(QFont());
    chart->legend()->setVisible(false);
    chart->legend()->setFont(font);
    chart->legend()->setBackgroundVisible(true);
    chart->legend()->setAlignment(Qt::AlignLeft);
    chart->setAcceptHoverEvents(true);
    chart->setTitleFont(font);
    scene()->addItem(chart);
    connect(chart, SIGNAL(plotAreaChanged(QRectF)), this, SLOT(plotAreaChangedSlot()));
    dropClip = new QGraphicsRectItem;
    dropClip->setPen(Qt::NoPen);
    dropClip->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    scene()->addItem(dropClip);
    new SeriesLegend(this); // the scene owns it

    setAxisXTitle(periodTitle(periodMinutes));
    setAxisYTitle(tr("Power[dBm]"));
    setScaleLevel(5, 20.0, -30.0);

    // Its own look: the view's style sheet would take its frame, and the chart is light.
    viewButton = new QToolButton(this);
    viewButton->setObjectName(QStringLiteral("btnChartShownSeries"));
    viewButton->setFocusPolicy(Qt::NoFocus);
    viewButton->setCursor(Qt::PointingHandCursor);
    viewButton->setStyleSheet(
        QStringLiteral("QToolButton { color: #202020; background: rgba(255, 255, 255, 230);"
                       " border: 1px solid #808080; border-radius: 3px; padding: 3px 8px; }"
                       "QToolButton:hover { background: #e8eef8; border-color: #3c6eb4; }"));
    connect(viewButton, SIGNAL(clicked()), this, SLOT(viewButtonSlot()));
    updateViewButton();

    fileQueue = new DroppedFileQueue(MaxDropFileBytes, envelopeColumns(), this);
    connect(fileQueue, &DroppedFileQueue::readProgress, this,
            [this](const QString &name, int step, int steps) {
                const qint64 busy = dropClock.isValid() ? dropClock.elapsed() - dropQuestionMs : 0;
                emit dropProgress(name, step, steps, busy);
            });
    connect(fileQueue, &DroppedFileQueue::fileRead, this, &GraphicsBase::showReadFile);
    connect(fileQueue, &DroppedFileQueue::idle, this, &GraphicsBase::endDropUnlessReading);

    // The read-out of the point under the pointer, in the plot's top left corner.
    readoutBox = new QGraphicsRectItem;
    readoutBox->setPen(QPen(QColor(128, 128, 128)));
    readoutBox->setBrush(QColor(255, 255, 255, 230));
    readoutBox->setZValue(30);
    readoutText = new QGraphicsSimpleTextItem(readoutBox);
    QFont readoutFont = QWidget::font();
    readoutFont.setPixelSize(12);
    readoutText->setFont(readoutFont);
    readoutText->setBrush(QColor(32, 32, 32));
    readoutBox->setVisible(false);
    scene()->addItem(readoutBox);
    readoutDot = new QGraphicsEllipseItem(-3.5, -3.5, 7, 7);
    readoutDot->setPen(QPen(QColor(32, 32, 32), 1.5));
    readoutDot->setBrush(Qt::NoBrush);
    readoutDot->setZValue(30);
    readoutDot->setVisible(false);
    scene()->addItem(readoutDot);
    askRange = [](QWidget *parent, ValueSpan shown) -> std::optional<ValueSpan> {
        YRangeDialog dialog(shown, parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.range();
    };

    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_MouseTracking);
    setRenderHint(QPainter::Antialiasing);
    setAcceptDrops(true);
    setStyleSheet(QStringLiteral("border-width: 1px;border-style: none;"));
}

GraphicsBase::~GraphicsBase()
{
    // Nobody is told of the series that go with the chart. A file being read is given up; its
    // read ends at its next piece.
    blockSignals(true);
    delete fileQueue;
    fileQueue = nullptr;
    clearChart();
    delete chart;
}

void GraphicsBase::retranslate()
{
    setAxisXTitle(periodTitle(periodMinutes));
    setAxisYTitle(tr("Power[dBm]"));
    updateViewButton();
}

// The slots below set the live trend's axes; while the dropped series are shown, the live trend
// keeps what they set for when it comes back.
void GraphicsBase::setAxisXTitle(const QString &str)
{
    axes->setLiveXTitle(str);
}

void GraphicsBase::setAxisYTitle(const QString &str)
{
    axes->setLiveYTitle(str);
}

void GraphicsBase::setScaleLevel(const int &div, const double &scaleDiv, const double &reference)
{
    const double half = div * 0.5;
    axes->setLiveYRange(reference - scaleDiv * half, reference + scaleDiv * half, div);
    if (!axes->showsDropped())
        updateAllPathItems();
}

void GraphicsBase::setXPeriod(const int &period)
{
    periodMinutes = period;
    setXRange(axes->live().xMin, axes->live().xMax);
}

void GraphicsBase::setXRange(const double &min, const double &max)
{
    axes->setLiveXRange(min, max);
    if (!axes->showsDropped())
        updateAllPathItems();
}

void GraphicsBase::setYRange(const double &min, const double &max, const int &div)
{
    axes->setLiveYRange(min, max, div);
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
    info->series()->attachAxis(axes->x());
    info->series()->attachAxis(axes->y());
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
    const bool hadDropped = !droppedSeriesIds().isEmpty();
    qDeleteAll(pathMap);
    pathMap.clear();
    xValueMap.clear();
    yValueMap.clear();
    stretchStarts.clear();
    pauseBefore.clear();
    drawnScales.clear();
    showSeries(false);
    if (hadDropped)
        emit droppedSeriesChanged();
}

void GraphicsBase::updateChart(const int &index, const QPointF &point)
{
    // Also while the dropped series are shown: the live trend keeps every reading.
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
    autoscaleY(points, recorded);

    // After a pause the curve starts anew; stretches that slid out of the series are forgotten.
    QVector<double> &starts = stretchStarts[index];
    if (pauseBefore.take(index) && !points.isEmpty())
        starts.append(recorded.x());
    const double first = points.isEmpty() ? recorded.x() : points.first().x();
    while (!starts.isEmpty() && starts.first() <= first)
        starts.removeFirst();

    points.append(recorded);
    series->replace(points);
    info->setPatternMarkers(std::nullopt);
    drawnScales.remove(index);

    // The curves are rebuilt here directly, so the view need not be resized to get there. Where
    // the new range changes the width of the labels, Qt Charts moves the plot area when it lays
    // the axes out, and the curves follow it then (plotAreaChangedSlot). A hidden live trend is
    // rebuilt when it comes back.
    if (!axes->showsDropped())
        updateAllPathItems();
}

void GraphicsBase::breakSeries(const int &index)
{
    if (pathMap.contains(index))
        pauseBefore.insert(index, true);
}

void GraphicsBase::autoscaleY(const QVector<QPointF> &points, const QPointF &newest)
{
    // The new reading is part of the range from the start, so the first reading after a clear
    // gets a proper range and a reading outside the old range is not drawn clipped.
    double low = newest.y();
    double high = newest.y();
    for (const QPointF &p : points) {
        low = std::min(low, p.y());
        high = std::max(high, p.y());
    }
    // 10 to spare on each side, widened outward to the tightest range of round ticks, -35, -30,
    // ... in 4 to 7 steps. The first reading after a clear still gets its own range: a single
    // point spans no interval.
    const AxisRange range = autoscaleRange(low, high);
    if (range.maximum > range.minimum)
        axes->setLiveYFormat(labelFormatForStep((range.maximum - range.minimum) / range.intervals));
    setYRange(range.minimum, range.maximum, range.intervals);
}

void GraphicsBase::recordPoint(const int &index, const QPointF &point)
{
    const AxisSet &live = axes->live();
    if (point.x() > live.xMax)
        axes->setLiveXRange(std::max(0.0, point.x() - periodMinutes), point.x());
    else
        axes->setLiveXRange(live.xMin, live.xMax);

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
    stretchStarts.remove(index);
    pauseBefore.remove(index);
    // The curves stay as they are until the next reading, even where the new labels move the
    // plot area.
    curvesHeld = true;
    axes->setLiveXRange(0.0, periodMinutes);
    curvesHeld = false;
    if (PathInfo *info = pathMap.value(index, nullptr)) {
        info->series()->clear();
        info->setPatternMarkers(std::nullopt);
        drawnScales.remove(index);
    }
}

void GraphicsBase::updatePathItem(const int &id)
{
    PathInfo *info = pathMap.value(id, nullptr);
    if (!info)
        return;
    // The mapping QChart::mapToPosition does, in the same steps, without its cost per point.
    const QRectF area = chart->plotArea();
    const AxisSet &shown = axes->shown();
    const double xMin = shown.xMin, xMax = shown.xMax, yMin = shown.yMin, yMax = shown.yMax;
    const double minX = axes->x()->min();
    const double minY = axes->y()->min();
    const double deltaX = area.width() / (axes->x()->max() - minX);
    const double deltaY = area.height() / (axes->y()->max() - minY);

    if (info->isDropped()) {
        updateDroppedPathItem(info, {deltaX, deltaY, minY, area.top(), area.height(), yMin, yMax});
        return;
    }

    const QVector<QPointF> points = info->series()->pointsVector();
    const QVector<double> starts = stretchStarts.value(id);
    auto nextStart = starts.constBegin();
    QVector<QPointF> positions;
    positions.reserve(points.size() + starts.size());
    for (const QPointF &p : points) {
        // A point after a pause begins a new stretch: a position that is not a number between.
        if (nextStart != starts.constEnd() && p.x() >= *nextStart) {
            while (nextStart != starts.constEnd() && p.x() >= *nextStart)
                ++nextStart;
            if (!positions.isEmpty())
                positions.append(QPointF(qQNaN(), qQNaN()));
        }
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

void GraphicsBase::updateDroppedPathItem(PathInfo *info, const DrawnScale &scale)
{
    // Drawn from every point in coordinates of its own, X from 0, and placed where the X range
    // puts 0: a slide of the time axis only moves the item, whose picture Qt keeps
    // (DeviceCoordinateCache), and the clip item cuts off what lies outside the plot.
    MyPathItem *item = info->pathItem();
    const auto drawn = drawnScales.constFind(info->id());
    if (drawn == drawnScales.constEnd() || !(*drawn == scale)) {
        // A curve of many points is mapped and painted off the window's thread.
        MyPathItem::Mapping mapping;
        mapping.scaleX = scale.deltaX;
        mapping.minY = scale.minY;
        mapping.scaleY = -scale.deltaY;
        mapping.offsetY = scale.height + scale.top;
        mapping.yLow = scale.yMin;
        mapping.yHigh = scale.yMax;
        item->setPoints(info->series()->pointsVector(), mapping);
        drawnScales.insert(info->id(), scale);
    }
    item->setPos(chart->plotArea().left() - axes->x()->min() * scale.deltaX, 0.0);
}

void GraphicsBase::updateAllPathItems()
{
    // What lies outside the plot of a dropped curve is cut off here (see updateDroppedPathItem);
    // a pen's width is left above and below, for a curve drawn on the edge of the Y range.
    const QRectF area = chart->plotArea();
    dropClip->setRect(area.left(), area.top() - 2, area.width(), area.height() + 4);
    // Only what is shown: the live trend or the dropped series.
    const bool dropped = axes->showsDropped();
    for (auto it = pathMap.constBegin(); it != pathMap.constEnd(); ++it) {
        if (it.value()->isDropped() != dropped)
            continue;
        updatePathItem(it.key());
        if (dropped)
            updateParameterLines(it.key());
    }
    updateLimitLines();
}

void GraphicsBase::setLimitLines(std::optional<double> upper, std::optional<double> lower)
{
    limitValues = {upper, lower};
    for (std::size_t i = 0; i < limitLines.size(); ++i) {
        if (limitLines[i])
            continue;
        limitLines[i] = new QGraphicsLineItem;
        QPen pen(QColor(200, 0, 0), 1.5, Qt::DashLine);
        pen.setCosmetic(true);
        limitLines[i]->setPen(pen);
        limitLines[i]->setZValue(10); // above the curves
        scene()->addItem(limitLines[i]);
    }
    updateLimitLines();
}

void GraphicsBase::updateLimitLines()
{
    const QRectF area = chart->plotArea();
    const double minY = axes->y()->min();
    const double spanY = axes->y()->max() - minY;
    const double yMin = axes->shown().yMin, yMax = axes->shown().yMax;
    for (std::size_t i = 0; i < limitLines.size(); ++i) {
        QGraphicsLineItem *line = limitLines[i];
        if (!line)
            continue;
        const std::optional<double> value = limitValues[i];
        // A limit outside the visible range would be drawn on the frame, where it means nothing;
        // the limits are readings' limits, meaningless on the dropped series' axes.
        const bool shown
            = !axes->showsDropped() && value && spanY > 0 && yMin <= *value && *value <= yMax;
        line->setVisible(shown);
        if (!shown)
            continue;
        const double y = area.bottom() - (*value - minY) / spanY * area.height();
        line->setLine(area.left(), y, area.right(), y);
    }
}

void GraphicsBase::updateParameterLines(const int &id)
{
    PathInfo *info = pathMap.value(id, nullptr);
    if (!info)
        return;
    if (info->series()->count() == 0)
        return;
    // The series' own legend marker: with removed series the ids no longer count the markers.
    const QList<QLegendMarker *> markers = chart->legend()->markers(info->series());
    if (markers.isEmpty() || markers.first()->label() != info->name())
        return;

    // Found once for the points the series holds; a dropped series brings its own.
    if (!info->patternMarkers())
        info->setPatternMarkers(findPatternMarkers(info->series()->pointsVector()));
    const PatternMarkers m = *info->patternMarkers();
    const double xMin = axes->shown().xMin, xMax = axes->shown().xMax;
    const double yMin = axes->shown().yMin, yMax = axes->shown().yMax;
    const auto inRange = [&](const QPointF &p) {
        return xMin <= p.x() && p.x() <= xMax && yMin <= p.y() && p.y() <= yMax;
    };
    // A line whose points leave the ranges is hidden and stays hidden; one that is in range
    // moves but keeps its visibility.
    const auto place = [&](int number, bool found, const QLineF &line, bool inside) {
        QGraphicsLineItem *item = info->guideLine(number);
        if (found && inside)
            item->setLine(line);
        else
            item->setVisible(false);
    };
    const auto vertical = [&](int number, bool found, const QPointF &p) {
        place(number, found,
              QLineF(chart->mapToPosition(QPointF(p.x(), yMin)), chart->mapToPosition(p)),
              inRange(p));
    };

    vertical(1, true, m.peak);
    vertical(3, m.hasLeftCrossing, m.leftCrossing);
    vertical(4, m.hasRightCrossing, m.rightCrossing);
    place(2, m.hasLeftCrossing && m.hasRightCrossing,
          QLineF(chart->mapToPosition(m.leftCrossing), chart->mapToPosition(m.rightCrossing)),
          inRange(m.leftCrossing) && inRange(m.rightCrossing));
    vertical(5, m.hasLeftLobe, m.leftLobe);
    vertical(6, m.hasRightLobe, m.rightLobe);
    vertical(7, m.hasLeftNull, m.leftNull);
    vertical(8, m.hasRightNull, m.rightNull);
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
    // A drag that starts on the live trend's plot pans its power axis.
    panning = false;
    dragFrom.reset();
    if (event->button() == Qt::LeftButton && !axes->showsDropped()
        && chart->plotArea().contains(position)) {
        dragFrom = event->pos();
        dragRange = {axes->shown().yMin, axes->shown().yMax};
    }
}

void GraphicsBase::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    dragFrom.reset();
    panning = false;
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
    // The scene sees no moves: nothing in it is dragged.
    const QRectF area = chart->plotArea();
    if (dragFrom && (event->buttons() & Qt::LeftButton) && area.height() > 0) {
        const int dy = event->pos().y() - dragFrom->y();
        if (!panning && std::abs(dy) >= QApplication::startDragDistance())
            panning = true;
        if (panning) {
            // What was under the pointer stays under it.
            const double perPixel = (dragRange.high - dragRange.low) / area.height();
            applyOperatorRange(panBy(dragRange, dy * perPixel));
        }
    }
    showReadout(QPointF(event->pos()));
}

void GraphicsBase::wheelEvent(QWheelEvent *event)
{
    // Neither scrolls the view nor reaches the scene.
    event->accept();
    const QPointF position = event->position();
    if (axes->showsDropped() || !onPowerAxisOrPlot(position) || event->angleDelta().y() == 0)
        return;
    const ValueSpan shown{axes->shown().yMin, axes->shown().yMax};
    applyOperatorRange(
        zoomAbout(shown, powerAt(position.y()), wheelZoomFactor(event->angleDelta().y())));
    showReadout(position);
}

void GraphicsBase::leaveEvent(QEvent *event)
{
    hideReadout();
    QGraphicsView::leaveEvent(event);
}

bool GraphicsBase::onPowerAxisOrPlot(const QPointF &position) const
{
    const QRectF area = chart->plotArea();
    return area.height() > 0 && position.x() <= area.right() && position.y() >= area.top()
        && position.y() <= area.bottom();
}

double GraphicsBase::powerAt(double viewY) const
{
    const QRectF area = chart->plotArea();
    const AxisSet &shown = axes->shown();
    return shown.yMin + (area.bottom() - viewY) / area.height() * (shown.yMax - shown.yMin);
}

void GraphicsBase::applyOperatorRange(ValueSpan range)
{
    axes->setOperatorYRange(range);
    updateAllPathItems();
}

bool GraphicsBase::isAutoScale() const
{
    return axes->isAutoScale();
}

void GraphicsBase::setAutoScale()
{
    axes->setAutoScale();
    updateAllPathItems();
}

void GraphicsBase::setFixedYRange(const double &from, const double &to)
{
    applyOperatorRange({std::min(from, to), std::max(from, to)});
}

void GraphicsBase::askFixedYRange()
{
    const std::optional<ValueSpan> range
        = askRange(window(), {axes->shown().yMin, axes->shown().yMax});
    if (range)
        setFixedYRange(range->low, range->high);
}

bool GraphicsBase::showsClockTime() const
{
    return axes->showsClockTime();
}

void GraphicsBase::setClockTime(bool on)
{
    axes->setClockTime(on);
    updateAllPathItems();
}

void GraphicsBase::setTimeOrigin(const QDateTime &start)
{
    axes->setTimeOrigin(start);
}

QValueAxis *GraphicsBase::timeAxis() const
{
    return axes->x();
}

QValueAxis *GraphicsBase::powerAxis() const
{
    return axes->y();
}

bool GraphicsBase::showsDroppedSeries() const
{
    return axes->showsDropped();
}

void GraphicsBase::showReadout(const QPointF &position)
{
    const QRectF area = chart->plotArea();
    const AxisSet &shown = axes->shown();
    if (!area.contains(position) || !(shown.xMax > shown.xMin) || !(shown.yMax > shown.yMin)) {
        hideReadout();
        return;
    }
    const double pxPerX = area.width() / (shown.xMax - shown.xMin);
    const double pxPerY = area.height() / (shown.yMax - shown.yMin);
    const QPointF target(shown.xMin + (position.x() - area.left()) / pxPerX, powerAt(position.y()));
    // Of the curves shown, the point nearest on screen.
    const PathInfo *nearestInfo = nullptr;
    QPointF nearest;
    double best = HUGE_VAL;
    for (const PathInfo *info : qAsConst(pathMap)) {
        if (info->isDropped() != axes->showsDropped())
            continue;
        const QVector<QPointF> points = info->series()->pointsVector();
        const int index = nearestPoint(points, target, pxPerX, pxPerY, shown.xMin, shown.xMax);
        if (index < 0)
            continue;
        const QPointF p = points.at(index);
        const double distance
            = std::hypot((p.x() - target.x()) * pxPerX,
                         (std::clamp(p.y(), shown.yMin, shown.yMax) - target.y()) * pxPerY);
        if (distance < best) {
            best = distance;
            nearest = p;
            nearestInfo = info;
        }
    }
    if (!nearestInfo) {
        hideReadout();
        return;
    }
    QString text;
    if (axes->showsDropped()) {
        text = tr("%1: %2, %3")
                   .arg(nearestInfo->name(), QString::number(nearest.x(), 'g', 6),
                        QString::number(nearest.y(), 'g', 6));
    } else {
        const QString time = axes->showsClockTime()
            ? axes->timeOrigin()
                  .addMSecs(qint64(std::llround(nearest.x() * 60000.0)))
                  .toString(QStringLiteral("hh:mm:ss"))
            : tr("%1 min").arg(nearest.x(), 0, 'f', 2);
        // The unit the power axis' title names between brackets, as in "Power[dBm]".
        const QString title = axes->live().yTitle;
        const int open = title.indexOf(QLatin1Char('['));
        const int close = title.indexOf(QLatin1Char(']'), open + 1);
        const QString unit
            = open >= 0 && close > open ? title.mid(open + 1, close - open - 1) : QString();
        text = tr("%1  %2 %3").arg(time, QString::number(nearest.y(), 'f', 2), unit).trimmed();
    }
    readoutText->setText(text);
    const QRectF textRect = readoutText->boundingRect();
    readoutText->setPos(4, 2);
    readoutBox->setRect(0, 0, textRect.width() + 8, textRect.height() + 4);
    readoutBox->setPos(area.left() + 6, area.top() + 6);
    readoutBox->setVisible(true);
    const double dotX = area.left() + (nearest.x() - shown.xMin) * pxPerX;
    const double dotY
        = area.bottom() - (std::clamp(nearest.y(), shown.yMin, shown.yMax) - shown.yMin) * pxPerY;
    readoutDot->setPos(dotX, dotY);
    readoutDot->setVisible(true);
}

void GraphicsBase::hideReadout()
{
    readoutBox->setVisible(false);
    readoutDot->setVisible(false);
}

void GraphicsBase::resizeEvent(QResizeEvent *event)
{
    if (scene()) {
        const QSize size = event->size();
        scene()->setSceneRect(0, 0, size.width(), size.height());
        chart->resize(size.width(), size.height());
    }
    QGraphicsView::resizeEvent(event);
    placeViewButton();
    updateAllPathItems();
}

void GraphicsBase::dragMoveEvent(QDragMoveEvent *event)
{
    event->accept();
}

void GraphicsBase::dropEvent(QDropEvent *event)
{
    beginDrop();
    // The event is left unaccepted, so the source keeps its data.
    const DropContent content = readDropMime(event->mimeData());
    if (content.files.isEmpty()) {
        const ScopeExit finished([this] { endDropUnlessReading(); });
        addDroppedSeries(parseSeriesText(content.text));
        return;
    }
    // After the files of earlier drops that are still being read.
    fileQueue->append(content.files);
}

void GraphicsBase::beginDrop()
{
    if (dropBusy)
        return;
    dropBusy = true;
    dropClock.start();
    dropQuestionMs = 0;
    emit dropStarted();
}

void GraphicsBase::endDropUnlessReading()
{
    if (!dropBusy || isReadingDrop())
        return;
    dropBusy = false;
    emit dropFinished();
}

bool GraphicsBase::isReadingDrop() const
{
    return fileQueue && fileQueue->isBusy();
}

void GraphicsBase::cancelDrop()
{
    fileQueue->cancel();
    endDropUnlessReading();
}

void GraphicsBase::showReadFile(const QString &path, const DroppedFile &read)
{
    if (read.status != DroppedFile::Loaded) {
        const QString warning = droppedFileWarning(path, read, MaxDropFileBytes);
        if (!warning.isEmpty())
            QMessageBox::warning(this, tr("Warning"), warning);
        return;
    }
    QString name = read.file.series.name;
    if (!askForFreeName(name))
        return;
    reportDropProgress(name, DropSteps);
    showReducedSeries(name, read.series, read.file.xName, read.file.yName);
}

bool GraphicsBase::askForFreeName(QString &name)
{
    // Every series is compared once, in id order; a new name is only checked against the
    // series after the one that asked for it.
    const QList<int> ids = pathMap.keys();
    for (int id : ids) {
        const PathInfo *existing = pathMap.value(id, nullptr);
        if (!existing || existing->name() != name)
            continue;
        MessageDialog dialog(tr("Warning"), tr("Existing frequency!\n Please modify the name"),
                             QString(), QStringLiteral("OK"), QStringLiteral("Cancel"), this);
        dialog.setRawText(name);
        dialog.setRenameRowVisible(true);
        const qint64 asked = dropClock.isValid() ? dropClock.elapsed() : 0;
        const int answer = dialog.exec();
        dropQuestionMs += dropClock.isValid() ? dropClock.elapsed() - asked : 0;
        if (answer != QDialog::Accepted)
            return false;
        name = dialog.currentText();
    }
    return true;
}

void GraphicsBase::addDroppedSeries(SeriesText dropped)
{
    QString name = dropped.name;
    if (!askForFreeName(name))
        return;
    reportDropProgress(name, 1);
    // The markers come from every point; the series then keeps only what its curve needs, so
    // no later reading, resize or range change has to go through all of them again.
    const ReducedSeries reduced = reduceDroppedSeries(std::move(dropped.points), envelopeColumns());
    reportDropProgress(name, 2);
    reportDropProgress(name, 3);
    showReducedSeries(name, reduced, QString(), QString());
}

void GraphicsBase::showReducedSeries(const QString &name, const ReducedSeries &reduced,
                                     const QString &xTitle, const QString &yTitle)
{
    const int id = nextPathId();
    addPath(name);
    PathInfo *info = pathMap.value(id);
    info->setDropped(true);
    info->setColor(seriescolours::forNewDrop(*this, id)); // before its curve is painted
    info->setAxisTitles(xTitle, yTitle);
    // The dropped series are shown and hidden together, through their clip item.
    info->pathItem()->setParentItem(dropClip);
    info->pathItem()->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    for (int number = 1; number <= PathInfo::GuideLineCount; ++number)
        info->guideLine(number)->setParentItem(dropClip);
    // The series stays an OpenGL series like every other, so it only stores the points.
    info->series()->replace(reduced.kept);
    info->setPatternMarkers(reduced.markers);

    // Shown on axes fitted to every dropped series, this one included.
    showSeries(true);
    // Two layouts, as a resize gives them; the second with the guide lines in place.
    const QSize size = this->size();
    resize(size.width() - 1, size.height() - 1);
    resize(size);
    if (!isVisible())
        updateAllPathItems(); // a hidden view gets no resize events until it is shown
    emit droppedSeriesChanged();
}

void GraphicsBase::reportDropProgress(const QString &name, int step)
{
    const qint64 busy = dropClock.isValid() ? dropClock.elapsed() - dropQuestionMs : 0;
    emit dropProgress(name, step, DropSteps, busy);
}

void GraphicsBase::plotAreaChangedSlot()
{
    placeViewButton();
    if (!curvesHeld)
        updateAllPathItems();
}

QList<int> GraphicsBase::droppedSeriesIds() const
{
    QList<int> ids;
    for (auto it = pathMap.constBegin(); it != pathMap.constEnd(); ++it) {
        if (it.value()->isDropped())
            ids.append(it.key());
    }
    return ids;
}

void GraphicsBase::removeDroppedSeries(const int &id)
{
    PathInfo *info = pathMap.value(id, nullptr);
    if (!info || !info->isDropped())
        return;
    pathMap.remove(id);
    xValueMap.remove(id);
    yValueMap.remove(id);
    drawnScales.remove(id);
    delete info; // takes its series, curve and guide lines along
    afterRemoval(true);
}

void GraphicsBase::removeAllDroppedSeries()
{
    const QList<int> ids = droppedSeriesIds();
    for (int id : ids) {
        delete pathMap.take(id);
        xValueMap.remove(id);
        yValueMap.remove(id);
        drawnScales.remove(id);
    }
    afterRemoval(!ids.isEmpty());
}

void GraphicsBase::afterRemoval(bool removed)
{
    if (!removed)
        return;
    // With the last one gone the live trend comes back; else the axes fit the ones left.
    if (droppedSeriesIds().isEmpty())
        showSeries(false);
    else if (axes->showsDropped())
        showSeries(true);
    updateViewButton();
    emit droppedSeriesChanged();
}

void GraphicsBase::showLiveTrend()
{
    showSeries(false);
}

void GraphicsBase::showDroppedSeries()
{
    showSeries(true);
}

void GraphicsBase::viewButtonSlot()
{
    showSeries(!axes->showsDropped());
}

void GraphicsBase::showSeries(bool dropped)
{
    if (dropped && droppedSeriesIds().isEmpty())
        dropped = false;
    const bool changed = dropped != axes->showsDropped();
    dropClip->setVisible(dropped);
    for (PathInfo *info : qAsConst(pathMap)) {
        if (!info->isDropped())
            info->pathItem()->setVisible(!dropped);
    }
    hideReadout();
    if (dropped) {
        QVector<FittedSeries> fitted;
        for (const PathInfo *info : inDropOrder(pathMap.values())) {
            if (info->isDropped())
                fitted.append({info->series()->pointsVector(), info->xTitle(), info->yTitle()});
        }
        axes->showDropped(fittedAxisSet(fitted));
    } else {
        axes->showLive();
    }
    updateAllPathItems();
    updateViewButton();
    if (changed)
        emit shownSeriesChanged(dropped);
}

QWidget *GraphicsBase::shownSeriesControl() const
{
    return viewButton;
}

void GraphicsBase::updateViewButton()
{
    if (!viewButton)
        return;
    const bool dataComplete = axes->showsDropped();
    viewButton->setText(dataComplete ? tr("Back to Live Trend") : tr("Show Dropped Series"));
    viewButton->setToolTip(dataComplete ? tr("Show the live readings again, with their own axes")
                                        : tr("Show the dropped series on their own axes"));
    viewButton->setVisible(!droppedSeriesIds().isEmpty());
    viewButton->adjustSize();
    placeViewButton();
}

void GraphicsBase::placeViewButton()
{
    if (!viewButton)
        return;
    // At the top right corner of the plot, where the axes leave the least to cover.
    const QRectF area = chart->plotArea();
    const int right = area.isEmpty() ? width() - 6 : int(area.right()) - 6;
    const int top = area.isEmpty() ? 6 : int(area.top()) + 6;
    viewButton->move(std::max(0, right - viewButton->width()), top);
    viewButton->raise();
}

void GraphicsBase::addRemoveActions(QMenu *menu, int preferredId)
{
    const QList<int> ids = droppedSeriesIds();
    int place = 0;
    for (int id : ids) {
        const PathInfo *info = pathMap.value(id);
        // A name's own "&" is shown, not taken as the entry's key; the first nine entries
        // take their place's digit as their key.
        QString name = info->name();
        name.replace(QLatin1Char('&'), QLatin1String("&&"));
        QString text
            = name.isEmpty() ? tr("Remove the Unnamed Series") : tr("Remove \"%1\"").arg(name);
        if (++place <= 9)
            text = QStringLiteral("&%1 %2").arg(place).arg(text);
        QAction *action = menu->addAction(colourSwatch(info->color()), text);
        action->setObjectName(QStringLiteral("actionRemoveSeries%1").arg(id));
        action->setData(id);
        connect(action, SIGNAL(triggered()), this, SLOT(removeSeriesActionSlot()));
        if (id == preferredId)
            menu->setDefaultAction(action);
    }
    menu->addSeparator();
    QAction *all = menu->addAction(tr("Remove &All Dropped Series"));
    all->setObjectName(QStringLiteral("actionRemoveAllDroppedSeries"));
    all->setData(0);
    all->setEnabled(!ids.isEmpty());
    connect(all, SIGNAL(triggered()), this, SLOT(removeSeriesActionSlot()));
}

void GraphicsBase::removeSeriesActionSlot()
{
    const auto *action = qobject_cast<const QAction *>(sender());
    if (!action)
        return;
    const int id = action->data().toInt();
    if (id > 0)
        removeDroppedSeries(id);
    else
        removeAllDroppedSeries();
}

void GraphicsBase::contextMenuEvent(QContextMenuEvent *event)
{
    hideReadout();
    // A child of the window, not of the view: the view's style sheet would take its frame.
    QMenu menu(window());
    const QList<int> ids = droppedSeriesIds();
    if (!ids.isEmpty()) {
        const bool dataComplete = axes->showsDropped();
        // The curve under the pointer, the one drawn on top where several are.
        int preferred = 0;
        for (int id : ids) {
            if (dataComplete && pathMap.value(id)->pathItem()->isNearPath(QPointF(event->pos())))
                preferred = id;
        }
        QAction *view
            = menu.addAction(dataComplete ? tr("&Back to Live Trend") : tr("&Show Dropped Series"));
        view->setObjectName(dataComplete ? QStringLiteral("actionShowLiveTrend")
                                         : QStringLiteral("actionShowDroppedSeries"));
        connect(view, SIGNAL(triggered()), this, SLOT(viewButtonSlot()));
        menu.addSeparator();
        addRemoveActions(&menu, preferred);
        menu.addSeparator();
    }
    addScaleActions(&menu);
    emit contextMenuAboutToShow(&menu);
    if (QAction *chosen = menu.defaultAction())
        menu.setActiveAction(chosen);
    menu.exec(event->globalPos());
    event->accept();
}

void GraphicsBase::addScaleActions(QMenu *menu)
{
    // They apply to the live trend's axes.
    const bool live = !axes->showsDropped();
    QAction *autoScale = menu->addAction(tr("Auto &Scale"), this, SLOT(setAutoScale()));
    autoScale->setObjectName(QStringLiteral("actionAutoScale"));
    autoScale->setCheckable(true);
    autoScale->setChecked(axes->isAutoScale());
    autoScale->setEnabled(live);
    QAction *fixed = menu->addAction(tr("&Fixed Range..."), this, SLOT(askFixedYRange()));
    fixed->setObjectName(QStringLiteral("actionFixedYRange"));
    fixed->setEnabled(live);
    QAction *clock = menu->addAction(tr("&Clock Time on the Time Axis"));
    clock->setObjectName(QStringLiteral("actionClockTime"));
    clock->setCheckable(true);
    clock->setChecked(axes->showsClockTime());
    connect(clock, &QAction::toggled, this, &GraphicsBase::setClockTime);
}
