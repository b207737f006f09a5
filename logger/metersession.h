#pragma once

#include "portcandidates.h"
#include "retrydelay.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;
class SerialLogic;

// One instrument, kept open for as long as the logger runs. It opens the port named, or finds
// the one whose instrument has the serial number asked for, asks the opening questions
// ("*IDN?", "FREQ?", "AVER:COUN?", "REL?", "OFFS?", "UNIT:POW?"), then polls with "GET?" 500 ms
// after each reply. An open whose first unanswered question ends it, an unplug, a failed send
// and two "GET?" in a row without a reply line (a silent instrument) all end in the same way:
// the port closes and the same instrument is opened again after a wait that starts at 1 s and
// doubles up to 30 s.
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

    static constexpr int pollDelayMs = 500;
    static constexpr int silentPollLimit = 2;

signals:
    // The instrument answered every opening question; port is the stable name.
    void opened(const QString &port, const QString &identity);
    // A try to open found no usable instrument; the next one follows in retryMs.
    void openFailed(const QString &reason, int retryMs);
    // An open link ended; the next try to open follows in retryMs.
    void lost(const QString &reason, int retryMs);
    void reading(double dBm, const QString &text);
    void noReading();
    void frequencyReported(double value, const QString &unit);
    void offsetReported(double dB);
    // What the instrument holds is no longer known: a command went unanswered (it may have
    // restarted to its defaults), or nothing confirmed the value since the last record row and
    // it could not be read back.
    void frequencyUnknown();
    void offsetUnknown();
    void readTimedOut(const QString &command);

private slots:
    void step();
    void poll();
    void identitySlot(const QString &identity);
    void frequencySlot(const double &value, const QString &unit);
    void offsetSlot(const double &dB);
    void answerSlot();
    void powerSlot(const double &dialValue, const QString &text);
    void errorSlot(const QString &error);
    void readTimedOutSlot(const QString &command);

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
    void closePortNow();
    void scheduleStep();
    // Asks the opening questions after the identity again; false when the link was lost.
    bool askSettingsAgain();

    Target target;
    PortCandidates candidates;
    RetryDelay retryDelay;
    SerialLogic *serialLink = nullptr;
    QTimer *stepTimer = nullptr;
    QTimer *pollTimer = nullptr;
    QTimer *retryTimer = nullptr;

    State state = State::Stopped;
    QStringList remainingCandidates;
    QString candidate; // the port being opened
    QString openedPort; // its stable name once open
    QStringList rejected; // what the candidates of this try said, for the log
    int settingIndex = -1; // -1: the identity is asked next
    bool answered = false;
    QString identity;
    QString linkError;
    bool inExchange = false; // a poll's exchange is under way
    bool pollTimedOut = false;
    bool powerAnswered = false;
    double powerValue = 0.0;
    QString powerText;
    int silentPolls = 0;
    // A command went unanswered since the settings were last asked.
    bool settingsInDoubt = false;
    bool frequencySinceRow = false;
    bool offsetSinceRow = false;
};
