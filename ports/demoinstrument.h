#pragma once

#include <QObject>
#include <QString>

class QProcess;

// Runs the simulated instrument program that lies beside the panel and learns the pseudo-terminal
// it serves. The panel then opens that device like any serial port; this class knows nothing of
// the link or the window.
class DemoInstrument : public QObject
{
    Q_OBJECT

public:
    explicit DemoInstrument(QObject *parent = nullptr);
    // Stops the program.
    ~DemoInstrument() override;

    // Default: the program OMX_SIM_PROGRAM_NAME in the application's directory.
    void setProgramPath(const QString &path);
    QString programPath() const;

    // Starts the program unless it runs and returns its device path; empty on failure, with
    // errorString() saying why. Blocks for at most a few seconds.
    QString start();
    // Ends the program: terminate, wait briefly, then kill.
    void stop();
    bool isRunning() const;

    // The translated reason of the last failed start().
    QString errorString() const;

private slots:
    // The program's later output is of no use here; reading it keeps the buffer from growing.
    void discardOutputSlot();

private:
    QString fail(const QString &reason);
    // A process object without anything of an earlier run.
    void renewProcess();

    QProcess *process = nullptr;
    QString m_programPath;
    QString m_devicePath;
    QString m_errorString;
};
