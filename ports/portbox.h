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
// is chosen: the box is too narrow for more than the name.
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

// Renames a listed demo entry to the language now installed.
void retranslateDemoEntry(QComboBox *box);

} // namespace PortBox
