#pragma once

#include "remotemeter.h"

#include <QList>
#include <QQueue>

#include <functional>

class MainWindow;
class QTimer;

// The window's instrument for the remote server: a client's setting goes through the window's
// own field and Set action (sent, confirmed, read back, the reading shown ended, the field
// then showing what the instrument holds), READ? takes the next poll of the window, brought
// forward when the link is idle, and the state is what the window's instrument session holds. A
// client's zero or calibration runs the window's own procedure with its countdown shown, but
// without a loop of its own and without a box at the end: the outcome goes to the client and into
// the status bar, naming the client, so the event loop (and every other client) goes on meanwhile.
class PanelRemoteMeter : public RemoteMeter
{
    Q_OBJECT

public:
    explicit PanelRemoteMeter(MainWindow *window);

    RemoteMeterState state() const override;
    bool isOpen() const override;
    QString identity() const override;

    void setFrequency(double hertz, Done done) override;
    void setOffset(double dB, Done done) override;
    void setAveraging(int count, Done done) override;
    void setRelative(bool on, Done done) override;
    void setPowerUnit(RemotePowerUnit unit, Done done) override;
    void zero(const QString &client, Done done) override;
    void calibrate(const QString &client, Done done) override;
    void takeReading(ReadingDone done) override;

    static constexpr int readingWaitMs = 10000;
    // A setting or procedure asked while a procedure runs waits this long between looks.
    static constexpr int procedureRetryMs = 50;

    // The window's procedure hooks (mainwindow_sensor.cpp). True while the procedure under way
    // is a client's; the others answer it and return true when it was (the window then shows
    // no box).
    bool procedureIsRemote() const { return bool(procedureDone); }
    bool finishProcedure(bool success, const QString &windowText, const QString &answer);
    bool procedureTimedOut(const QString &windowText);
    void procedureLost();

private:
    void enqueue(std::function<void()> operation);
    // Runs one of the window's Set actions and tells how it ended.
    void runSetting(const std::function<void()> &action, const Done &done);
    void readingSlot();
    void answerWaiters(const RemoteResult &result, const RemoteReading &reading);
    void runProcedure(bool zeroing, const QString &client, const Done &done);
    Done takeProcedure();

    MainWindow *window;
    QQueue<std::function<void()>> queue;
    bool queueScheduled = false;
    QList<ReadingDone> waiters;
    QTimer *readingTimer;
    Done procedureDone; // set while a client's procedure is under way
    QString procedureClient;
    bool procedureZeroing = false;
};
