#include "portbox.h"

#include "portcatalogue.h"

#include <QComboBox>

namespace {

constexpr int demoEntryRole = Qt::UserRole + 1;
// Set on a box once its tooltip follows the choice.
const char *const tipFollowsChoice = "omxTipFollowsChoice";

bool demoEntryChosen(const QComboBox *box)
{
    const int index = box->currentIndex();
    return index >= 0 && box->itemData(index, demoEntryRole).toBool()
        && box->currentText() == box->itemText(index);
}

// The closed box tells what its chosen entry tells; a typed path or the demo entry, nothing.
void showChosenDescription(QComboBox *box)
{
    const int index = box->findText(box->currentText());
    box->setToolTip(index >= 0 ? box->itemData(index, Qt::ToolTipRole).toString() : QString());
}

} // namespace

namespace PortBox {

void refill(QComboBox *box, const QStringList &present)
{
    refill(box, present, PortCatalogue::presentDescriptions());
}

void refill(QComboBox *box, const QStringList &present, const QHash<QString, QString> &descriptions)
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
        const int index = box->count() - 1;
        if (PortCatalogue::isDemoEntry(name)) {
            demoIndex = index;
            box->setItemData(demoIndex, true, demoEntryRole);
        } else if (descriptions.contains(name)) {
            box->setItemData(index, descriptions.value(name), Qt::ToolTipRole);
        }
    }

    const int kept = demoChosen ? demoIndex : box->findText(choice);
    if (kept >= 0)
        box->setCurrentIndex(kept);
    else if (typed)
        box->setEditText(choice);

    if (!box->property(tipFollowsChoice).toBool()) {
        box->setProperty(tipFollowsChoice, true);
        QObject::connect(box, &QComboBox::currentTextChanged, box,
                         [box] { showChosenDescription(box); });
    }
    showChosenDescription(box);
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
