#pragma once

#include <QColor>
#include <QGraphicsPathItem>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <memory>

template<typename T> class QFutureWatcher;

// The curve of one series as it is drawn: a polyline through the scene positions of the series
// points that lie in the chart's ranges. It also answers whether a press lies near that line.
// Where more points fall into one pixel column than the column can show, the drawn line keeps
// only the column's first, last, lowest and highest point; the hit test always uses them all.
// Selection never changes the look of the line. The item's shape, and so the area in which it
// receives presses, is the standard one of a path item: the stroked path and what it encloses.
// A line of more segments than a frame can stroke (sweeps that cross the plot over and over) is
// painted into a picture off the window's thread and shown once it is done; its shape is then
// the rectangle around it.
class MyPathItem : public QObject, public QGraphicsPathItem
{
    Q_OBJECT
public:
    explicit MyPathItem(int id, QObject *parent = nullptr);
    ~MyPathItem() override;

    // Lines of more points than this, given as values, are mapped, reduced to their pixel
    // columns and painted off the window's thread.
    static constexpr int ImmediatePoints = 65536;
    // Whether the line is painted off the window's thread, and whether its picture is done.
    bool isPaintedAside() const { return m_aside; }
    bool hasPicture() const { return !m_picture.isNull(); }

    // How values become positions: x * scaleX, and y, kept within [yLow, yHigh], as
    // (y - minY) * scaleY + offsetY.
    struct Mapping
    {
        double scaleX = 1, minY = 0, scaleY = 1, offsetY = 0, yLow = 0, yHigh = 0;
        QPointF operator()(const QPointF &p) const
        {
            const double y = std::max(yLow, std::min(p.y(), yHigh));
            return QPointF(p.x() * scaleX, (y - minY) * scaleY + offsetY);
        }
    };
    // Values and how they map; a line of many of them is painted aside.
    void setPoints(const QVector<QPointF> &values, const Mapping &mapping);

    int id() const { return m_id; }
    double width() const { return m_width; }
    QColor color() const { return m_color; }

    void setWidth(double width);
    void setColor(const QColor &colour);

    // An empty list is ignored: the curve drawn last stays on screen. A position whose
    // coordinates are not numbers breaks the line: no segment joins the points on either side.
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
    // The picture of a line painted aside is done and shown.
    void pictureReady();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    static bool isBreak(const QPointF &p) { return p.x() != p.x(); }
    void updatePen();
    void rebuildPath();
    void updateBounds();
    void paintAside(const QVector<QPointF> &values, const Mapping &mapping);
    void pictureDone();

    struct Picture
    {
        QImage image;
        QPointF origin;
        QVector<QPointF> positions;
        QRectF outline; // of the positions
        quint64 generation = 0;
    };

    int m_id;
    double m_width = 2.0;
    QColor m_color;
    QVector<QPointF> m_positions;
    QVector<QPointF> m_drawn; // m_positions reduced to what the pixel columns show
    QRectF m_bounds;
    // The picture of a line painted aside, and which of its lines the last one asked for is.
    QImage m_picture;
    QPointF m_pictureOrigin;
    std::shared_ptr<std::atomic<quint64>> m_generation;
    std::unique_ptr<QFutureWatcher<Picture>> m_painting;
    bool m_selected = false;
    bool m_aside = false;
};
