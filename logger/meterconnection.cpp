/*
 * Keeps the link to one instrument open: it tries the possible ports in turn, polls the one that
 * answers as asked, and after a failure or a loss waits and begins again. The state goes from
 * Opening to Polling or Waiting, and from Waiting back to Opening, until stop() sets Stopped.
 * Timers start each step and MeterControl's signals report how it ended. The slots for failures,
 * polls and losses first check the state, so a signal that arrives late changes nothing.
 */
#include "meterconnection.h"

#include "metermetrics.h"
#include "meterstate.h"
#include "seriallogic.h"

#include <QDebug>
#include <QTimer>

namespace {

const int baudRate = 115200;
// Shorter than the panel's 3 s and 5 s: the instrument answers a query within milliseconds,
// and a silent one is told sooner.
const int writeWaitMs = 500;
const int readWaitMs = 1200;

} // namespace

MeterConnection::MeterConnection(const Target &target, const PortCandidates &candidates,
                                 QObject *parent)
    : QObject(parent)
    , target(target)
    , candidates(candidates)
    , meter(new MeterControl(this))
    , stepTimer(new QTimer(this))
    , retryTimer(new QTimer(this))
    , lookTimer(new QTimer(this))
    , portWatch(target.device, candidates)
{
    meter->setTimeouts(writeWaitMs, readWaitMs);
    // The look timer is left repeating, since one wait can need several looks at the ports.
    for (QTimer *timer : {stepTimer, retryTimer})
        timer->setSingleShot(true);
    // A false result means that none of the remaining ports could be opened, so the try ends with
    // the reasons gathered from all of them.
    connect(stepTimer, &QTimer::timeout, this, [this] {
        if (state == State::Opening && !openNextCandidate())
            attemptFailed(rejected.join(QStringLiteral("; ")));
    });
    connect(retryTimer, &QTimer::timeout, this, &MeterConnection::beginAttempt);
    connect(lookTimer, &QTimer::timeout, this, &MeterConnection::lookForPorts);

    connect(meter, &MeterControl::opened, this, &MeterConnection::openedSlot);
    connect(meter, &MeterControl::openFailed, this, &MeterConnection::openFailedSlot);
    connect(meter, &MeterControl::polled, this, &MeterConnection::polledSlot);
    connect(meter, &MeterControl::lost, this, &MeterConnection::loseLink);
    connect(meter, &MeterControl::silent, this, [this] {
        loseLink(QStringLiteral("the instrument is silent: %1 GET? in a row without a reply")
                     .arg(InstrumentSession::silentPollLimit));
    });
    connect(&meter->session(), &InstrumentSession::readTimedOut, this,
            &MeterConnection::readTimedOut);
}

MeterConnection::~MeterConnection() = default;

void MeterConnection::setTimeouts(int writeTimeoutMs, int readTimeoutMs)
{
    meter->setTimeouts(writeTimeoutMs, readTimeoutMs);
}

void MeterConnection::start()
{
    beginAttempt();
}

void MeterConnection::stop()
{
    // Set before anything is closed, so that a failure or loss reported during the closing finds
    // Stopped and schedules no new try.
    state = State::Stopped;
    for (QTimer *timer : {stepTimer, retryTimer, lookTimer})
        timer->stop();
    meter->close();
    meter->link()->delayClose();
}

// Entered from start(), from the retry timer and early from a look that found a port. Both waiting
// timers are stopped, or the old retry would break into the try begun here.
void MeterConnection::beginAttempt()
{
    state = State::Opening;
    retryTimer->stop();
    lookTimer->stop();
    portWatch.remember();
    reachedInstrument = false;
    rejected.clear();
    candidate.clear();
    // A device is tried alone. A serial number can be on any port, so all candidates are asked.
    remainingCandidates = target.serial.isEmpty() ? QStringList{target.device} : candidates.list();
    if (remainingCandidates.isEmpty()) {
        attemptFailed(QStringLiteral("no serial port present"));
        return;
    }
    // In a turn of its own, so that a stop asked meanwhile comes first.
    stepTimer->start(0);
}

bool MeterConnection::openNextCandidate()
{
    // An empty result accepts the instrument, and without a serial number asked for any identity
    // is accepted. The identified flag tells a later silence of the right instrument from that of
    // a wrong port.
    const MeterControl::IdentityCheck serialCheck = [this](const QString &identity) {
        const QString serial = MeterMetrics::serialNumber(identity);
        if (!target.serial.isEmpty() && serial != target.serial)
            return QStringLiteral("serial %1").arg(serial);
        identified = true;
        return QString();
    };
    // A port that cannot be opened is passed over in the same turn. Once one opens, the loop ends
    // and the signals decide whether the remaining ports are needed.
    while (!remainingCandidates.isEmpty()) {
        const QString path = remainingCandidates.takeFirst();
        candidate = path;
        identified = false;
        if (meter->open(path, baudRate, serialCheck))
            return true;
        // openFailedSlot has noted why.
    }
    candidate.clear();
    return false;
}

void MeterConnection::openedSlot()
{
    state = State::Polling;
    openedPort = candidates.stableName(candidate);
    retryDelay.reset();
    // A slot connected to this signal may call stop(), so the state is checked again before
    // polling starts.
    emit opened(openedPort, meter->state().identity());
    // The first reading at once: a gap ends as soon as the instrument is back.
    if (state == State::Polling)
        meter->startPolling(0);
}

void MeterConnection::openFailedSlot(MeterControl::OpenEnd end, const QString &reason)
{
    if (state != State::Opening)
        return;
    // Two things are decided here: whether other ports are still worth trying, and whether the
    // next wait is the one for an instrument that was reached. A refusal does not count as
    // reached, because a different instrument answered.
    switch (end) {
    case MeterControl::OpenEnd::PortNotOpened:
        // Only noted: going through candidateFailed would start the step timer while the loop in
        // openNextCandidate is already moving on.
        rejected << (reason.isEmpty() ? QStringLiteral("Failed to open %1").arg(candidate)
                                      : reason);
        return; // openNextCandidate goes on with the next one
    case MeterControl::OpenEnd::Refused:
        candidateFailed(reason);
        return;
    case MeterControl::OpenEnd::LinkFailed:
        reachedInstrument = true;
        candidateFailed(reason);
        return;
    case MeterControl::OpenEnd::NoAnswer:
        reachedInstrument = true;
        // Another port may hold the instrument asked for; one that gave its identity is it. The
        // state's identity may still be an earlier candidate's.
        if (!identified)
            candidateFailed(reason);
        else
            attemptFailed(QStringLiteral("%1: %2").arg(candidate, reason));
        return;
    }
}

// The next port waits for a turn of its own, because this runs inside a signal of the control that
// would be asked to open again.
void MeterConnection::candidateFailed(const QString &reason)
{
    rejected << QStringLiteral("%1: %2").arg(candidate, reason);
    candidate.clear();
    if (remainingCandidates.isEmpty())
        attemptFailed(rejected.join(QStringLiteral("; ")));
    else
        stepTimer->start(0);
}

// The state and the timers are set before the signal goes out, so a slot that calls stop() cancels
// the retry too.
void MeterConnection::attemptFailed(const QString &reason)
{
    meter->close();
    meter->link()->delayClose();
    candidate.clear();
    state = State::Waiting;
    const int delay = reachedInstrument ? retryDelay.askAgain() : retryDelay.next();
    waitForRetry(delay);
    emit openFailed(reason, delay);
}

void MeterConnection::polledSlot(const LinkResult &)
{
    if (state != State::Polling)
        return;
    if (const std::optional<MeterReading> &taken = meter->state().reading())
        emit reading(taken->dBm, taken->display);
    else
        emit noReading();
}

void MeterConnection::readBackForRow(const std::function<void()> &then)
{
    // The row is built first and the control told afterwards, so the caller still sees what was
    // confirmed since the previous row.
    meter->readBackForRow(isPolling(), [this, then] {
        then();
        meter->rowTaken();
    });
}

// Serves both a reported loss and too many silent polls. Whichever comes first leaves Polling, so
// one open gives at most one lost signal.
void MeterConnection::loseLink(const QString &reason)
{
    if (state != State::Polling)
        return;
    meter->close();
    meter->link()->delayClose();
    state = State::Waiting;
    const int delay = retryDelay.askAgain();
    waitForRetry(delay);
    emit lost(reason, delay);
}

// Looks are worth starting only in a wait longer than the look interval: if that were 1000 ms, a
// wait of 5000 ms would get them and one of 1000 ms would not.
void MeterConnection::waitForRetry(int delayMs)
{
    retryTimer->start(delayMs);
    if (delayMs > retryDelay.look())
        lookTimer->start(retryDelay.look());
}

void MeterConnection::lookForPorts()
{
    if (state != State::Waiting) {
        lookTimer->stop();
        return;
    }
    // A newly appeared port cuts the wait short.
    if (portWatch.appeared())
        beginAttempt();
}
