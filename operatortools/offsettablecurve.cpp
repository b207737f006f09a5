/*
 * Paints the table's points as a line scaled to the widget, inside a thin frame. setTable keeps a
 * copy and asks for a repaint; paintEvent works out the scale anew each time, so a resize needs no
 * extra handling.
 */
#include "offsettablecurve.h"

#include <QPainter>
#include <QPainterPath>

OffsetTableCurve::OffsetTableCurve(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(160, 60);
}

void OffsetTableCurve::setTable(const OffsetTable &shown)
{
    table = shown;
    update();
}

QSize OffsetTableCurve::sizeHint() const
{
    return QSize(280, 90);
}

void OffsetTableCurve::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Moved in by half a pixel, the one-pixel frame line falls wholly inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1.0));
    painter.drawRect(frame);
    if (table.isEmpty())
        return;

    const QRectF area = frame.adjusted(6, 6, -6, -6);
    const double lowHz = table.lowestHz();
    const double spanHz = table.highestHz() - lowHz;
    const double lowDb = table.lowestLossDb();
    const double spanDb = table.highestLossDb() - lowDb;
    // A single point or a flat table lies across the middle.
    const auto place = [&](const OffsetPoint &point) {
        // The test avoids a division by zero. In a table from 1 to 3 GHz, a point at 2 GHz gets x
        // = 0.5.
        const double x = spanHz > 0.0 ? (point.hz - lowHz) / spanHz : 0.5;
        const double y = spanDb > 0.0 ? (point.lossDb - lowDb) / spanDb : 0.5;
        // Screen y grows downwards, so the height is subtracted from the bottom.
        return QPointF(area.left() + x * area.width(), area.bottom() - y * area.height());
    };

    const QVector<OffsetPoint> &points = table.points();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(curveColour(), 2.0));
    // A path of one point has no segment to draw, so a level line stands for the constant loss.
    if (points.size() == 1) {
        const QPointF at = place(points.first());
        painter.drawLine(QPointF(area.left(), at.y()), QPointF(area.right(), at.y()));
        return;
    }
    QPainterPath path(place(points.first()));
    for (int i = 1; i < points.size(); ++i)
        path.lineTo(place(points.at(i)));
    painter.drawPath(path);
}
