#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The simulated bench for the sweep's tests: omx731-sim with its generator on a free port, the
// lines the generator received in a log, steered through the control language.
class SimBench
{
public:
    SimBench() = default;
    ~SimBench();
    SimBench(const SimBench &) = delete;
    SimBench &operator=(const SimBench &) = delete;

    // Starts the simulator (with a generator unless withGenerator is false) and waits for the
    // device path and the generator's port.
    bool start(const QStringList &extraArguments = {}, bool withGenerator = true);
    QString device() const { return devicePath; }
    quint16 generatorPort() const { return port; }
    QString generatorLogPath() const { return dir.filePath(QStringLiteral("generator.log")); }
    // The lines the generator received, in order.
    QStringList generatorLog() const;
    // The last line of the log that sets something (no query): the generator's last command.
    QString lastGeneratorSetting() const;
    // Sends a control instruction and waits for its acknowledgement.
    bool control(const QString &instruction);
    bool isRunning() const { return process.state() != QProcess::NotRunning; }
    bool waitForExit(int ms)
    {
        return process.state() == QProcess::NotRunning || process.waitForFinished(ms);
    }

    // A cable whose loss rises 1 to 6 dB from 1 to 18 GHz, as S21 in dB, written to a file.
    static QString writeCable(const QString &path);
    static double cableLossDb(double hz);

private:
    QByteArray readLine(int ms);

    QProcess process;
    QTemporaryDir dir;
    QString devicePath;
    quint16 port = 0;
};
