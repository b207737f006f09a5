#pragma once

#include "instrumentfrequency.h"
#include "instrumentsession.h"
#include "linkresult.h"

#include <QElapsedTimer>
#include <QObject>
#include <QQueue>
#include <QVector>
#include <QString>

#include <functional>

class MeterState;
class QTimer;
class SerialLogic;

// The one thing that drives the instrument, for every face (the window, the logger, remote
// clients): it owns the link and the session over it, opens (the identity, then the five
// questions), polls ("GET?" 500 ms after a reply), tells a silent instrument, keeps the doubt
// a lost reply leaves and asks the settings again, reads back what a record row needs, runs
// zero and calibration with their waits, and runs what callers ask one at a time between
// polls, in the order asked. Nothing here waits on the port: every operation ends later, in one
// LinkResult given to its caller.
//
// What the instrument holds is the session's MeterState, the one account every face reads. A
// failure of the link (an unplug, a send that failed, a silent instrument) closes the port at
// once, so that open and closed are the same for every face at the same moment.
class MeterControl : public QObject
{
    Q_OBJECT

public:
    // How long a client's zero or calibration may wait for its result.
    static constexpr int procedureWaitMs = 30000;
    static constexpr int pollIntervalMs = InstrumentSession::pollIntervalMs;

    // Why an open did not get through.
    enum class OpenEnd {
        PortNotOpened, // the port did not open: reason is the link's report
        NoAnswer, // what is on the port did not answer a question as the power meter does
        Refused, // the identity check refused it: reason is the check's
        LinkFailed, // the port failed or could not be written meanwhile: the link's report
    };
    Q_ENUM(OpenEnd)

    explicit MeterControl(QObject *parent = nullptr);
    ~MeterControl() override;

    SerialLogic *link() const { return serialLink; }
    const InstrumentSession &session() const { return *core; }
    const MeterState &state() const;

    // The waits of one exchange; tests and the logger shorten them.
    void setTimeouts(int writeTimeoutMs, int readTimeoutMs);

    // What an open refuses beside a missing identity: the reason, or an empty text to go on.
    using IdentityCheck = std::function<QString(const QString &identity)>;
    // Opens the port and starts asking; false when the port did not open (openFailed told why).
    // opened() or openFailed() follows once the questions are through, unless the caller closes
    // meanwhile.
    bool open(const QString &port, int baudRate, const IdentityCheck &check = IdentityCheck());
    // Ends everything under way (Stopped) and lets go of the port.
    void close();
    // The instrument answered the opening questions and the port is open.
    bool isOpen() const { return phase == Phase::Open; }
    bool isOpening() const { return phase == Phase::Opening; }
    // An operation is under way or waits for its turn.
    bool isBusy() const { return busy || !waiting.isEmpty(); }
    QString portName() const;

    // Polls while open: the first "GET?" after firstDelayMs, the next one pollIntervalMs after
    // each reply (after whatever else was asked meanwhile).
    void startPolling(int firstDelayMs = pollIntervalMs);
    void stopPolling();
    bool isPolling() const { return polling; }
    // The next poll now, when nothing else is under way.
    void pollNow();

    // Settings: sent, confirmed and read back; done once the read-back is in. The reading held
    // ends when one starts (it was measured at the old setting).
    void setFrequency(const QString &value, const QString &unit, const LinkDone &done);
    void setOffset(double dB, const LinkDone &done);
    void setAverageCount(int count, const LinkDone &done);
    void setRelative(bool on, const LinkDone &done);
    void setPowerUnit(bool dBm, const LinkDone &done);

    // Before a record row: reads back the frequency and offset nothing confirmed since the
    // previous row (both when one of them changed unseen), never during a zero or calibration
    // and never while the settings are in doubt; then ends. mayAsk: whether the caller lets
    // anything be asked now. What is still not confirmed is unknown when then runs.
    void readBackForRow(bool mayAsk, const std::function<void()> &then);
    // The row is taken: from now on, what is confirmed is confirmed since it.
    void rowTaken();

    // Zero and calibration: done with the instrument's result (Refused with its answer when it
    // failed or answered otherwise). Nothing else is sent while the result is awaited. waitMs
    // bounds the wait; 0 leaves it to the caller (abandonProcedure). client names who asked,
    // empty for the operator.
    void zero(const QString &client, int waitMs, const LinkDone &done);
    void calibrate(const QString &client, int waitMs, const LinkDone &done);
    bool procedureRunning() const { return bool(procedureDone); }
    bool procedureIsZero() const { return procedureZeroing; }
    QString procedureClient() const { return procedureOwner; }
    // The wait ended without a result: the procedure ends Unanswered.
    void abandonProcedure();

signals:
    void opened();
    // An open that did not get through; reason in plain words for the log.
    void openFailed(MeterControl::OpenEnd end, const QString &reason);
    // An open link ended by itself: the port failed or could not be written.
    void lost(const QString &reason);
    // Two "GET?" in a row got no reply line: the link is closed.
    void silent();
    // The settings were asked again after a doubt.
    void settingsAskedAgain();
    // A "GET?" ended: Confirmed with a reading, Refused with a reply that holds none,
    // Unanswered without a reply line.
    void polled(const LinkResult &result);
    void procedureStarted(bool zeroing, const QString &client);
    void procedureEnded(bool zeroing, const LinkResult &result, const QString &client);
    // Nothing is under way or waiting.
    void idle();

private:
    enum class Phase { Closed, Opening, Open };
    using Step = std::function<void()>;
    // An operation waiting to run; done hears a session that ended before it did.
    struct Pending
    {
        Step start;
        LinkDone done;
    };

    // Queues an operation; step starts it and it ends in operationEnded().
    void enqueue(const Step &start, const LinkDone &done);
    void runNext();
    // The operation under way ended: the next one starts, then its caller hears result.
    void operationEnded(const LinkResult &result);
    void poll();
    void pollEnded(const LinkResult &result);

    // A callback of the link that counts only for the session that asked.
    LinkDone guarded(const LinkDone &then);
    void askIdentity();
    void identityAnswered(const LinkResult &result);
    void askOpeningQuestion(int index);
    // How long the next "GET?" waits for its reading.
    int readingWaitMs() const;
    void averagingChanged(const std::optional<int> &count);
    void failOpen(OpenEnd end, const QString &reason);
    void askSettingsAgain(int index);
    // A link failure: the port closes at once and every operation ends.
    void loseLink(const QString &reason);
    // Ends the session: everything under way and waiting ends in result.
    void shutDown(const LinkResult &result);
    void closePortNow();
    void linkErrorSlot(const QString &error);

    using Setting = std::function<void(const LinkDone &)>;
    void runSetting(const Setting &setting, const LinkDone &done);
    // One step of the row's read-back: stages 0 and 1 ask what nothing confirmed, 2 decides
    // whether the rest is read back too, 3 and 4 ask it.
    void readBackStep(const InstrumentSession::RowReadBack &asked, int stage);
    void startProcedure(bool zeroing, const QString &client, int waitMs, const LinkDone &done);
    void finishProcedure(const LinkResult &result);
    void procedureAnswerSlot(const QString &answer);

    SerialLogic *serialLink;
    InstrumentSession *core;
    QTimer *pollTimer;
    QTimer *procedureTimer;

    Phase phase = Phase::Closed;
    IdentityCheck identityCheck;
    bool polling = false;
    bool pollQueued = false;
    bool pollRunning = false;
    bool busy = false;
    QQueue<Pending> waiting;
    LinkDone currentDone; // the caller of the operation under way
    bool openingPort = false;
    QString openError;
    // Each link operation started here carries the session it belongs to: an answer that comes
    // after a close or a new open is no answer to anything asked now.
    quint64 generation = 0;

    // Zeros and calibrations queued, not yet started: a row's read-back would wait behind them.
    int proceduresWaiting = 0;
    // Settings queued, not yet started.
    int settingsWaiting = 0;
    // A change was asked: what is measured until it has gone out was measured before it.
    void changeQueued();
    void changeStarted();
    // An instrument that restarts when its port opens boots within about two seconds.
    static constexpr int bootWindowMs = 3000;
    static constexpr int bootAskMs = 1000;
    static constexpr int readingMarginMs = 1000;
    static constexpr int firstReadingWaitMs = 5000;
    static constexpr int readingTimesKept = 4;
    static constexpr qint64 longestReadingWaitMs = 120000;
    QElapsedTimer openClock;
    QElapsedTimer readingClock;
    QVector<qint64> readingTimes; // how long the latest readings took, ms
    int missedReadings = 0; // readings in a row that did not come in time
    int lateReadingWaitMs = 0; // the next poll waits this long for a late reply to go by
    std::optional<int> heldAveraging;

    LinkDone procedureDone;
    bool procedureZeroing = false;
    QString procedureOwner;
};
