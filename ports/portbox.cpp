/*
 * Tags the demo entry with its own item data role, so that it is found by mark and not by its
 * translated text. Refilling reads the old text and mark before clearing the box, then picks the
 * entry to select from the new list.
 */
#include "portbox.h"

#include "portcatalogue.h"

#include <QComboBox>

namespace {

constexpr int demoEntryRole = Qt::UserRole + 1;

bool demoEntryChosen(const QComboBox *box)
{
    // Typing into an editable box can leave currentIndex() on the old entry, so the text must
    // match too, or a typed path would pass for the demo entry.
    const int index = box->currentIndex();
    return index >= 0 && box->itemData(index, demoEntryRole).toBool()
        && box->currentText() == box->itemText(index);
}

} // namespace

namespace PortBox {

void refill(QComboBox *box, const QStringList &present)
{
    const QString choice = box->currentText();
    const bool demoChosen = demoEntryChosen(box);
    // A text that matches no listed entry was typed by the operator and is not the list's to
    // take away.
    const bool typed = !choice.isEmpty() && box->findText(choice) < 0;

    box->clear();
    int demoIndex = -1;
    for (const QString &name : present) {
        box->addItem(name);
        if (PortCatalogue::isDemoEntry(name)) {
            demoIndex = box->count() - 1;
            box->setItemData(demoIndex, true, demoEntryRole);
        }
    }

    const int kept = demoChosen ? demoIndex : box->findText(choice);
    if (kept >= 0)
        box->setCurrentIndex(kept);
    else if (typed)
        box->setEditText(choice);
}

QString chosenPort(const QComboBox *box)
{
    return demoEntryChosen(box) ? PortCatalogue::demoEntry() : box->currentText().trimmed();
}

void retranslateDemoEntry(QComboBox *box)
{
    const int demo = box->findData(true, demoEntryRole);
    if (demo >= 0)
        box->setItemText(demo, PortCatalogue::demoEntry());
}

} // namespace PortBox
