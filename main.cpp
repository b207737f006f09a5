/*
 * Runs the panel, or prints the help or version text and exits with 0. For the window, the
 * application object, message handler and frame are set up in that order before the first log
 * line, and the event loop's result becomes the exit code.
 */
#include "appfolders.h"
#include "applicationframe.h"
#include "commandline.h"
#include "mainwindow.h"
#include "messagehandler.h"
#include "screenfit.h"

#include <QApplication>
#include <QDebug>
#include <QScreen>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Read from argv because QCoreApplication::arguments() needs an application object; index 0,
    // the program name, is left out.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Before the application object: these need no display.
    switch (PanelCommandLine::action(arguments)) {
    case PanelCommandLine::Action::PrintHelp:
        std::fputs(PanelCommandLine::helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case PanelCommandLine::Action::PrintVersion:
        std::fputs(PanelCommandLine::versionText().toLocal8Bit().constData(), stdout);
        return 0;
    case PanelCommandLine::Action::RunWindow:
        break;
    }

    QApplication app(argc, argv);
    // Comes before the qInfo() below, so that the start line already goes through the handler.
    qInstallMessageHandler(messageHandler);
    ApplicationFrame::apply(app);

    // The first log line says where this run keeps its files.
    const AppFolders &folders = AppFolders::current();
    qInfo().noquote() << "start:" << (folders.isPortable() ? "portable," : "installed,")
                      << "settings" << folders.configFile() << "log" << folders.logBaseFolder();

    MainWindow window;
    ScreenFit::fitWindow(&window, window.screen()->availableGeometry());
    window.show();
    return app.exec();
}
