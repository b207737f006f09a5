#pragma once

#include "metercontrol.h"
#include "portcandidates.h"
#include "portwatch.h"
#include "retrydelay.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class MeterState;
class QTimer;

// What is the logger's own in keeping one instrument open for as long as it runs: which port to
// open (the one named, or the one whose instrument has the serial number asked for), and when to
// try again. Everything said to the instrument is the MeterControl's, the panel's too: the
// opening questions, the poll ("GET?" at once and then 500 ms after each reply), the doubt and
// the read-back. An open whose question goes unanswered, an unplug, a failed send and a silent
// instrument all end alike: the port is closed and the same instrument is opened again, soon
// while its port is there and the instrument may answer again at any moment, at once when its
// port appears (RetryDelay).
class MeterConnection : public QObject
{
    Q_OBJECT

public:
    // Exactly one of device and serial is set.
    struct Target
    {
        QString device;
        QString serial;
    };

    MeterConnection(const Target &target, const PortCandidates &candidates,
                    QObject *parent = nullptr);
    ~MeterConnection() override;

    // The waits of one exchange and between tries; tests shorten them.
    void setTimeouts(int writeTimeoutMs, int readTimeoutMs);
    void setRetryDelay(const RetryDelay &delay) { retryDelay = delay; }

    void start();
    void stop();
    // Before a record row: reads back the frequency and offset nothing confirmed since the last
    // row, then runs then; what could not be read back is unknown by then.
    void readBackForRow(const std::function<void()> &then);
    bool isPolling() const { return state == State::Polling && meter->isOpen(); }
    QString port() const { return openedPort; }
    // The one control of the instrument, which remote clients share.
    MeterControl *control() const { return meter; }
    // What the instrument holds and its reading, read by the record, the metrics and remote
    // clients.
    const MeterState &instrument() const { return meter->state(); }

    static constexpr int pollDelayMs = InstrumentSession::pollIntervalMs;
    static constexpr int silentPollLimit = InstrumentSession::silentPollLimit;

signals:
    // The instrument answered every opening question; port is the stable name.
    void opened(const QString &port, const QString &identity);
    // A try to open found no usable instrument; the next one follows in retryMs.
    void openFailed(const QString &reason, int retryMs);
    // An open link ended; the next try to open follows in retryMs.
    void lost(const QString &reason, int retryMs);
    void reading(double dBm, const QString &text);
    void noReading();
    void readTimedOut(const QString &command);

private:
    enum class State { Stopped, Opening, Polling, Waiting };

    void beginAttempt();
    // Opens the next candidate; false when none is left.
    bool openNextCandidate();
    void openedSlot();
    void openFailedSlot(MeterControl::OpenEnd end, const QString &reason);
    void polledSlot(const LinkResult &result);
    void candidateFailed(const QString &reason);
    void attemptFailed(const QString &reason);
    void loseLink(const QString &reason);
    // Starts the wait before the next try, looking for new ports meanwhile when it is long.
    void waitForRetry(int delayMs);
    void lookForPorts();

    Target target;
    PortCandidates candidates;
    RetryDelay retryDelay;
    MeterControl *meter = nullptr;
    QTimer *stepTimer = nullptr;
    QTimer *retryTimer = nullptr;
    QTimer *lookTimer = nullptr;
    PortWatch portWatch;

    State state = State::Stopped;
    QStringList remainingCandidates;
    QString candidate; // the port being opened
    QString openedPort; // its stable name once open
    QStringList rejected; // what the candidates of this try said, for the log
    bool reachedInstrument = false; // a port of this try opened and gave no usable answer
    bool identified = false; // the candidate gave the identity asked for
};
