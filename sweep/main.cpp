// omx731-sweep: measures a path's loss against frequency with a signal generator and the meter
// (see README.md).
#include "portcandidates.h"
#include "stopsignals.h"
#include "sweepjob.h"
#include "sweepoptions.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

// The link's exchange-by-exchange account is for debugging the link; a sweep says what it
// measured, and warnings.
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "omx731-sweep: %s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("omx731-sweep"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OMX_VERSION));

    SweepOptions options;
    QString error;
    if (!SweepOptions::parse(app.arguments().mid(1), options, error)) {
        std::fprintf(stderr, "omx731-sweep: %s\n\n%s", qPrintable(error),
                     qPrintable(SweepOptions::usage()));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(SweepOptions::usage()), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("omx731-sweep %s\n", OMX_VERSION);
        return 0;
    }

    qInstallMessageHandler(quietHandler);
    StopSignals stopSignals;
    SweepJob job(options, PortCandidates::fromEnvironment().list());
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &job, [&job](int signalNumber) {
        job.stop(QStringLiteral("stopped by signal %1").arg(signalNumber));
    });
    QObject::connect(&job, &SweepJob::progress, &app, [](const QString &line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    });
    int exitCode = 1;
    QObject::connect(&job, &SweepJob::ended, &app, [&](int code, const QString &message) {
        exitCode = code;
        std::fprintf(code == 0 ? stdout : stderr, "%s%s\n",
                     code == 0 ? "" : "omx731-sweep: ", qPrintable(message));
        app.quit();
    });
    // From the event loop: a job that ends at once (a meter that is not there) quits a loop
    // that runs, where a quit before exec() would be lost and the program would hang.
    QTimer::singleShot(0, &job, &SweepJob::start);
    app.exec();
    return exitCode;
}
