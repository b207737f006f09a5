#include "graphicsbase.h"

#include "droppedfile.h"
#include "dropreduction.h"
#include "messagedialog.h"
#include "mypathitem.h"
#include "nicescale.h"
#include "pathinfo.h"
#include "patternsearch.h"
#include "seriesfile.h"
#include "seriestext.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFutureWatcher>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVector>
#include <QWheelEvent>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtConcurrent/QtConcurrentRun>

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

// Enough decimals for the labels of ticks `step` apart: -30, -25 for a step of 5, -20.3, -20.2
// for a step of 0.1.
QString labelFormatForStep(double step)
{
    int decimals = 0;
    double scaled = step;
    while (decimals < 6 && std::abs(scaled - std::round(scaled)) > 1e-6 * std::max(1.0, scaled)) {
        scaled *= 10.0;
        ++decimals;
    }
    return QStringLiteral("%.%1f").arg(decimals);
}

// Sets a title as the chart's slots do: emptied first, so that the axis lays itself out anew.
void setTitle(QValueAxis *axis, const QString &title)
{
    axis->setTitleText(QString());
    axis->setTitleText(title);
}

// A round range over [low, high] for dropped data: the whole span, in whole ticks, a single
// value given room around it.
AxisRange roundRangeOver(double low, double high, int maxIntervals)
{
    if (!(high > low)) {
        const double room = std::max(1.0, std::abs(low) * 0.1);
        low -= room;
        high += room;
    }
    const AxisRange range = niceRange(low, high, 4, maxIntervals);
    if (range.maximum > range.minimum)
        return range;
    return {low, high, 5}; // beyond what round steps can span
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
    connect(chart, SIGNAL(plotAreaChanged(QRectF)), this, SLOT(plotAreaChangedSlot()));
    dropClip = new QGraphicsRectItem;
    dropClip->setPen(Qt::NoPen);
    dropClip->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    scene()->addItem(dropClip);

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

    readWatcher = std::make_unique<QFutureWatcher<DroppedFile>>();
    connect(readWatcher.get(), SIGNAL(finished()), this, SLOT(fileReadFinished()));
    readTicker = new QTimer(this);
    readTicker->setInterval(50);
    connect(readTicker, SIGNAL(timeout()), this, SLOT(reportReadProgress()));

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
    waitingFiles.clear();
    if (readControl)
        readControl->cancelled = true;
    readWatcher->disconnect(this);
    readWatcher->waitForFinished();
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
    live.xTitle = str;
    if (!dataComplete)
        setTitle(axisX, str);
}

void GraphicsBase::setAxisYTitle(const QString &str)
{
    live.yTitle = str;
    if (!dataComplete)
        setTitle(axisY, str);
}

void GraphicsBase::setScaleLevel(const int &div, const double &scaleDiv, const double &reference)
{
    const double half = div * 0.5;
    live.yMin = reference - scaleDiv * half;
    live.yMax = reference + scaleDiv * half;
    live.yTicks = div + 1;
    if (dataComplete)
        return;
    yMin = live.yMin;
    yMax = live.yMax;
    axisY->setTickCount(div + 1);
    applyRange(axisY, yMin, yMax);
    applyRange(axisX, xMin, xMax);
    updateAllPathItems();
}

void GraphicsBase::setXPeriod(const int &period)
{
    periodMinutes = period;
    setXRange(live.xMin, live.xMax);
}

void GraphicsBase::setXRange(const double &min, const double &max)
{
    live.xMin = min;
    live.xMax = max;
    if (dataComplete)
        return;
    applyRange(axisX, min, max);
    xMin = min;
    xMax = max;
    updateAllPathItems();
}

void GraphicsBase::setYRange(const double &min, const double &max, const int &div)
{
    live.yTicks = div + 1;
    live.yMin = min;
    live.yMax = max;
    if (dataComplete)
        return;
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
    const bool hadDropped = !droppedSeriesIds().isEmpty();
    qDeleteAll(pathMap);
    pathMap.clear();
    xValueMap.clear();
    yValueMap.clear();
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

    points.append(recorded);
    series->replace(points);
    info->setPatternMarkers(std::nullopt);
    drawnScales.remove(index);

    // The curves are rebuilt here directly, so the view need not be resized to get there. Where
    // the new range changes the width of the labels, Qt Charts moves the plot area when it lays
    // the axes out, and the curves follow it then (plotAreaChangedSlot). A hidden live trend is
    // rebuilt when it comes back.
    if (!dataComplete)
        updateAllPathItems();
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
    const AxisRange range = niceRange(std::floor(low) - 10, std::ceil(high) + 10);
    if (range.maximum > range.minimum) {
        live.yFormat = labelFormatForStep((range.maximum - range.minimum) / range.intervals);
        // Qt Charts lays the axis out anew on every format set, even the same one.
        if (!dataComplete && axisY->labelFormat() != live.yFormat)
            axisY->setLabelFormat(live.yFormat);
    }
    setYRange(range.minimum, range.maximum, range.intervals);
}

void GraphicsBase::recordPoint(const int &index, const QPointF &point)
{
    if (point.x() > live.xMax) {
        live.xMax = point.x();
        live.xMin = std::max(0.0, point.x() - periodMinutes);
    }
    if (!dataComplete) {
        xMin = live.xMin;
        xMax = live.xMax;
        applyRange(axisX, xMin, xMax);
    }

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
    live.xMin = 0.0;
    live.xMax = periodMinutes;
    if (!dataComplete) {
        xMin = live.xMin;
        xMax = live.xMax;
        // The curves stay as they are until the next reading, even where the new labels move
        // the plot area.
        curvesHeld = true;
        applyRange(axisX, 0.0, periodMinutes);
        curvesHeld = false;
    }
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
    const double minX = axisX->min();
    const double minY = axisY->min();
    const double deltaX = area.width() / (axisX->max() - minX);
    const double deltaY = area.height() / (axisY->max() - minY);

    if (info->isDropped()) {
        updateDroppedPathItem(info, {deltaX, deltaY, minY, area.top(), area.height(), yMin, yMax});
        return;
    }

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
    item->setPos(chart->plotArea().left() - axisX->min() * scale.deltaX, 0.0);
}

void GraphicsBase::updateAllPathItems()
{
    // What lies outside the plot of a dropped curve is cut off here (see updateDroppedPathItem);
    // a pen's width is left above and below, for a curve drawn on the edge of the Y range.
    const QRectF area = chart->plotArea();
    dropClip->setRect(area.left(), area.top() - 2, area.width(), area.height() + 4);
    // Only what is shown: the live trend or the dropped series.
    for (auto it = pathMap.constBegin(); it != pathMap.constEnd(); ++it) {
        if (it.value()->isDropped() != dataComplete)
            continue;
        updatePathItem(it.key());
        if (dataComplete)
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
    const double minY = axisY->min();
    const double spanY = axisY->max() - minY;
    for (std::size_t i = 0; i < limitLines.size(); ++i) {
        QGraphicsLineItem *line = limitLines[i];
        if (!line)
            continue;
        const std::optional<double> value = limitValues[i];
        // A limit outside the visible range would be drawn on the frame, where it means nothing;
        // the limits are readings' limits, meaningless on the dropped series' axes.
        const bool shown = !dataComplete && value && spanY > 0 && yMin <= *value && *value <= yMax;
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
    const auto inRange = [this](const QPointF &p) {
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
    const QMimeData *data = event->mimeData();
    QStringList files;
    if (data && data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            if (url.isLocalFile())
                files.append(url.toLocalFile());
        }
    }
    if (files.isEmpty()) {
        const ScopeExit finished([this] { endDropUnlessReading(); });
        addDroppedSeries(parseSeriesText(data ? data->text() : QString()));
        return;
    }
    // After the files of earlier drops that are still being read.
    waitingFiles.append(files);
    if (!readWatcher->isRunning() && !showingReadFile)
        readNextFile();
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
    return readWatcher->isRunning() || showingReadFile || !waitingFiles.isEmpty();
}

void GraphicsBase::cancelDrop()
{
    waitingFiles.clear();
    if (readControl)
        readControl->cancelled = true;
    endDropUnlessReading();
}

void GraphicsBase::readNextFile()
{
    if (waitingFiles.isEmpty()) {
        endDropUnlessReading();
        return;
    }
    readPath = waitingFiles.takeFirst();
    readControl = std::make_shared<DroppedFileControl>();
    const std::shared_ptr<DroppedFileControl> control = readControl;
    const QString path = readPath;
    const int columns = envelopeColumns();
    readWatcher->setFuture(QtConcurrent::run([path, columns, control] {
        return loadDroppedFile(path, MaxDropFileBytes, columns, *control);
    }));
    readTicker->start();
}

void GraphicsBase::reportReadProgress()
{
    if (!readControl || !readWatcher->isRunning())
        return;
    const qint64 total = readControl->bytesTotal;
    const qint64 done = readControl->bytesRead;
    // The last step is the series shown, not the last byte read.
    const int step = total > 0 ? int(std::min<qint64>(ReadSteps - 1, done * ReadSteps / total)) : 0;
    const qint64 busy = dropClock.isValid() ? dropClock.elapsed() - dropQuestionMs : 0;
    emit dropProgress(QFileInfo(readPath).completeBaseName(), step, ReadSteps, busy);
}

void GraphicsBase::fileReadFinished()
{
    // The empty future that releases a result reports its end too.
    if (!readControl)
        return;
    readTicker->stop();
    const DroppedFile read = readWatcher->result();
    // The future lets go of its copy of the result.
    readWatcher->setFuture(QFuture<DroppedFile>());
    readControl.reset();
    const QPointer<GraphicsBase> alive(this);
    showingReadFile = true;
    showReadFile(readPath, read);
    if (!alive)
        return;
    showingReadFile = false;
    readNextFile();
}

void GraphicsBase::showReadFile(const QString &path, const DroppedFile &read)
{
    // In one pass, so that a "%2" in the path or the line stays as it is.
    const QString shownPath = QDir::toNativeSeparators(path);
    const auto warn = [&](const QString &why) {
        QMessageBox::warning(this, tr("Warning"), why);
    };
    switch (read.status) {
    case DroppedFile::Cancelled:
        return;
    case DroppedFile::NotAFile:
        warn(tr("Cannot read %1:\n%2").arg(shownPath, tr("It is not a file.")));
        return;
    case DroppedFile::TooLarge:
        warn(tr("%1 is larger than %2 MB and was not loaded.")
                 .arg(shownPath)
                 .arg(MaxDropFileBytes / (1024 * 1024)));
        return;
    case DroppedFile::CannotRead:
        warn(tr("Cannot read %1:\n%2").arg(shownPath, read.error));
        return;
    case DroppedFile::Refused:
        if (read.file.status == SeriesFile::NotAPair) {
            warn(tr("Cannot read %1:\nline %2 %3:\n%4")
                     .arg(shownPath, QString::number(read.file.line),
                          refusalText(read.file.problem), read.file.lineText));
        } else {
            warn(tr("Cannot read %1:\nit holds no x,y pair.").arg(shownPath));
        }
        return;
    case DroppedFile::Loaded:
        break;
    }
    QString name = read.file.series.name;
    if (!askForFreeName(name))
        return;
    reportDropProgress(name, DropSteps);
    showReducedSeries(name, read.series, read.file.xName, read.file.yName);
}

QString GraphicsBase::refusalText(int problem)
{
    switch (problem) {
    case SeriesFile::OneNumber:
        return tr("holds one number where x and y were expected");
    case SeriesFile::ThirdColumn:
        return tr("holds a third column where only x and y were expected");
    case SeriesFile::SecondHeader:
        return tr("is a second header: only the line before the first x,y pair may name the "
                  "columns");
    case SeriesFile::OneColumnHeader:
        return tr("reads as x,y, but the header above names one column: a single column "
                  "written with decimal commas cannot be drawn; for x and y, name both in the "
                  "header or separate them by a semicolon");
    case SeriesFile::CommasOnly:
        return tr("holds more than two numbers between commas: with decimal commas, separate x "
                  "and y by a semicolon");
    case SeriesFile::UnpairedX:
        return tr("is a name and x,y values, but its last x has no y");
    default:
        return tr("holds a field that is not a number");
    }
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
    else if (dataComplete)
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
    showSeries(!dataComplete);
}

void GraphicsBase::showSeries(bool dropped)
{
    if (dropped && droppedSeriesIds().isEmpty())
        dropped = false;
    const bool changed = dropped != dataComplete;
    dataComplete = dropped;
    dropClip->setVisible(dropped);
    for (PathInfo *info : qAsConst(pathMap)) {
        if (!info->isDropped())
            info->pathItem()->setVisible(!dropped);
    }
    applyAxes(dropped ? droppedSeriesAxes() : live);
    updateAllPathItems();
    updateViewButton();
    if (changed)
        emit shownSeriesChanged(dropped);
}

GraphicsBase::Axes GraphicsBase::droppedSeriesAxes() const
{
    Axes axes;
    bool any = false;
    double lowX = 0, highX = 1, lowY = 0, highY = 1;
    for (const PathInfo *info : pathMap) {
        if (!info->isDropped())
            continue;
        // What a series keeps of a large drop holds the extremes of every column.
        for (const QPointF &p : info->series()->pointsVector()) {
            if (!any) {
                lowX = highX = p.x();
                lowY = highY = p.y();
                any = true;
            }
            lowX = std::min(lowX, p.x());
            highX = std::max(highX, p.x());
            lowY = std::min(lowY, p.y());
            highY = std::max(highY, p.y());
        }
        // The titles of the latest drop that names its columns.
        if (!info->xTitle().isEmpty() || !info->yTitle().isEmpty()) {
            axes.xTitle = info->xTitle();
            axes.yTitle = info->yTitle();
        }
    }
    // A pattern's peak at 0 dB keeps 0 as the top tick; the clip item leaves the pen's width.
    const AxisRange x = roundRangeOver(lowX, highX, 10);
    const AxisRange y = roundRangeOver(lowY, highY, 7);
    axes.xMin = x.minimum;
    axes.xMax = x.maximum;
    axes.xTicks = x.intervals + 1;
    axes.xFormat = labelFormatForStep((x.maximum - x.minimum) / x.intervals);
    axes.yMin = y.minimum;
    axes.yMax = y.maximum;
    axes.yTicks = y.intervals + 1;
    axes.yFormat = labelFormatForStep((y.maximum - y.minimum) / y.intervals);
    return axes;
}

void GraphicsBase::applyAxes(const Axes &axes)
{
    // The ranges first, so that a relayout on the way draws the curves where they now belong.
    xMin = axes.xMin;
    xMax = axes.xMax;
    yMin = axes.yMin;
    yMax = axes.yMax;
    // Qt Charts lays an axis out anew on every setting, even an unchanged one.
    if (axisX->tickCount() != axes.xTicks)
        axisX->setTickCount(axes.xTicks);
    if (axisX->labelFormat() != axes.xFormat)
        axisX->setLabelFormat(axes.xFormat);
    if (axisY->tickCount() != axes.yTicks)
        axisY->setTickCount(axes.yTicks);
    if (axisY->labelFormat() != axes.yFormat)
        axisY->setLabelFormat(axes.yFormat);
    applyRange(axisX, axes.xMin, axes.xMax);
    applyRange(axisY, axes.yMin, axes.yMax);
    if (axisX->titleText() != axes.xTitle)
        setTitle(axisX, axes.xTitle);
    if (axisY->titleText() != axes.yTitle)
        setTitle(axisY, axes.yTitle);
}

QWidget *GraphicsBase::shownSeriesControl() const
{
    return viewButton;
}

void GraphicsBase::updateViewButton()
{
    if (!viewButton)
        return;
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
    const QList<int> ids = droppedSeriesIds();
    if (ids.isEmpty()) {
        event->ignore();
        return;
    }
    // The curve under the pointer, the one drawn on top where several are.
    int preferred = 0;
    for (int id : ids) {
        if (dataComplete && pathMap.value(id)->pathItem()->isNearPath(QPointF(event->pos())))
            preferred = id;
    }
    // A child of the window, not of the view: the view's style sheet would take its frame.
    QMenu menu(window());
    QAction *view
        = menu.addAction(dataComplete ? tr("&Back to Live Trend") : tr("&Show Dropped Series"));
    view->setObjectName(dataComplete ? QStringLiteral("actionShowLiveTrend")
                                     : QStringLiteral("actionShowDroppedSeries"));
    connect(view, SIGNAL(triggered()), this, SLOT(viewButtonSlot()));
    menu.addSeparator();
    addRemoveActions(&menu, preferred);
    if (QAction *chosen = menu.defaultAction())
        menu.setActiveAction(chosen);
    menu.exec(event->globalPos());
    event->accept();
}
