#include "scrollcolumn.h"

#include <QBoxLayout>
#include <QEvent>
#include <QScrollBar>

namespace {
// Room enough for the first controls, so that a very low window still shows some.
const int lowestHeight = 120;
} // namespace

ScrollColumn::ScrollColumn(QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("scrollColumn"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // Tab goes from control to control; the area itself would take the focus without showing
    // it. It still scrolls the control that takes the focus into view.
    setFocusPolicy(Qt::NoFocus);
    // The controls stand on the window's own background, as they did without the area.
    viewport()->setAutoFillBackground(false);
    // The bar comes and goes with the window's height; the column's width follows it.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateGeometry(); });
}

ScrollColumn *ScrollColumn::wrap(QBoxLayout *row, QLayout *column, QWidget *parent)
{
    const int index = row->indexOf(column);
    row->removeItem(column);
    column->setParent(nullptr);
    // Inside a layout the column had no margins of its own; as a widget's layout it would get
    // the style's.
    column->setContentsMargins(0, 0, 0, 0);

    auto *area = new ScrollColumn(parent);
    auto *content = new QWidget(area);
    content->setObjectName(QStringLiteral("scrollColumnContent"));
    content->setAutoFillBackground(false);
    content->setLayout(column);
    area->setWidget(content);
    content->installEventFilter(area);
    row->insertWidget(index, area);
    return area;
}

int ScrollColumn::barWidthWhileScrolling() const
{
    return verticalScrollBar()->maximum() > 0 ? verticalScrollBar()->sizeHint().width() : 0;
}

QSize ScrollColumn::sizeHint() const
{
    if (!widget())
        return QScrollArea::sizeHint();
    const QSize content = widget()->sizeHint();
    return QSize(content.width() + barWidthWhileScrolling(), content.height());
}

QSize ScrollColumn::minimumSizeHint() const
{
    if (!widget())
        return QScrollArea::minimumSizeHint();
    return QSize(widget()->sizeHint().width() + barWidthWhileScrolling(), lowestHeight);
}

bool ScrollColumn::eventFilter(QObject *watched, QEvent *event)
{
    // A language switch or a changed control changes the column's width.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
