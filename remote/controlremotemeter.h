#pragma once

#include "remotemeter.h"

#include <QList>

class MeterControl;
class QTimer;
struct LinkResult;

// The instrument for the remote server, in both programs: what the meter control holds, and a
// client's operations carried out by it, queued behind whatever is under way like the
// operator's own. A setting is done once its read-back is in; READ? takes the next poll,
// brought forward when nothing else is under way; a zero or calibration waits for its result
// at most MeterControl::procedureWaitMs.
class ControlRemoteMeter : public RemoteMeter
{
    Q_OBJECT

public:
    // How long READ? waits for a poll (slow averaging, a procedure under way).
    static constexpr int readingWaitMs = 10000;

    explicit ControlRemoteMeter(MeterControl *control, QObject *parent = nullptr);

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

    // A result in the server's terms.
    static RemoteResult remoteResult(const LinkResult &result);

private:
    // done, or NoInstrument at once while no instrument is open.
    bool refuseWithoutInstrument(const Done &done) const;
    void polledSlot(const LinkResult &result);
    void answerWaiters(const RemoteResult &result, const RemoteReading &reading);

    MeterControl *control;
    QList<ReadingDone> waiters;
    QTimer *readingTimer;
};
