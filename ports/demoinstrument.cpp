#include "demoinstrument.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {
// The program prints its device path as soon as the pseudo-terminal is set up.
constexpr int startTimeoutMs = 3000;
constexpr int stopTimeoutMs = 1000;
} // namespace

DemoInstrument::DemoInstrument(QObject *parent)
    : QObject(parent)
    , m_programPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                    + QLatin1String(OMX_SIM_PROGRAM_NAME))
{
    renewProcess();
}

DemoInstrument::~DemoInstrument()
{
    stop();
}

void DemoInstrument::setProgramPath(const QString &path)
{
    m_programPath = path;
}

QString DemoInstrument::programPath() const
{
    return m_programPath;
}

QString DemoInstrument::start()
{
    if (isRunning())
        return m_devicePath;
    // A run that ended on its own (an unplug, a crash) left its output and connections behind;
    // they must not meet the new run's first line.
    stop();
    renewProcess();
    m_errorString.clear();

    // A file that cannot be run is left to QProcess, whose error names the cause.
    if (!QFileInfo(m_programPath).isFile())
        return fail(tr("The simulated instrument program %1 is missing.")
                        .arg(QDir::toNativeSeparators(m_programPath)));

    // The program ends when its standard input closes, so the write channel stays open for the
    // whole run: should the panel die, the instrument goes with it.
    process->start(m_programPath, QStringList());
    if (!process->waitForStarted(startTimeoutMs))
        return fail(
            tr("The simulated instrument could not be started: %1").arg(process->errorString()));

    const QDeadlineTimer deadline(startTimeoutMs);
    while (!process->canReadLine() && process->state() == QProcess::Running
           && !deadline.hasExpired())
        process->waitForReadyRead(int(deadline.remainingTime()));

    const QString path = process->canReadLine()
        ? QString::fromLocal8Bit(process->readLine()).trimmed()
        : QString();
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return fail(tr("The simulated instrument reported no device path."));

    m_devicePath = path;
    connect(process, SIGNAL(readyReadStandardOutput()), this, SLOT(discardOutputSlot()),
            Qt::UniqueConnection);
    discardOutputSlot();
    return m_devicePath;
}

void DemoInstrument::stop()
{
    disconnect(process, SIGNAL(readyReadStandardOutput()), this, SLOT(discardOutputSlot()));
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(stopTimeoutMs)) {
            process->kill();
            process->waitForFinished(stopTimeoutMs);
        }
    }
    m_devicePath.clear();
}

bool DemoInstrument::isRunning() const
{
    return process->state() == QProcess::Running;
}

QString DemoInstrument::errorString() const
{
    return m_errorString;
}

void DemoInstrument::discardOutputSlot()
{
    process->readAllStandardOutput();
}

void DemoInstrument::renewProcess()
{
    delete process;
    process = new QProcess(this);
    // Diagnostics of the program belong on the panel's own standard error.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

QString DemoInstrument::fail(const QString &reason)
{
    stop();
    m_errorString = reason;
    qWarning() << "demo instrument:" << reason;
    return QString();
}
