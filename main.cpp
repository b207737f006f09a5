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

namespace {

// Prints the help or the version; false for any other action.
bool printAndEnd(PanelCommandLine::Action action)
{
    switch (action) {
    case PanelCommandLine::Action::PrintHelp:
        std::fputs(PanelCommandLine::helpText().toLocal8Bit().constData(), stdout);
        return true;
    case PanelCommandLine::Action::PrintVersion:
        std::fputs(PanelCommandLine::versionText().toLocal8Bit().constData(), stdout);
        return true;
    case PanelCommandLine::Action::RunWindow:
    case PanelCommandLine::Action::Refuse:
        break;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Before the application object: these need no display.
    if (printAndEnd(PanelCommandLine::beforeApplication(arguments)))
        return 0;

    QApplication app(argc, argv);
    // Qt has taken its own options out; what is left is the panel's, or refused.
    QString error;
    const PanelCommandLine::Action action
        = PanelCommandLine::afterApplication(QCoreApplication::arguments(), error);
    if (action == PanelCommandLine::Action::Refuse) {
        std::fputs(PanelCommandLine::refusalText(error).toLocal8Bit().constData(), stderr);
        return PanelCommandLine::usageExitCode;
    }
    if (printAndEnd(action))
        return 0;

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
