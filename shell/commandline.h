#pragma once

#include <QString>
#include <QStringList>

// The panel's own command line: --help and --version print and end the program before any
// window or display is needed; everything else is left to Qt (-platform, -style, ...).
namespace PanelCommandLine {

enum class Action { RunWindow, PrintHelp, PrintVersion };

// `arguments` without the program's name.
Action action(const QStringList &arguments);
QString helpText();
QString versionText();

} // namespace PanelCommandLine
