/*
 * Runs the simulator as a child process and talks to it in lines: standard output carries the
 * start-up values and the acknowledgements, standard input the instructions. start() must come
 * first, since control() reads on from where it left the output. The generator's traffic comes
 * back through a log file in the bench's temporary directory.
 */
#include "simbench.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTextStream>

SimBench::~SimBench()
{
    // The process must end here, because the member dir, which holds its log, is destroyed before
    // process is.
    if (process.state() != QProcess::NotRunning) {
        process.closeWriteChannel();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
}

bool SimBench::start(const QStringList &extraArguments, bool withGenerator)
{
    QStringList arguments = extraArguments;
    if (withGenerator)
        arguments << QStringLiteral("--generator") << QStringLiteral("0")
                  << QStringLiteral("--generator-log") << generatorLogPath();
    process.setProgram(QStringLiteral(OMX_SIM_PATH));
    process.setArguments(arguments);
    // Standard error is kept out of the lines readLine() parses.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForStarted(5000))
        return false;
    devicePath = QString::fromUtf8(readLine(5000));
    // A timeout or a line that is no number gives 0, which fails the start.
    if (withGenerator)
        port = quint16(readLine(5000).toUInt());
    return !devicePath.isEmpty() && (!withGenerator || port != 0);
}

QByteArray SimBench::readLine(int ms)
{
    // One deadline spans all the waits, so output arriving in pieces doesn't extend it.
    const QDeadlineTimer deadline(ms);
    while (!process.canReadLine()) {
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime())))
            return {};
    }
    return process.readLine().trimmed();
}

bool SimBench::control(const QString &instruction)
{
    process.write(instruction.toUtf8() + '\n');
    for (;;) {
        // Other lines are skipped, and each one read starts a new 5 s limit.
        const QByteArray line = readLine(5000);
        if (line.isNull())
            return false;
        if (line == "ack " + instruction.toUtf8())
            return true;
        if (line.startsWith("error "))
            return false;
    }
}

QStringList SimBench::generatorLog() const
{
    QFile file(generatorLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString SimBench::lastGeneratorSetting() const
{
    const QStringList lines = generatorLog();
    // Queries are passed over: "OUTP OFF" followed by "*OPC?" gives "OUTP OFF".
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->trimmed().endsWith(QLatin1Char('?')))
            return line->trimmed();
    }
    return {};
}

double SimBench::cableLossDb(double hz)
{
    // At 9.5 GHz this is 1 + 5 * 8.5 / 17 = 3.5 dB, matching writeCable()'s middle row.
    return 1.0 + 5.0 * (hz - 1e9) / 17e9;
}

QString SimBench::writeCable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QTextStream out(&file);
    // Three points on a straight line: the loss between them is the line's too.
    out << "! a test cable: 1 dB at 1 GHz rising to 6 dB at 18 GHz\n"
        << "# GHz S DB R 50\n"
        << "1 -30 0 -1 0 -1 0 -30 0\n"
        << "9.5 -30 0 -3.5 0 -3.5 0 -30 0\n"
        << "18 -30 0 -6 0 -6 0 -30 0\n";
    return path;
}
