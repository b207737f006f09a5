#pragma once

#include <QKeySequence>

class QAbstractButton;
class QMainWindow;
class QShortcut;
class QWidget;

// Keys that reach the window's main controls from anywhere in it.
namespace KeyboardAccess {

// A window-wide key that clicks `button` whenever the button could be clicked with the mouse.
// Held apart from the button's own shortcut, which every new text (a language switch) resets.
QShortcut *addButtonKey(QWidget *window, QAbstractButton *button, const QKeySequence &key);

// F10 opens the first menu of the menu bar, as in other desktop programs; the arrow keys go on
// from there.
QShortcut *addMenuBarKey(QMainWindow *window);

} // namespace KeyboardAccess
