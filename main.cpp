#include "applicationframe.h"
#include "mainwindow.h"
#include "messagehandler.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    qInstallMessageHandler(messageHandler);
    ApplicationFrame::apply(app);

    MainWindow window;
    window.show();
    return app.exec();
}
