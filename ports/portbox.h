#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class QComboBox;

// What both port boxes (the main window's and the connection dialog's) do with the port list:
// refill it without losing the operator's choice, and say which port the choice names. The demo
// entry is marked in the box, so it stays recognisable after a language switch renamed it.
// Each port's text stays its bare name, which the settings remember and the link opens; what
// tells two instruments apart is its tooltip in the popup, and the box's own tooltip while it
// is chosen: the box is too narrow for more than the name. While the choice tells nothing (the
// demo entry, a typed path), the box shows the tool tip the form gave it.
namespace PortBox {

// Replaces the entries by present. The operator's choice stays while it is present: a listed
// port by name, the demo entry in whatever language it was listed, a device path typed into the
// box as typed. Only a listed entry that vanished gives way to the first one. Each port's
// tooltip is its PortCatalogue::presentDescriptions() entry.
void refill(QComboBox *box, const QStringList &present);
// The same with the tooltips given, by port name; a port without one has none.
void refill(QComboBox *box, const QStringList &present,
            const QHash<QString, QString> &descriptions);

// The port the box names now: the demo entry's text in the language now installed when the demo
// entry is chosen, otherwise the box's text (a listed name or a typed path, without the spaces
// around it).
QString chosenPort(const QComboBox *box);

// Before the ports are listed: the demo entry alone, which needs no listing, and nothing chosen,
// so that the refill with the listing chooses as it would in a box never filled.
void fillBeforeListing(QComboBox *box);

// Chooses the port remembered from the last run: a listed name, or a device path as typed. A
// name not listed is chosen by the next refill that lists it while the box has no choice (the
// first refill after fillBeforeListing()), unless the operator chose meanwhile.
void preselect(QComboBox *box, const QString &remembered);

// Renames a listed demo entry to the language now installed; after the form's texts were set
// anew (its tool tip among them), so that the box tells its chosen port again.
void retranslateDemoEntry(QComboBox *box);

} // namespace PortBox
