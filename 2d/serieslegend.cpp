/*
 * Draws a small table along the bottom of a chart, with a heading line and then one line per
 * dropped series. Signals from the view and the chart lead to refresh(), which copies the series'
 * data into rows, has layOut() choose column positions for a font that fits, sets the bounds,
 * reserves chart margin and calls place(). paint() and the rectangle queries only read that stored
 * state, so rows, font, columns and bounds have to change together and in that order.
 */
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
#include <numeric>

QT_CHARTS_USE_NAMESPACE

namespace {

constexpr double Padding = 4.0;
constexpr double SwatchWidth = 18.0;
constexpr double ColumnGap = 20.0;
constexpr double NarrowGap = 8.0;
constexpr double SmallestScale = 0.5;
// Has to match the number of texts cells() returns, since layOut() and paint() index its result up
// to this count.
constexpr int TextColumns = 5; // name, peak, width, side lobes, nulls

} // namespace

SeriesLegend::SeriesLegend(GraphicsBase *view)
    : QGraphicsObject(nullptr)
    , m_view(view)
{
    // Kept at full size so that refresh() scales from it each time; scaling m_font itself would
    // shrink the table further on every refresh.
    m_fullFont = view->chartItem()->legend()->font();
    m_font = m_fullFont;
    setZValue(5); // above the chart's background
    // Nothing is laid out here: the table stays hidden, with empty bounds, until a first
    // refresh().
    setVisible(false);
    view->scene()->addItem(this);
    connect(view, &GraphicsBase::droppedSeriesChanged, this, &SeriesLegend::refresh);
    connect(view, &GraphicsBase::shownSeriesChanged, this, &SeriesLegend::refresh);
    // A narrower chart may need a smaller table.
    connect(view->chartItem(), &QChart::geometryChanged, this, &SeriesLegend::refresh);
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

    // Whole in the chart's width: narrower gaps first, then a smaller font, never a cut value.
    const double room = m_view->chartItem()->geometry().width();
    m_font = m_fullFont;
    double width = layOut();
    // Text does not shrink in proportion to its size: a few smaller steps until it fits.
    for (double scale = 0.9; width > room && room > 0 && scale >= SmallestScale - 1e-9;
         scale -= 0.1) {
        // A QFont sized in pixels reports a point size of -1, so the size is scaled in the unit
        // the font was set in.
        if (m_fullFont.pointSizeF() > 0)
            m_font.setPointSizeF(m_fullFont.pointSizeF() * scale);
        else if (m_fullFont.pixelSize() > 0)
            m_font.setPixelSize(std::max(1, int(m_fullFont.pixelSize() * scale)));
        width = layOut();
    }
    // The scene has to hear of the change while boundingRect() still gives the old bounds.
    prepareGeometryChange();
    m_bounds = QRectF(0, 0, width, Padding * 2 + rowHeight() * (m_rows.size() + 1));
    setVisible(m_view->showsDroppedSeries() && !m_rows.isEmpty());

    // The chart keeps room for the table under its axis title while it is shown.
    const int below = isVisible() ? int(std::ceil(m_bounds.height())) : 0;
    QChart *chart = m_view->chartItem();
    if (chart->margins().bottom() != below)
        chart->setMargins(QMargins(0, 0, 0, below));
    place();
    update();
}

double SeriesLegend::layOut()
{
    const QFontMetricsF metrics(m_font);
    QVector<double> widths(TextColumns, 0.0);
    for (int row = -1; row < m_rows.size(); ++row) {
        const QVector<QString> texts = cells(row);
        for (int c = 0; c < TextColumns; ++c)
            widths[c] = std::max(widths[c], metrics.boundingRect(texts[c]).width() * 1.05);
    }
    const double textWidth = std::accumulate(widths.begin(), widths.end(), 0.0);
    const double fixed = Padding + SwatchWidth + Padding + Padding;
    const double room = m_view->chartItem()->geometry().width();
    // The fixed part is 30, so texts 300 wide need 30 + 300 + 4 * 20 = 410. In a chart 400 wide
    // the gap drops to 8 and the returned width is 362.
    const double gap = fixed + textWidth + ColumnGap * (TextColumns - 1) <= room || room <= 0
        ? ColumnGap
        : NarrowGap;
    m_columns.clear();
    double x = Padding + SwatchWidth + Padding;
    for (int c = 0; c < TextColumns; ++c) {
        m_columns.append(x);
        x += widths[c] + gap;
    }
    return x - gap + Padding;
}

void SeriesLegend::place()
{
    const QRectF chartRect = m_view->chartItem()->geometry();
    // A table wider than the chart starts at the chart's left edge and runs over on the right,
    // which keeps swatches and names in view.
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
    // The same arithmetic as in paint(), where row + 1 skips the headings; change both together.
    // With a row height of 20, row 0 starts at 24 and its swatch spans 30 to 38.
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
            // The rectangle is as wide as the whole table, not the column; only the widths
            // measured in layOut() keep neighbouring texts apart.
            painter->drawText(QRectF(m_columns[c], top, m_bounds.width(), height),
                              Qt::AlignLeft | Qt::AlignVCenter, texts[c]);
        }
    }
    painter->restore();
}
