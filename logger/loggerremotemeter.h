#pragma once

#include "remotemeter.h"

#include <QList>
#include <QMetaObject>
#include <QQueue>

#include <functional>

class MeterSession;
class QTimer;
class SerialLogic;

// The logger's instrument for the remote server: what the session holds (the settings the
// instrument confirmed and its current reading), and the clients' operations carried out on
// the session's link between two polls, one at a time in the order they came. A setting ends
// the current reading (it was measured at the old setting); a reply lost in a setting's
// exchange leaves the settings unknown until the session has asked them again. A zero or
// calibration holds the poll until its result, at most procedureWaitMs.
class LoggerRemoteMeter : public RemoteMeter
{
    Q_OBJECT

public:
    static constexpr int procedureWaitMs = 30000;

    explicit LoggerRemoteMeter(MeterSession *session, QObject *parent = nullptr);
    ~LoggerRemoteMeter() override;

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

private:
    void enqueue(std::function<void()> operation);
    void scheduleQueue();
    void runQueue();
    void exchangeSetting(const std::function<void()> &exchange, const Done &done);
    void startProcedure(bool zeroing, const Done &done);
    void finishProcedure(const RemoteResult &result);
    void pollForWaiters();

    void goneSlot();
    void readingSlot();
    void noReadingSlot();

    MeterSession *session;
    SerialLogic *link;
    QQueue<std::function<void()>> queue;
    bool queueScheduled = false;
    bool procedureRunning = false;
    Done procedureDone;
    QList<QMetaObject::Connection> procedureConnections;
    QTimer *procedureTimer;
    QList<ReadingDone> readingWaiters;
    bool pollScheduled = false;
    bool outdating = false; // the noReading being emitted is this adapter's own
    bool pollTimedOut = false;
};
