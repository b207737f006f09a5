// omx731-logger: records an OMX731 power meter without a screen (see README.md).
#include "appfolders.h"
#include "controlremotemeter.h"
#include "lansite.h"
#include "loggerlog.h"
#include "loggeroptions.h"
#include "loggerservice.h"
#include "messagehandler.h"
#include "metricspublisher.h"
#include "openmetricsexport.h"
#include "portcandidates.h"
#include "remoteserver.h"
#include "stopsignals.h"
#include "targetfile.h"
#include "vxi11server.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// Under systemd the unit's state directory holds the log and the records; otherwise the
// panel's folders do.
QString stateDirectory()
{
    // Systemd may list several directories separated by colons; the first is used, so "/a:/b"
    // gives "/a". An unset variable gives an empty string, which the callers take as the sign to
    // use the panel's folders.
    return qEnvironmentVariable("STATE_DIRECTORY").section(QLatin1Char(':'), 0, 0);
}

QString logBaseFolder()
{
    const QString state = stateDirectory();
    return state.isEmpty() ? AppFolders::current().logBaseFolder() : state;
}

// Filled in main before the message handler is installed and not changed afterwards, so the
// handler can read it from several threads without a lock.
LoggerLog::Levels logLevels;

// Qt calls this on whichever thread raised the message. The message passes the level filter, then
// the throttle, and is then written to the log and, for some types, to the error stream too.
void loggerMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    // Set while this thread is inside the writing part below. A message raised by that part itself
    // goes straight to stderr: it would otherwise recurse, or lock the throttle's mutex a second
    // time on the same thread. Being per thread, the flag does not divert messages from other
    // threads.
    static thread_local bool writing = false;
    const QDateTime now = QDateTime::currentDateTime();
    if (writing) {
        std::fprintf(stderr, "%s\n", MessageLog::logLine(type, msg, now).toLocal8Bit().constData());
        return;
    }
    // A type that is not meant for the file ends here, before the error stream is considered, so
    // it appears in neither.
    if (!LoggerLog::toFile(type, logLevels))
        return;
    writing = true;
    // Looked up once, at the first message to get this far. The writing flag is already set, so a
    // message raised during the lookup cannot enter this initialization again.
    static const QString base = logBaseFolder();
    FILE *err = LoggerLog::toErrorStream(type, logLevels) ? stderr : nullptr;
    // The same message over and over (a port tried every second, a flood of bytes) is kept to a
    // burst per window, unless every message was asked for.
    static std::mutex throttleMutex;
    static LogThrottle throttle;
    int leftOut = 0;
    bool admitted = true;
    if (!logLevels.verbose) {
        const std::lock_guard<std::mutex> lock(throttleMutex);
        admitted = throttle.admit(QByteArray(context.file ? context.file : "") + ':'
                                      + QByteArray::number(context.line),
                                  now, leftOut);
    }
    // Written before the admitted message because its text refers to the next one. The lock is
    // already released here, so the mutex is not held during file output.
    if (leftOut > 0)
        MessageLog::write(
            QtInfoMsg, context,
            QStringLiteral("%1 more messages like the next one were left out").arg(leftOut), now,
            err, base);
    if (admitted)
        MessageLog::write(type, context, msg, now, err, base);
    writing = false;
}

} // namespace

// Exit codes: 2 for unusable options, 0 after help or version, the export's own code after an
// export, 1 when something asked for cannot be served or written at start, otherwise the event
// loop's. The servers and adapters are locals that point to each other, so their order of
// declaration matters: they are destroyed in reverse, each before what it uses.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("omx731-logger"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OMX_VERSION));

    LoggerOptions options;
    QString error;
    if (!LoggerOptions::parse(app.arguments().mid(1), options, error)) {
        std::fprintf(stderr, "omx731-logger: %s\n\n%s", qPrintable(error),
                     qPrintable(LoggerOptions::usage()));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(LoggerOptions::usage()), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("omx731-logger %s\n", OMX_VERSION);
        return 0;
    }
    // An export ends the program before the message handler, the folders and the service are set
    // up. Notes and errors go to stderr so that stdout carries nothing but the exported text.
    if (!options.exportOpenMetrics.isEmpty()) {
        QString error, notes;
        const int code = OpenMetricsExport::run(options.exportOpenMetrics, options.serial, stdout,
                                                error, notes);
        for (const QString &message : {notes, error}) {
            if (!message.isEmpty())
                std::fprintf(stderr, "omx731-logger: %s\n", qPrintable(message));
        }
        return code;
    }

    // Under a file size limit (LimitFSIZE= of a unit) a write past it fails as "File too large"
    // and the record keeps its whole rows, instead of the program ending in the middle of one.
    std::signal(SIGXFSZ, SIG_IGN);
    // The levels must be complete before the handler is installed on the lines below, because it
    // reads them from the first message on.
    logLevels.verbose = options.verbose;
    logLevels.underSystemd = LoggerLog::startedBySystemd();
    qInstallMessageHandler(loggerMessageHandler);
    LoggerService::Settings settings;
    settings.target = {options.device, options.serial};
    settings.recordFolder = options.recordFolder;
    // The folder given as an option comes first, then DataRecord inside the state directory, then
    // the panel's default. With a state directory of /var/lib/x the records go to
    // /var/lib/x/DataRecord.
    if (settings.recordFolder.isEmpty()) {
        const QString state = stateDirectory();
        settings.recordFolder = state.isEmpty()
            ? AppFolders::current().defaultRecordFolder()
            : QDir(state).filePath(QStringLiteral("DataRecord"));
    }
    QDir().mkpath(settings.recordFolder);
    settings.everySeconds = options.everySeconds;
    settings.metrics = options.metrics;
    settings.version = QStringLiteral(OMX_VERSION);

    qInfo().noquote() << QStringLiteral("omx731-logger %1: %2, a row every %3 s, records in %4, "
                                        "log in %5")
                             .arg(QStringLiteral(OMX_VERSION),
                                  options.serial.isEmpty()
                                      ? QStringLiteral("device %1").arg(options.device)
                                      : QStringLiteral("serial %1").arg(options.serial))
                             .arg(options.everySeconds)
                             .arg(settings.recordFolder, logBaseFolder());

    // Day folders of the log past their keep go at start and then every hour.
    const auto pruneLog = [&] {
        const int removed
            = LoggerLog::pruneLog(logBaseFolder(), options.keepLogDays, QDate::currentDate());
        if (removed > 0)
            qInfo().noquote() << QStringLiteral("%1 log day folders older than %2 days removed")
                                     .arg(removed)
                                     .arg(options.keepLogDays);
    };
    pruneLog();
    QTimer pruneTimer;
    pruneTimer.setInterval(60 * 60 * 1000);
    QObject::connect(&pruneTimer, &QTimer::timeout, &app, pruneLog);
    pruneTimer.start();

    StopSignals stopSignals;
    LoggerService service(settings, PortCandidates::fromEnvironment());
    // The service is stopped before the loop is told to quit, so waiting rows are written and the
    // port is closed first. The service's destructor calls stop() again, which then returns at
    // once.
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &app, [&](int signalNumber) {
        qInfo() << "stop requested by signal" << signalNumber;
        service.stop();
        app.quit();
    });
    // Set before the start, so that numeric rows begin together with the day file's rows.
    service.setNumericRecord(options.numeric);
    if (!service.start())
        return 1;
    // The target file names the address served on, and the serial number once it is known.
    std::unique_ptr<TargetFile> targetFile;
    // The target is formed after the start because the port served on is known only then. A target
    // file needs a metrics address: the option is dereferenced here.
    if (!options.sdFile.isEmpty()) {
        targetFile = std::make_unique<TargetFile>(
            options.sdFile, TargetFile::target(*options.metrics, service.metrics()->servingPort()));
        // With a device instead of a serial number in the options, no serial has been set yet at
        // this first write. A failure here ends the program, while a later one is only a warning
        // and leaves the recording running.
        if (!targetFile->write(service.metrics()->metrics().serial)) {
            qCritical().noquote() << QStringLiteral("cannot write the target file %1: %2")
                                         .arg(options.sdFile, targetFile->errorString());
            return 1;
        }
        // Opening begins from a timer, so connecting after start() misses no open as long as no
        // event loop runs before app.exec(). The service connected its own slot earlier and so has
        // already passed the new identity to the publisher when this one runs.
        QObject::connect(service.session(), &MeterConnection::opened, &app, [&] {
            if (!targetFile->write(service.metrics()->metrics().serial))
                qWarning().noquote() << QStringLiteral("cannot write the target file %1: %2")
                                            .arg(options.sdFile, targetFile->errorString());
        });
    }
    // Remote control, when asked: the server ends before the session it serves.
    std::unique_ptr<ControlRemoteMeter> remoteMeter;
    std::unique_ptr<RemoteServer> remote;
    std::unique_ptr<Vxi11Server> vxi11; // ends before the server whose lock it shares
    if (options.scpi) {
        const QHostAddress host(options.scpi->host);
        remoteMeter = std::make_unique<ControlRemoteMeter>(service.session()->control());
        remote = std::make_unique<RemoteServer>(remoteMeter.get());
        remote->setIdleLimit(options.scpiIdleSeconds * 1000);
        remote->setAllowList(options.scpiAllow);
        if (!remote->listen(host, quint16(options.scpi->port))) {
            qCritical().noquote() << QStringLiteral("cannot serve SCPI on %1: %2")
                                         .arg(options.scpi->text(), remote->errorString());
            return 1;
        }
        // The address logged carries the port the server reports, not the one in the options.
        const MetricsAddress served{options.scpi->host, remote->servingPort()};
        qInfo().noquote() << QStringLiteral("SCPI on %1").arg(served.text());
        if (!options.scpiAllow.isEmpty())
            qInfo().noquote() << QStringLiteral("remote clients only from %1")
                                     .arg(options.scpiAllow.entries().join(QStringLiteral(", ")));
        if (!host.isLoopback() && options.scpiAllow.isEmpty())
            qWarning().noquote() << QStringLiteral("remote control is served beyond loopback, on "
                                                   "%1: anyone who reaches it may drive the meter")
                                        .arg(served.text());
        // Reached only inside the SCPI branch, because this server works on the same adapter and
        // takes its lock from the SCPI server.
        if (options.vxi11) {
            vxi11 = std::make_unique<Vxi11Server>(remoteMeter.get(), remote->lock());
            vxi11->setAllowList(options.scpiAllow);
            if (!vxi11->listen(host)) {
                qCritical().noquote() << QStringLiteral("cannot serve VXI-11 on %1: %2")
                                             .arg(options.scpi->host, vxi11->errorString());
                return 1;
            }
            qInfo().noquote() << QStringLiteral("VXI-11 on port %1 (abort channel on %2)")
                                     .arg(vxi11->corePort())
                                     .arg(vxi11->abortPort());
        }
    }
    // On the lab's network: the identification and status pages beside the metrics, and the
    // servers reachable beyond loopback announced over mDNS.
    std::unique_ptr<ControlRemoteMeter> lanMeter;
    // The pages need an adapter even without remote control, so exactly one of the two exists from
    // here on.
    if (!remoteMeter)
        lanMeter = std::make_unique<ControlRemoteMeter>(service.session()->control());
    // Declared last and so destroyed first, while the adapter and servers it was given still
    // exist.
    LanSite lan(remoteMeter ? remoteMeter.get() : lanMeter.get());
    lan.setMetrics(service.metrics());
    if (remote)
        lan.setScpi(remote.get(), options.scpi->host);
    // Null when VXI-11 is not served.
    lan.setVxi11(vxi11.get());
    QObject::connect(service.session(), &MeterConnection::opened, &lan, &LanSite::refresh);
    const int code = app.exec();
    qInfo() << "omx731-logger stopped";
    return code;
}
