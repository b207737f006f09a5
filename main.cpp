#include "appfolders.h"
#include "applicationframe.h"
#include "mainwindow.h"
#include "messagehandler.h"
#include "screenfit.h"

#include <QApplication>
#include <QDebug>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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
