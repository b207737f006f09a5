#pragma once

#include <QColor>
#include <QList>

class GraphicsBase;

// The colours of dropped series: a fixed palette of colours told apart at a glance, also by
// most colour-blind eyes, taken in drop order. A new series takes the first one no other
// dropped series shows, so that a removed series' colour comes back before the palette repeats.
namespace seriescolours {

constexpr int PaletteSize = 8;
QColor palette(int index);
// The first palette colour not in taken; with all of them taken, they repeat in turn.
QColor firstFree(const QList<QColor> &taken);
// The colour for a series about to join the dropped series of view (the one of id left out).
QColor forNewDrop(const GraphicsBase &view, int id);

} // namespace seriescolours
