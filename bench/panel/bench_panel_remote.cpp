// The window's SCPI server on loopback while the window polls the simulated instrument (a
// process of its own) with every reply late: *IDN? and FETCh? round trips at a script's pace
// (goal: p99 at most 20 ms) and the poll cadence meanwhile, as lateinstrument.h measures them.
// The server is switched on as the operator does it, by an address in operator.ini beside the
// program (this program has a folder of its own for that); the clients run on threads of their
// own while the window's thread serves.
//
//   bench_panel_remote [--late-ms MS]   (default 800; 0 for a prompt instrument)
#include "../lateinstrument.h"
#include "applicationframe.h"
#include "mainwindow.h"
#include "panelwindow.h"
#include "simulatedinstrument.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

std::atomic<int> servedPort{0};

// The window names the port it serves in its log; debug lines (every exchange) are left out.
void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        return;
    static const QRegularExpression served(QStringLiteral("^SCPI on [0-9.]+:(\\d+)$"));
    const QRegularExpressionMatch match = served.match(message);
    if (match.hasMatch())
        servedPort = match.captured(1).toInt();
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

QString besideProgram(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

int main(int argc, char *argv[])
{
    int lateMs = 800;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--late-ms") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) >= 0)
            lateMs = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--late-ms MS]\n", argv[0]);
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    ApplicationFrame::apply(app); // the program's look: style sheet, palette, font
    qInstallMessageHandler(messageHandler);

    QFile ini(besideProgram("operator.ini"));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[Remote]\naddress=0\n") < 0) {
        std::fprintf(stderr, "bench_panel_remote: cannot write %s\n", qPrintable(ini.fileName()));
        return 1;
    }
    ini.close();

    QTemporaryDir scratch;
    const QString states = scratch.filePath(QStringLiteral("states.txt"));
    int status = 1;
    {
        SimulatedInstrument meter;
        BoxAnswerer boxes;
        std::unique_ptr<MainWindow> window;
        QString why;
        if (!meter.start({QStringLiteral("--states"), states})
            || (lateMs > 0 && !meter.control(QStringLiteral("delay %1").arg(lateMs)))) {
            why = QStringLiteral("the simulated instrument does not start");
        } else {
            window = std::make_unique<MainWindow>();
            window->show();
            if (!servedPort)
                why = QStringLiteral("the window serves no SCPI");
            // The open asks its questions one by one, each answered late.
            else if (openFromWidgets(*window, meter.devicePath(), 30000 + 20 * lateMs, boxes, why))
                why.clear();
        }
        if (!why.isEmpty()) {
            std::fprintf(stderr, "bench_panel_remote: %s\n", qPrintable(why));
        } else {
            std::printf("bench_panel_remote: the window's SCPI server, %s\n",
                        qPrintable(instrumentPace(lateMs)));
            runUntil([] { return false; }, 1500); // past the first polls
            std::atomic<bool> done{false};
            bool ok = false;
            std::thread clients([&] {
                ok = printLateRoundTrips(servedPort, states);
                done = true;
            });
            runUntil([&] { return bool(done); }, 300000);
            clients.join();
            if (!boxes.texts.isEmpty())
                std::printf("  boxes shown: %s\n",
                            qPrintable(boxes.texts.join(QStringLiteral("; "))));
            status = ok ? 0 : 1;
        }
    }
    QFile::remove(besideProgram("operator.ini"));
    QFile::remove(besideProgram("config.ini"));
    return status;
}
