#pragma once

#include "graphicsbase.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>

// A whole drag over the chart as the window system delivers it: enter, move, drop, each to the
// widget under the cursor. Gives whether the drop was accepted. Dropped files are read off the
// window's thread: this returns once they are shown, startDragOntoChart at once.
inline bool startDragOntoChart(GraphicsBase &chart, const QMimeData &data)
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

inline bool dragOntoChart(GraphicsBase &chart, const QMimeData &data)
{
    QSignalSpy finished(&chart, &GraphicsBase::dropFinished);
    const bool accepted = startDragOntoChart(chart, data);
    // The event loop runs meanwhile, so that boxes the drop opens can be answered.
    while (chart.isReadingDrop() && finished.wait(60000)) { }
    return accepted;
}
