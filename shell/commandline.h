#pragma once

#include <QString>
#include <QStringList>

// The panel's own command line, read with QCommandLineParser twice. Before the application
// object, --help and --version print and end the program without any window or display; Qt's
// own options (-platform, -style, -qwindowgeometry, ...) may still be among the arguments then.
// Once the application has taken those, whatever is left must be the panel's: anything else is
// refused with the usage, as the logger refuses a bad argument.
namespace PanelCommandLine {

enum class Action { RunWindow, PrintHelp, PrintVersion, Refuse };

// The exit code of a refused command line, the logger's too.
constexpr int usageExitCode = 2;

// `arguments` with the program's name first, as argv gives them. RunWindow or a print only.
Action beforeApplication(const QStringList &arguments);
// QCoreApplication::arguments() once the application took its own options; Refuse with the
// reason in error for an unknown option or a stray argument.
Action afterApplication(const QStringList &arguments, QString &error);

QString helpText();
QString versionText();
// What standard error gets for a refused command line: the reason, then the usage.
QString refusalText(const QString &error);

} // namespace PanelCommandLine
