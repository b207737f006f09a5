/*
 * Adds window shortcuts that act on existing controls: one clicks a given button, the other
 * activates a menu in the menu bar. Both shortcuts belong to the window and are deleted with it.
 */
#include "keyboardaccess.h"

#include <QAbstractButton>
#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>

namespace KeyboardAccess {

QShortcut *addButtonKey(QWidget *window, QAbstractButton *button, const QKeySequence &key)
{
    auto *shortcut = new QShortcut(key, window);
    shortcut->setObjectName(button->objectName() + QStringLiteral("Key"));
    // The button is the connection's context, so the captured pointer is not used after the button
    // is destroyed.
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled() && button->isVisible() && button->window()->isEnabled())
            button->animateClick(0);
    });
    return shortcut;
}

QShortcut *addMenuBarKey(QMainWindow *window)
{
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F10), window);
    shortcut->setObjectName(QStringLiteral("menuBarKey"));
    QObject::connect(shortcut, &QShortcut::activated, window, [window] {
        QMenuBar *bar = window->menuBar();
        // Hidden and disabled menus are passed over; if none is left, the key does nothing.
        for (QAction *menu : bar->actions()) {
            if (menu->isVisible() && menu->isEnabled()) {
                bar->setActiveAction(menu);
                return;
            }
        }
    });
    return shortcut;
}

} // namespace KeyboardAccess
