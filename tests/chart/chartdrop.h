#pragma once

#include "graphicsbase.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

// A whole drag over the chart as the window system delivers it: enter, move, drop, each to the
// widget under the cursor. Gives whether the drop was accepted.
inline bool dragOntoChart(GraphicsBase &chart, const QMimeData &data)
{
    QWidget *target = chart.viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}
