#include "portbox.h"

#include "portcatalogue.h"

#include <QComboBox>

namespace {

constexpr int demoEntryRole = Qt::UserRole + 1;
// Set on a box once its tooltip follows the choice.
const char *const tipFollowsChoice = "omxTipFollowsChoice";
// The tool tip the box shows now, and its own, the form's.
const char *const shownTip = "omxShownTip";
const char *const ownTip = "omxOwnTip";
// A remembered port waiting for the refill that lists it.
const char *const pendingChoice = "omxPendingChoice";

bool demoEntryChosen(const QComboBox *box)
{
    // Typing into an editable box can leave currentIndex() on the old entry, so the text must
    // match too, or a typed path would pass for the demo entry.
    const int index = box->currentIndex();
    return index >= 0 && box->itemData(index, demoEntryRole).toBool()
        && box->currentText() == box->itemText(index);
}

// The closed box tells what its chosen entry tells; a typed path or the demo entry, what the
// box is for.
void showChosenDescription(QComboBox *box)
{
    // A tool tip other than the one shown last was set by the form, at its set-up or at a
    // language switch: the box's own.
    if (box->toolTip() != box->property(shownTip).toString())
        box->setProperty(ownTip, box->toolTip());
    const int index = box->findText(box->currentText());
    QString tip = index >= 0 ? box->itemData(index, Qt::ToolTipRole).toString() : QString();
    if (tip.isEmpty())
        tip = box->property(ownTip).toString();
    box->setProperty(shownTip, tip);
    box->setToolTip(tip);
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

    // A remembered port stands for the choice until the operator made one.
    const QString wanted = choice.isEmpty() ? box->property(pendingChoice).toString() : choice;
    box->setProperty(pendingChoice, QVariant());
    const int kept = demoChosen ? demoIndex : box->findText(wanted);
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

void fillBeforeListing(QComboBox *box)
{
    refill(box, PortCatalogue::offered({}), {});
    box->setCurrentIndex(-1);
}

void preselect(QComboBox *box, const QString &remembered)
{
    const int listed = box->findText(remembered);
    if (listed >= 0)
        box->setCurrentIndex(listed);
    else if (remembered.startsWith(QLatin1Char('/')))
        box->setEditText(remembered); // a device path typed and opened last time
    else if (!remembered.isEmpty())
        box->setProperty(pendingChoice, remembered);
}

void retranslateDemoEntry(QComboBox *box)
{
    const int demo = box->findData(true, demoEntryRole);
    if (demo >= 0)
        box->setItemText(demo, PortCatalogue::demoEntry());
    if (box->property(tipFollowsChoice).toBool())
        showChosenDescription(box);
}

} // namespace PortBox
