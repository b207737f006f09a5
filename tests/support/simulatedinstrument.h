#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Test fixture around the omx731-sim program: starts it, learns the pseudo-terminal it serves,
// steers its faults through standard input and reads back every byte it received.
class SimulatedInstrument
{
public:
    SimulatedInstrument();
    ~SimulatedInstrument();
    SimulatedInstrument(const SimulatedInstrument &) = delete;
    SimulatedInstrument &operator=(const SimulatedInstrument &) = delete;

    // Starts the simulator and waits for the device path on its first output line.
    bool start(const QStringList &extraArguments = {});
    QString devicePath() const { return m_devicePath; }
    bool isRunning() const;

    // Sends one control instruction and waits until the simulator has acknowledged it.
    bool control(const QString &instruction);

    // Bytes received from the serial side since start or since the last clearReceived().
    QByteArray received() const;
    void clearReceived();
    // Runs the event loop until received() equals expected, or the time is up.
    bool waitForReceived(const QByteArray &expected, int timeoutMs = 3000) const;

    // Stops the simulator (vanish is the better way to play an unplug).
    void stop();

    static QString programPath();

private:
    // The next line of the simulator's standard output without its newline; null when none came
    // in time.
    QByteArray readLine();

    QProcess m_process;
    QTemporaryDir m_dir;
    QString m_recordPath;
    QString m_devicePath;
    qint64 m_receivedOffset = 0;
};
