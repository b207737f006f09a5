#pragma once

#include "markertext.h"

#include <QColor>
#include <QFont>
#include <QGraphicsObject>
#include <QString>
#include <QVector>

class GraphicsBase;

// The legend of the dropped series, a small table under the plot: per series in drop order, a
// swatch of its colour, its name and what its guide lines mark (markertext.h). It follows the
// chart by its signals, is shown while the dropped series are, and takes its height from the
// bottom of the chart, so that a picture of the chart has it too. The scene owns it.
class SeriesLegend : public QGraphicsObject
{
    Q_OBJECT
public:
    // Joins the scene of view, under its chart.
    explicit SeriesLegend(GraphicsBase *view);
    // The legend of view's chart, if it has one.
    static SeriesLegend *of(const GraphicsBase *view);

    struct Row
    {
        int id = 0;
        QColor colour;
        QString name;
        MarkerText values;
    };
    const QVector<Row> &rows() const { return m_rows; }
    // Where row (from 0) has its swatch and its texts, in scene coordinates.
    QRectF swatchRect(int row) const;
    QRectF rowRect(int row) const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;

public slots:
    // Reads the dropped series anew and lays the table out under the chart.
    void refresh();

private:
    void place();
    QVector<QString> cells(int row) const; // row -1: the headings
    double rowHeight() const;

    GraphicsBase *m_view;
    QVector<Row> m_rows;
    QVector<double> m_columns; // left of each text column, from the item's left
    QFont m_font; // as drawn: the chart legend's, smaller where the table would not fit
    QFont m_fullFont;
    // Lays the columns out in the present font; the table's width.
    double layOut();
    QRectF m_bounds;
};
