#pragma once

#include "instrumentsession.h"
#include "portcandidates.h"
#include "portwatch.h"
#include "retrydelay.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;
class SerialLogic;

// One instrument, kept open for as long as the logger runs: the logger's way of opening and
// keeping the instrument session (InstrumentSession, the panel's too). It opens the port named,
// or finds the one whose instrument has the serial number asked for, asks the opening questions
// ("*IDN?", "FREQ?", "AVER:COUN?", "REL?", "OFFS?", "UNIT:POW?"), then polls with "GET?", at
// once and then 500 ms after each reply. An open whose first unanswered question ends it, an
// unplug, a failed send and two "GET?" in a row without a reply line (a silent instrument) all end
// in the same way: the port closes and the same instrument is opened again: soon while its port is
// there and the instrument may answer again at any moment, at once when its port appears
// (RetryDelay).
//
// Every exchange blocks for at most one write wait and one read wait; between exchanges the
// event loop runs, so a stop request is never held up for longer than that.
class MeterSession : public QObject
{
    Q_OBJECT

public:
    // Exactly one of device and serial is set.
    struct Target
    {
        QString device;
        QString serial;
    };

    MeterSession(const Target &target, const PortCandidates &candidates, QObject *parent = nullptr);
    ~MeterSession() override;

    // The waits of one exchange and between tries; tests shorten them.
    void setTimeouts(int writeTimeoutMs, int readTimeoutMs);
    void setRetryDelay(const RetryDelay &delay) { retryDelay = delay; }

    void start();
    void stop();
    // Before a record row: reads back the frequency and offset nothing confirmed since the last
    // call; what cannot be read back is reported unknown.
    void readBackForRow();
    bool isPolling() const { return state == State::Polling; }
    QString port() const { return openedPort; }
    SerialLogic *link() const { return serialLink; }
    // What the instrument holds and its reading, read by the record, the metrics and remote
    // clients.
    const InstrumentSession *instrument() const { return core; }

    // For remote control (logger/loggerremotemeter): one poll at once, between two exchanges;
    // the poll held while a zero or calibration waits for its result; and the reading taken
    // before a setting told as no longer current.
    void pollNow();
    void holdPolling(bool hold);
    void readingOutdated();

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

private slots:
    void step();
    void poll();
    void lookForPorts();
    void errorSlot(const QString &error);

private:
    enum class State { Stopped, Opening, Polling, Waiting };

    void beginAttempt();
    // Opens the next candidate; false when none is left.
    bool openNextCandidate();
    void askIdentity();
    void askSetting();
    void candidateFailed(const QString &reason);
    void attemptFailed(const QString &reason);
    void loseLink(const QString &reason);
    // Why an exchange that failed did: the link's error, or the port it found closed.
    QString exchangeFailure() const;
    void closePortNow();
    void scheduleStep();
    // Starts the wait before the next try, looking for new ports meanwhile when it is long.
    void waitForRetry(int delayMs);
    // Asks the opening questions after the identity again; false when the link was lost.
    bool askSettingsAgain();

    Target target;
    PortCandidates candidates;
    RetryDelay retryDelay;
    SerialLogic *serialLink = nullptr;
    InstrumentSession *core = nullptr;
    QTimer *stepTimer = nullptr;
    QTimer *pollTimer = nullptr;
    QTimer *retryTimer = nullptr;
    QTimer *lookTimer = nullptr;
    PortWatch portWatch;

    State state = State::Stopped;
    QStringList remainingCandidates;
    QString candidate; // the port being opened
    QString openedPort; // its stable name once open
    QStringList rejected; // what the candidates of this try said, for the log
    bool reachedInstrument = false; // a port of this try opened and gave no usable answer
    int settingIndex = -1; // -1: the identity is asked next
    QString linkError;
    bool inExchange = false; // a poll's exchange is under way
    bool powerAnswered = false;
    bool pollingHeld = false;
};
