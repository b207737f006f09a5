#include "mypathitem.h"

#include "columnextremes.h"

#include <QBrush>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

MyPathItem::MyPathItem(int id, QObject *parent)
    : QObject(parent)
    , QGraphicsPathItem(nullptr)
    , m_id(id)
{
    setFlags(QGraphicsItem::ItemIsFocusable | QGraphicsItem::ItemSendsGeometryChanges);
    setAcceptHoverEvents(false);
    setPos(0, 0);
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

QRectF MyPathItem::boundingRect() const
{
    return m_bounds;
}

void MyPathItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    // In runs of a few segments: the raster engine takes far longer than linear time to stroke
    // one long antialiased polyline, while the joins inside each run stay bevelled.
    constexpr int RunSegments = 16;
    painter->setPen(pen());
    painter->setBrush(brush());
    const int n = m_drawn.size();
    for (int start = 0; start + 1 < n; start += RunSegments)
        painter->drawPolyline(m_drawn.constData() + start, std::min(RunSegments + 1, n - start));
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
    m_positions = positions;
    rebuildPath();
}

void MyPathItem::rebuildPath()
{
    // Points that follow each other within one pixel column are drawn as the column's first,
    // lowest, highest and last point: the line covers the same pixels with far fewer segments.
    m_drawn = keepColumnExtremes(m_positions, 0.0, 1.0);

    QPainterPath path;
    path.reserve(m_drawn.size());
    path.moveTo(m_drawn.first());
    for (int i = 1; i < m_drawn.size(); ++i)
        path.lineTo(m_drawn.at(i));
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
