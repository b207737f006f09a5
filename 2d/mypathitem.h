#pragma once

#include <QColor>
#include <QGraphicsPathItem>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QVector>

// The curve of one series as it is drawn: a polyline through the scene positions of the series
// points that lie in the chart's ranges. It also answers whether a press lies near that line.
// Where more points fall into one pixel column than the column can show, the drawn line keeps
// only the column's first, last, lowest and highest point; the hit test always uses them all.
// Selection never changes the look of the line. The item's shape, and so the area in which it
// receives presses, is the standard one of a path item: the stroked path and what it encloses.
class MyPathItem : public QObject, public QGraphicsPathItem
{
    Q_OBJECT
public:
    explicit MyPathItem(int id, QObject *parent = nullptr);

    int id() const { return m_id; }
    double width() const { return m_width; }
    QColor color() const { return m_color; }

    void setWidth(double width);
    void setColor(const QColor &colour);

    // An empty list is ignored: the curve drawn last stays on screen.
    void setPoints(const QList<QPointF> &positions);
    void setPoints(const QVector<QPointF> &positions);
    // Positions of the points now drawn, in series order, in the item's coordinates: scene
    // positions for an item at the origin.
    const QVector<QPointF> &points() const { return m_positions; }

    bool isSelected() const { return m_selected; }
    bool isNearPath(const QPointF &point) const;
    void selectIfHit(const QPointF &point);
    void clearSelection();

    // Presses closer than this (scene units, inclusive) count as on the line.
    static constexpr double HitTolerance = 5.0;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;

signals:
    void selectPathId(int pathId);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void updatePen();
    void rebuildPath();
    void updateBounds();

    int m_id;
    double m_width = 2.0;
    QColor m_color;
    QVector<QPointF> m_positions;
    QVector<QPointF> m_drawn; // m_positions reduced to what the pixel columns show
    QRectF m_bounds;
    bool m_selected = false;
};
