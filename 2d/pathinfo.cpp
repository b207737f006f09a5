/*
 * Builds, restyles and tears down the objects that show one series. The constructor creates the
 * hidden series, the guide lines and the path item, and passes the path item's selection signal on
 * as the record's own. The setters store a value and push it to the objects that use it; the width
 * reaches only the path item.
 */
#include "pathinfo.h"

#include "mypathitem.h"

#include <QBrush>
#include <QGraphicsLineItem>
#include <QPen>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>

#include <algorithm>

QT_CHARTS_USE_NAMESPACE

namespace {

// A guide line that has not been placed yet holds the empty line (0,0)-(0,0), and a square cap
// would still paint it as a dot at the corner of the chart; an empty line must show nothing.
class GuideLineItem : public QGraphicsLineItem
{
public:
    using QGraphicsLineItem::QGraphicsLineItem;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        if (!line().isNull())
            QGraphicsLineItem::paint(painter, option, widget);
    }
};

} // namespace

PathInfo::PathInfo(int id, QObject *parent)
    : QObject(parent)
    , m_id(id)
{
    m_series = new QLineSeries(this);
    m_series->setVisible(false);

    const QPen guidePen(QBrush(QColor(0, 0, 0, 255), Qt::SolidPattern), 1.0, Qt::DashLine,
                        Qt::SquareCap, Qt::BevelJoin);
    for (auto &line : m_guideLines) {
        line = new GuideLineItem(nullptr);
        line->setPen(guidePen);
        line->setLine(0, 0, 0, 0);
    }

    m_pathItem = new MyPathItem(id);
    connect(m_pathItem, SIGNAL(selectPathId(int)), this, SIGNAL(selectPathId(int)));
}

PathInfo::~PathInfo()
{
    // Taking the series out first makes the chart give up its ownership, so the delete below is
    // the only one.
    if (QChart *chart = m_series->chart())
        chart->removeSeries(m_series);
    delete m_series;
    delete m_pathItem;
    for (QGraphicsLineItem *line : m_guideLines)
        delete line;
}

QList<PathInfo *> inDropOrder(QList<PathInfo *> records)
{
    // The sort is stable, so records never dropped, which all hold 0, keep the order they came in.
    std::stable_sort(records.begin(), records.end(), [](const PathInfo *a, const PathInfo *b) {
        return a->dropSequence() < b->dropSequence();
    });
    return records;
}

QGraphicsLineItem *PathInfo::guideLine(int number) const
{
    if (number < 1 || number > GuideLineCount)
        return nullptr;
    return m_guideLines[number - 1];
}

void PathInfo::setWidth(int width)
{
    m_width = width;
    m_pathItem->setWidth(static_cast<double>(width));
}

void PathInfo::setColor(const QColor &colour)
{
    m_color = colour;
    m_series->setColor(colour);
    m_pathItem->setColor(colour);
    for (QGraphicsLineItem *line : m_guideLines) {
        // Changing a copy of the pen keeps its dashes, width and cap.
        QPen pen = line->pen();
        pen.setColor(colour);
        line->setPen(pen);
    }
}

void PathInfo::setDropped(bool dropped)
{
    static quint64 drops = 0;
    // Only a change from false to true takes a new number: marked twice, a record keeps 1; cleared
    // and marked again after another took 2, it gets 3.
    if (dropped && !m_dropped)
        m_dropSequence = ++drops;
    m_dropped = dropped;
}

void PathInfo::setName(const QString &name)
{
    m_series->setName(name);
    m_name = name;
}
