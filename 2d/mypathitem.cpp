#include "mypathitem.h"

#include "columnextremes.h"

#include <QBrush>
#include <QFutureWatcher>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {

// In runs of a few segments: the raster engine takes far longer than linear time to stroke one
// long antialiased polyline, while the joins inside each run stay bevelled. Gives false when
// `goOn` says to stop.
template<typename GoOn>
bool strokeInRuns(QPainter *painter, const QVector<QPointF> &points, GoOn goOn)
{
    constexpr int RunSegments = 16;
    const int n = points.size();
    for (int start = 0; start + 1 < n; start += RunSegments) {
        if (start % (RunSegments * 1024) == 0 && !goOn())
            return false;
        painter->drawPolyline(points.constData() + start, std::min(RunSegments + 1, n - start));
    }
    return true;
}

} // namespace

MyPathItem::MyPathItem(int id, QObject *parent)
    : QObject(parent)
    , QGraphicsPathItem(nullptr)
    , m_id(id)
{
    setFlags(QGraphicsItem::ItemIsFocusable | QGraphicsItem::ItemSendsGeometryChanges);
    setAcceptHoverEvents(false);
    setPos(0, 0);
    m_generation = std::make_shared<std::atomic<quint64>>(0);
}

MyPathItem::~MyPathItem()
{
    // A picture still being painted stops at its next run and is dropped.
    ++*m_generation;
}

void MyPathItem::setWidth(double width)
{
    m_width = width;
    updatePen();
}

void MyPathItem::setColor(const QColor &colour)
{
    m_color = colour;
    updatePen();
}

void MyPathItem::updatePen()
{
    setPen(QPen(QBrush(m_color, Qt::SolidPattern), m_width, Qt::SolidLine, Qt::SquareCap,
                Qt::BevelJoin));
    updateBounds();
}

void MyPathItem::updateBounds()
{
    // What the pen can cover around the points, without stroking the path for it as the
    // standard bounding rectangle does on every change.
    if (path().isEmpty()) {
        m_bounds = QRectF();
        return;
    }
    const double reach = std::max(1.0, pen().widthF());
    m_bounds = path().controlPointRect().adjusted(-reach, -reach, reach, reach);
}

void MyPathItem::setPoints(const QVector<QPointF> &values, const Mapping &mapping)
{
    if (values.isEmpty())
        return;
    if (values.size() <= ImmediatePoints) {
        QVector<QPointF> positions;
        positions.reserve(values.size());
        for (const QPointF &p : values)
            positions.append(mapping(p));
        m_aside = false;
        setPoints(positions);
        return;
    }
    m_aside = true;
    paintAside(values, mapping);
}

void MyPathItem::paintAside(const QVector<QPointF> &values, const Mapping &mapping)
{
    // The last picture stays until the new one is done.
    const quint64 generation = ++*m_generation;
    if (!m_painting) {
        m_painting = std::make_unique<QFutureWatcher<Picture>>();
        QObject::connect(m_painting.get(), &QFutureWatcher<Picture>::finished, this,
                         &MyPathItem::pictureDone);
    }
    const QPen linePen = pen();
    const std::shared_ptr<std::atomic<quint64>> latest = m_generation;
    m_painting->setFuture(QtConcurrent::run([values, mapping, linePen, latest, generation] {
        Picture picture;
        picture.generation = generation;
        const auto goOn = [&] {
            return *latest == generation;
        };
        picture.positions.reserve(values.size());
        double left = mapping(values.first()).x(), right = left;
        double top = mapping(values.first()).y(), bottom = top;
        for (const QPointF &value : values) {
            const QPointF p = mapping(value);
            picture.positions.append(p);
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        picture.outline = QRectF(QPointF(left, top), QPointF(right, bottom));
        if (!goOn())
            return picture;
        const QVector<QPointF> drawn = keepColumnExtremes(picture.positions, 0.0, 1.0);
        const double reach = std::max(1.0, linePen.widthF());
        const QRect area = picture.outline.adjusted(-reach, -reach, reach, reach).toAlignedRect();
        picture.origin = area.topLeft();
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-area.topLeft());
        painter.setPen(linePen);
        const bool done = strokeInRuns(&painter, drawn, goOn);
        painter.end();
        if (done)
            picture.image = std::move(image);
        return picture;
    }));
}

void MyPathItem::pictureDone()
{
    const Picture picture = m_painting->result();
    if (!m_aside || picture.generation != *m_generation || picture.image.isNull())
        return;
    m_picture = picture.image;
    m_pictureOrigin = picture.origin;
    m_positions = picture.positions;
    m_drawn.clear();
    // Its outline as its shape: one of that many segments would be stroked at every press.
    QPainterPath outline;
    outline.addRect(picture.outline);
    prepareGeometryChange();
    setPath(outline);
    const double reach = std::max(1.0, pen().widthF());
    m_bounds = picture.outline.adjusted(-reach, -reach, reach, reach);
    update();
    emit pictureReady();
}

QRectF MyPathItem::boundingRect() const
{
    return m_bounds;
}

void MyPathItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    if (isPaintedAside()) {
        // Nothing until its picture is done.
        if (!m_picture.isNull())
            painter->drawImage(m_pictureOrigin, m_picture);
        return;
    }
    painter->setPen(pen());
    painter->setBrush(brush());
    for (int start = 0; start < m_drawn.size();) {
        int end = start;
        while (end < m_drawn.size() && !isBreak(m_drawn.at(end)))
            ++end;
        strokeInRuns(painter, m_drawn.mid(start, end - start), [] { return true; });
        start = end + 1;
    }
}

void MyPathItem::setPoints(const QList<QPointF> &positions)
{
    if (positions.isEmpty())
        return;
    setPoints(positions.toVector());
}

void MyPathItem::setPoints(const QVector<QPointF> &positions)
{
    if (positions.isEmpty())
        return;
    m_aside = false;
    ++*m_generation; // a picture still being painted is not wanted any more
    m_positions = positions;
    rebuildPath();
}

void MyPathItem::rebuildPath()
{
    // Points that follow each other within one pixel column are drawn as the column's first,
    // lowest, highest and last point: the line covers the same pixels with far fewer segments.
    // Each stretch between breaks is reduced on its own and keeps a break after it.
    m_drawn.clear();
    QPainterPath path;
    path.reserve(m_positions.size());
    for (int start = 0; start < m_positions.size();) {
        int end = start;
        while (end < m_positions.size() && !isBreak(m_positions.at(end)))
            ++end;
        if (end > start) {
            const QVector<QPointF> kept
                = keepColumnExtremes(m_positions.mid(start, end - start), 0.0, 1.0);
            if (!m_drawn.isEmpty())
                m_drawn.append(m_positions.at(start - 1));
            m_drawn += kept;
            path.moveTo(kept.first());
            for (int i = 1; i < kept.size(); ++i)
                path.lineTo(kept.at(i));
        }
        start = end + 1;
    }
    setPath(path);
    updateBounds();
}

bool MyPathItem::isNearPath(const QPointF &point) const
{
    // The positions are the item's own; an item placed off the origin is pressed in the scene.
    const double px = point.x() - pos().x();
    const double py = point.y() - pos().y();
    for (int i = 0; i + 1 < m_positions.size(); ++i) {
        const QPointF &a = m_positions.at(i);
        const QPointF &b = m_positions.at(i + 1);
        if (isBreak(a) || isBreak(b))
            continue;
        const bool verticalSegment = a.x() == b.x();
        const double k = verticalSegment ? 0.0 : (a.y() - b.y()) / (a.x() - b.x());
        const double c = b.y() - k * b.x();

        // Distance along X at the press's height; a flat segment has no such crossing.
        if (py >= std::min(a.y(), b.y()) && py <= std::max(a.y(), b.y())) {
            if (verticalSegment) {
                if (std::abs(px - b.x()) <= HitTolerance)
                    return true;
            } else if (k != 0.0 && std::abs(px - (py - c) / k) <= HitTolerance) {
                return true;
            }
        }
        // Distance along Y above or below the press; a vertical segment measures to its middle.
        if (px >= std::min(a.x(), b.x()) && px <= std::max(a.x(), b.x())) {
            const double y = verticalSegment ? (a.y() + b.y()) / 2.0 : k * px + c;
            if (std::abs(py - y) <= HitTolerance)
                return true;
        }
    }
    return false;
}

void MyPathItem::selectIfHit(const QPointF &point)
{
    if (isNearPath(point))
        emit selectPathId(m_id);
}

void MyPathItem::clearSelection()
{
    m_selected = false;
    updatePen();
}

void MyPathItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        m_selected = true;
        update();
        event->accept();
    }
}
