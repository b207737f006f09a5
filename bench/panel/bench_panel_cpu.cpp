// CPU cost of the main window while it polls and plots: the window opens the demo instrument
// (the simulated meter on a pseudo-terminal, a process of its own) and runs its event loop for
// a while; the figure is this process's CPU time (getrusage) over the wall time, in per cent of
// one core.
//
//   bench_panel_cpu [seconds] [--with-log]
//
// seconds: measured time, default 60. --with-log installs the program's message handler, so the
// debug log of every exchange is written as in the real program; without it, debug messages
// are filtered out and only the window's own work is measured.
#include "applicationframe.h"
#include "demoinstrument.h"
#include "mainwindow.h"
#include "messagehandler.h"
#include "portcatalogue.h"
#include "seriallogic.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) {
        return double(t.tv_sec) + t.tv_usec / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void runEventLoopFor(int milliseconds)
{
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, qApp, &QCoreApplication::quit);
    qApp->exec();
}

} // namespace

int main(int argc, char *argv[])
{
    int seconds = 60;
    bool withLog = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--with-log") == 0)
            withLog = true;
        else if (std::atoi(argv[i]) > 0)
            seconds = std::atoi(argv[i]);
        else {
            std::fprintf(stderr, "usage: %s [seconds] [--with-log]\n", argv[0]);
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    ApplicationFrame::apply(app); // the program's look: style sheet, palette, font
    if (withLog)
        qInstallMessageHandler(messageHandler);
    else
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    MainWindow window;
    window.show();
    auto *demo = window.findChild<DemoInstrument *>();
    demo->setProgramPath(QStringLiteral(OMX_SIM_PATH));
    auto *ports = window.findChild<QComboBox *>(QStringLiteral("comboBoxCom"));
    ports->setCurrentIndex(ports->findText(PortCatalogue::demoEntry()));
    window.findChild<QPushButton *>(QStringLiteral("btnOpen"))->click();
    if (!window.findChild<QPushButton *>(QStringLiteral("btnClose"))->isEnabled()) {
        std::fprintf(stderr, "the demo instrument did not open: %s\n",
                     qPrintable(demo->errorString()));
        return 1;
    }

    int readings = 0;
    QObject::connect(window.findChild<SerialLogic *>(), &SerialLogic::updatePower,
                     [&readings] { ++readings; });

    runEventLoopFor(2000); // settle: first polls, first ticks
    readings = 0;
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runEventLoopFor(seconds * 1000);
    const double cpu = processCpuSeconds() - cpuBefore;
    const double elapsed = wall.nsecsElapsed() / 1e9;

    std::printf("window CPU: %.2f %% of one core (%.2f s CPU over %.1f s, %d readings, "
                "%.2f readings/s%s)\n",
                100.0 * cpu / elapsed, cpu, elapsed, readings, readings / elapsed,
                withLog ? ", debug log written" : "");
    return 0;
}
