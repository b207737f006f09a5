#include "serieslegend.h"

#include "graphicsbase.h"
#include "pathinfo.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>

#include <algorithm>
#include <cmath>

QT_CHARTS_USE_NAMESPACE

namespace {

constexpr double Padding = 4.0;
constexpr double SwatchWidth = 18.0;
constexpr double ColumnGap = 20.0;
constexpr int TextColumns = 5; // name, peak, width, side lobes, nulls

} // namespace

SeriesLegend::SeriesLegend(GraphicsBase *view)
    : QGraphicsObject(nullptr)
    , m_view(view)
{
    m_font = view->chartItem()->legend()->font();
    setZValue(5); // above the chart's background
    setVisible(false);
    view->scene()->addItem(this);
    connect(view, &GraphicsBase::droppedSeriesChanged, this, &SeriesLegend::refresh);
    connect(view, &GraphicsBase::shownSeriesChanged, this, &SeriesLegend::refresh);
    connect(view->chartItem(), &QChart::geometryChanged, this, &SeriesLegend::place);
}

SeriesLegend *SeriesLegend::of(const GraphicsBase *view)
{
    for (QGraphicsItem *item : view->scene()->items()) {
        if (auto *legend = dynamic_cast<SeriesLegend *>(item))
            return legend;
    }
    return nullptr;
}

double SeriesLegend::rowHeight() const
{
    return std::ceil(QFontMetricsF(m_font).height()) + 2;
}

QVector<QString> SeriesLegend::cells(int row) const
{
    if (row < 0) {
        return {tr("Dropped series"), MarkerText::peakHeading(), MarkerText::widthHeading(),
                MarkerText::sideLobesHeading(), MarkerText::nullsHeading()};
    }
    const Row &r = m_rows.at(row);
    return {r.name, r.values.peak, r.values.width, r.values.sideLobes, r.values.nulls};
}

void SeriesLegend::refresh()
{
    QList<PathInfo *> dropped;
    for (int id : m_view->droppedSeriesIds())
        dropped.append(m_view->pathInfo(id));
    dropped = inDropOrder(dropped);
    m_rows.clear();
    for (const PathInfo *info : qAsConst(dropped)) {
        Row row;
        row.id = info->id();
        row.colour = info->color();
        row.name = info->name();
        row.values = markerText(info->patternMarkers().value_or(PatternMarkers()));
        m_rows.append(row);
    }

    const QFontMetricsF metrics(m_font);
    QVector<double> widths(TextColumns, 0.0);
    for (int row = -1; row < m_rows.size(); ++row) {
        const QVector<QString> texts = cells(row);
        for (int c = 0; c < TextColumns; ++c)
            widths[c] = std::max(widths[c], metrics.boundingRect(texts[c]).width() * 1.05);
    }
    m_columns.clear();
    double x = Padding + SwatchWidth + Padding;
    for (int c = 0; c < TextColumns; ++c) {
        m_columns.append(x);
        x += widths[c] + ColumnGap;
    }
    prepareGeometryChange();
    m_bounds
        = QRectF(0, 0, x - ColumnGap + Padding, Padding * 2 + rowHeight() * (m_rows.size() + 1));
    setVisible(m_view->showsDroppedSeries() && !m_rows.isEmpty());

    // The chart keeps room for the table under its axis title while it is shown.
    const int room = isVisible() ? int(std::ceil(m_bounds.height())) : 0;
    QChart *chart = m_view->chartItem();
    if (chart->margins().bottom() != room)
        chart->setMargins(QMargins(0, 0, 0, room));
    place();
    update();
}

void SeriesLegend::place()
{
    const QRectF chartRect = m_view->chartItem()->geometry();
    setPos(std::max(chartRect.left(), chartRect.center().x() - m_bounds.width() / 2),
           chartRect.bottom() - m_bounds.height());
}

QRectF SeriesLegend::rowRect(int row) const
{
    const double top = Padding + rowHeight() * (row + 1);
    return mapRectToScene(QRectF(0, top, m_bounds.width(), rowHeight()));
}

QRectF SeriesLegend::swatchRect(int row) const
{
    const double top = Padding + rowHeight() * (row + 1);
    return mapRectToScene(QRectF(Padding, top + rowHeight() / 2 - 4, SwatchWidth, 8));
}

QRectF SeriesLegend::boundingRect() const
{
    return m_bounds;
}

void SeriesLegend::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setFont(m_font);
    const double height = rowHeight();
    for (int row = -1; row < m_rows.size(); ++row) {
        const double top = Padding + height * (row + 1);
        if (row >= 0) {
            painter->fillRect(QRectF(Padding, top + height / 2 - 4, SwatchWidth, 8),
                              m_rows[row].colour);
        }
        painter->setPen(row < 0 ? QColor(90, 90, 90) : QColor(20, 20, 20));
        const QVector<QString> texts = cells(row);
        for (int c = 0; c < TextColumns; ++c) {
            painter->drawText(QRectF(m_columns[c], top, m_bounds.width(), height),
                              Qt::AlignLeft | Qt::AlignVCenter, texts[c]);
        }
    }
    painter->restore();
}
