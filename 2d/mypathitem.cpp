#include "mypathitem.h"

#include <QBrush>
#include <QGraphicsSceneMouseEvent>
#include <QPainterPath>
#include <QPen>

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
    QPainterPath path;
    path.moveTo(m_positions.first());
    for (int i = 1; i < m_positions.size(); ++i)
        path.lineTo(m_positions.at(i));
    setPath(path);
}

bool MyPathItem::isNearPath(const QPointF &point) const
{
    const double px = point.x();
    const double py = point.y();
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
