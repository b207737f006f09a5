#include "seriescolours.h"

#include "graphicsbase.h"
#include "pathinfo.h"

#include <array>

namespace seriescolours {

QColor palette(int index)
{
    // Blue, vermilion, bluish green, reddish purple, pink, sky blue, dark grey, olive: dark
    // enough on the white plot, none of them the red of the limit lines.
    static const std::array<QRgb, PaletteSize> colours{0x0060b0, 0xd55e00, 0x009e73, 0xa0448c,
                                                       0xe055b5, 0x3aa6dd, 0x505050, 0x5a7d00};
    const int i = ((index % PaletteSize) + PaletteSize) % PaletteSize;
    return QColor(colours[std::size_t(i)]);
}

QColor firstFree(const QList<QColor> &taken)
{
    for (int i = 0; i < PaletteSize; ++i) {
        if (!taken.contains(palette(i)))
            return palette(i);
    }
    return palette(taken.size());
}

QColor forNewDrop(const GraphicsBase &view, int id)
{
    QList<QColor> taken;
    for (int other : view.droppedSeriesIds()) {
        if (other != id)
            taken.append(view.pathInfo(other)->color());
    }
    return firstFree(taken);
}

} // namespace seriescolours
