#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// The size a window opens at on a screen: its preferred size where the screen's available area
// (without task bars) has room for it and its frame, else that area less the frame.
namespace ScreenFit {

// The frame a window manager typically draws around a window (title bar, borders), used while
// the real one is not known yet, before the window is first shown.
QMargins typicalFrame();

QSize openingSize(const QSize &preferred, const QSize &available, const QMargins &frame);

// Resizes `window` from its present size to its opening size in `available` and lowers its
// minimum size to that where it was larger, never below what its layout needs.
void fitWindow(QWidget *window, const QRect &available, const QMargins &frame = typicalFrame());

} // namespace ScreenFit
