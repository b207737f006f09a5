#include "screenfit.h"

#include <QWidget>

namespace ScreenFit {

QMargins typicalFrame()
{
    // Title bars run from about 30 pixels (Windows, KDE) to 38 (GNOME); the larger is assumed.
    return QMargins(4, 38, 4, 4);
}

QSize openingSize(const QSize &preferred, const QSize &available, const QMargins &frame)
{
    const QSize room = available.shrunkBy(frame);
    return preferred.boundedTo(room).expandedTo(QSize(1, 1));
}

void fitWindow(QWidget *window, const QRect &available, const QMargins &frame)
{
    const QSize size = openingSize(window->size(), available.size(), frame);
    const QSize minimum
        = window->minimumSize().boundedTo(size).expandedTo(window->minimumSizeHint());
    window->setMinimumSize(minimum);
    window->resize(size.expandedTo(minimum));
}

} // namespace ScreenFit
