/*
 * Runs the simulator as a child process and talks to it over two channels: instructions and their
 * acks go through its standard input and output, while the bytes it receives are read from a
 * record file in a temporary directory. start() must succeed first, as it sets the record path and
 * reads the device path, which is the first output line. After that, control() matches output
 * lines to instructions through readLine(), so nothing else may consume that output.
 * clearReceived() only moves an offset that received() applies on its next read.
 */
#include "simulatedinstrument.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

namespace {

// Long enough for a loaded machine running the sanitizer build; an ack normally takes microseconds.
constexpr int answerTimeoutMs = 5000;

} // namespace

SimulatedInstrument::SimulatedInstrument()
{
    // The simulator's complaints belong in the test log.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

SimulatedInstrument::~SimulatedInstrument()
{
    // Members are destroyed in reverse order, so m_dir goes before m_process; stopping here ends
    // the simulator before its record directory is removed.
    stop();
}

QString SimulatedInstrument::programPath()
{
    return QStringLiteral(OMX_SIM_PATH);
}

bool SimulatedInstrument::start(const QStringList &extraArguments)
{
    if (isRunning() || !m_dir.isValid())
        return false;
    m_recordPath = m_dir.filePath(QStringLiteral("received.bin"));
    QFile::remove(m_recordPath);
    // The record starts afresh, so an offset of 40 kept from an earlier run would hide the first
    // 40 bytes of this one.
    m_receivedOffset = 0;
    m_devicePath.clear();

    m_process.start(programPath(),
                    QStringList{QStringLiteral("--record"), m_recordPath} + extraArguments);
    if (!m_process.waitForStarted(answerTimeoutMs)) {
        qWarning("SimulatedInstrument: %s does not start: %s", qPrintable(programPath()),
                 qPrintable(m_process.errorString()));
        return false;
    }
    const QByteArray line = readLine();
    if (!line.startsWith("/dev/")) {
        qWarning("SimulatedInstrument: no device path, first line was \"%s\"", line.constData());
        stop();
        return false;
    }
    m_devicePath = QString::fromLocal8Bit(line);
    return true;
}

bool SimulatedInstrument::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

bool SimulatedInstrument::control(const QString &instruction)
{
    if (!isRunning())
        return false;
    m_process.write(instruction.toUtf8() + '\n');
    const QByteArray ack = "ack " + instruction.toUtf8();
    for (;;) {
        // Each call gets a fresh 5 s, so stale lines can stretch the whole wait beyond that.
        const QByteArray line = readLine();
        if (line == ack)
            return true;
        if (line.isNull()) {
            qWarning("SimulatedInstrument: no ack for \"%s\"", qPrintable(instruction));
            return false;
        }
        if (line == "error " + instruction.toUtf8()) {
            qWarning("SimulatedInstrument: instruction refused: \"%s\"", qPrintable(instruction));
            return false;
        }
        // Any other line answers an earlier instruction whose wait was given up.
    }
}

QByteArray SimulatedInstrument::readLine()
{
    const QDeadlineTimer deadline(answerTimeoutMs);
    while (!m_process.canReadLine()) {
        // The program may have written its last line and ended (vanish): read what it left.
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            if (m_process.canReadLine())
                break;
            // Unfinished text without a newline also ends up here as null.
            return QByteArray();
        }
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    QByteArray line = m_process.readLine();
    line.chop(1);
    return line;
}

QByteArray SimulatedInstrument::received() const
{
    QFile record(m_recordPath);
    if (!record.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray all = record.readAll();
    // With 12 bytes recorded at clearReceived() and 5 more since, this returns the last 5.
    return all.mid(int(m_receivedOffset));
}

void SimulatedInstrument::clearReceived()
{
    QFile record(m_recordPath);
    m_receivedOffset = record.exists() ? record.size() : 0;
}

bool SimulatedInstrument::waitForReceived(const QByteArray &expected, int timeoutMs) const
{
    // The match is exact: one byte too many keeps it false until the timeout.
    return QTest::qWaitFor([&] { return received() == expected; }, timeoutMs);
}

void SimulatedInstrument::stop()
{
    if (!isRunning())
        return;
    // End of standard input is the polite way to end it; signals only if it does not listen.
    m_process.closeWriteChannel();
    if (m_process.waitForFinished(answerTimeoutMs))
        return;
    // Each stage waits up to 5 s, so a stubborn process can hold the caller for about 15 s.
    m_process.terminate();
    if (m_process.waitForFinished(answerTimeoutMs))
        return;
    m_process.kill();
    m_process.waitForFinished(answerTimeoutMs);
}
