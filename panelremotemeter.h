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
// forward when the link is idle, and the state is what the window confirmed. Zero and
// calibration stay the operator's: the window's procedure waits in its modal dialog and reports
// in a box, which a remote client cannot answer, so they are refused.
class PanelRemoteMeter : public RemoteMeter
{
    Q_OBJECT

public:
    explicit PanelRemoteMeter(MainWindow *window);

    RemoteMeterState state() const override;

    void setFrequency(double hertz, Done done) override;
    void setOffset(double dB, Done done) override;
    void setAveraging(int count, Done done) override;
    void setRelative(bool on, Done done) override;
    void setPowerUnit(RemotePowerUnit unit, Done done) override;
    void zero(Done done) override;
    void calibrate(Done done) override;
    void takeReading(ReadingDone done) override;

    static constexpr int readingWaitMs = 10000;

private:
    void enqueue(std::function<void()> operation);
    // Runs one of the window's Set actions and tells how it ended.
    void runSetting(const std::function<void()> &action, const Done &done);
    void readingSlot(double dialValue, const QString &text);
    void answerWaiters(const RemoteResult &result);

    MainWindow *window;
    QQueue<std::function<void()>> queue;
    bool queueScheduled = false;
    QString identity;
    std::optional<int> averaging;
    std::optional<bool> relative;
    RemotePowerUnit unit = RemotePowerUnit::Unknown;
    RemoteReading reading;
    quint64 readings = 0;
    QList<ReadingDone> waiters;
    QTimer *readingTimer;
};
