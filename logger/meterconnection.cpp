#include "metersession.h"

#include "instrumentsession.h"
#include "metermetrics.h"
#include "seriallogic.h"

#include <QDebug>
#include <QTimer>

namespace {

const int baudRate = 115200;
// Shorter than the panel's 3 s and 5 s: a stop request waits for the exchange in progress and
// must be done within 2 s. The instrument answers a query within milliseconds.
const int writeWaitMs = 500;
const int readWaitMs = 1200;

} // namespace

MeterSession::MeterSession(const Target &target, const PortCandidates &candidates, QObject *parent)
    : QObject(parent)
    , target(target)
    , candidates(candidates)
    , serialLink(new SerialLogic(this))
    , core(new InstrumentSession(serialLink, this))
    , stepTimer(new QTimer(this))
    , pollTimer(new QTimer(this))
    , retryTimer(new QTimer(this))
    , lookTimer(new QTimer(this))
    , portWatch(target.device, candidates)
{
    serialLink->setTimeouts(writeWaitMs, readWaitMs);
    for (QTimer *timer : {stepTimer, pollTimer, retryTimer})
        timer->setSingleShot(true);
    connect(stepTimer, SIGNAL(timeout()), this, SLOT(step()));
    connect(pollTimer, SIGNAL(timeout()), this, SLOT(poll()));
    connect(retryTimer, &QTimer::timeout, this, &MeterSession::beginAttempt);
    connect(lookTimer, &QTimer::timeout, this, &MeterSession::lookForPorts);

    connect(serialLink, &SerialLogic::errors, this, &MeterSession::errorSlot);
    connect(serialLink, &SerialLogic::updatePower, this, [this] { powerAnswered = true; });
    connect(core, &InstrumentSession::readTimedOut, this, &MeterSession::readTimedOut);
}

MeterSession::~MeterSession() = default;

void MeterSession::setTimeouts(int writeTimeoutMs, int readTimeoutMs)
{
    serialLink->setTimeouts(writeTimeoutMs, readTimeoutMs);
}

void MeterSession::start()
{
    beginAttempt();
}

void MeterSession::stop()
{
    state = State::Stopped;
    for (QTimer *timer : {stepTimer, pollTimer, retryTimer, lookTimer})
        timer->stop();
    closePortNow();
}

void MeterSession::beginAttempt()
{
    state = State::Opening;
    retryTimer->stop();
    lookTimer->stop();
    portWatch.remember();
    reachedInstrument = false;
    pollingHeld = false;
    rejected.clear();
    candidate.clear();
    remainingCandidates = target.serial.isEmpty() ? QStringList{target.device} : candidates.list();
    if (remainingCandidates.isEmpty()) {
        attemptFailed(QStringLiteral("no serial port present"));
        return;
    }
    scheduleStep();
}

void MeterSession::scheduleStep()
{
    // Each exchange in a turn of its own, so that the event loop runs between them.
    stepTimer->start(0);
}

void MeterSession::step()
{
    if (state != State::Opening)
        return;
    if (candidate.isEmpty()) {
        if (!openNextCandidate())
            attemptFailed(rejected.join(QStringLiteral("; ")));
        return;
    }
    if (settingIndex < 0)
        askIdentity();
    else
        askSetting();
}

bool MeterSession::openNextCandidate()
{
    while (!remainingCandidates.isEmpty()) {
        const QString path = remainingCandidates.takeFirst();
        linkError.clear();
        if (serialLink->openPort(path, baudRate)) {
            candidate = path;
            settingIndex = -1;
            scheduleStep();
            return true;
        }
        rejected << (linkError.isEmpty() ? QStringLiteral("Failed to open %1").arg(path)
                                         : linkError);
    }
    return false;
}

void MeterSession::askIdentity()
{
    core->begin();
    linkError.clear();
    const bool answered = core->askIdentity();
    if (!linkError.isEmpty() || !serialLink->isOpen()) {
        reachedInstrument = true;
        candidateFailed(linkError.isEmpty() ? QStringLiteral("closed") : linkError);
        return;
    }
    if (!answered) {
        reachedInstrument = true;
        candidateFailed(QStringLiteral("no identity"));
        return;
    }
    const QString serial = MeterMetrics::serialNumber(core->state().identity());
    if (!target.serial.isEmpty() && serial != target.serial) {
        candidateFailed(QStringLiteral("serial %1").arg(serial));
        return;
    }
    settingIndex = 0;
    scheduleStep();
}

void MeterSession::candidateFailed(const QString &reason)
{
    rejected << QStringLiteral("%1: %2").arg(candidate, reason);
    closePortNow();
    candidate.clear();
    if (remainingCandidates.isEmpty())
        attemptFailed(rejected.join(QStringLiteral("; ")));
    else
        scheduleStep();
}

void MeterSession::askSetting()
{
    const InstrumentSession::Question &question = InstrumentSession::settingQuestions[settingIndex];
    linkError.clear();
    const bool answered = core->ask(question);
    reachedInstrument = true;
    if (!linkError.isEmpty() || !serialLink->isOpen()) {
        attemptFailed(QStringLiteral("%1: %2").arg(candidate, linkError));
        return;
    }
    if (!answered) {
        attemptFailed(QStringLiteral("%1: no usable reply to %2")
                          .arg(candidate, QLatin1String(question.command)));
        return;
    }
    if (++settingIndex < int(std::size(InstrumentSession::settingQuestions))) {
        scheduleStep();
        return;
    }

    state = State::Polling;
    openedPort = candidates.stableName(candidate);
    retryDelay.reset();
    emit opened(openedPort, core->state().identity());
    // The first reading at once: a gap ends as soon as the instrument is back.
    if (state == State::Polling)
        pollTimer->start(0);
}

void MeterSession::attemptFailed(const QString &reason)
{
    closePortNow();
    candidate.clear();
    state = State::Waiting;
    const int delay = reachedInstrument ? retryDelay.askAgain() : retryDelay.next();
    waitForRetry(delay);
    emit openFailed(reason, delay);
}

void MeterSession::pollNow()
{
    if (state != State::Polling || pollingHeld)
        return;
    pollTimer->stop();
    poll();
}

void MeterSession::holdPolling(bool hold)
{
    pollingHeld = hold;
    pollTimer->stop();
    if (!hold && state == State::Polling)
        pollTimer->start(pollDelayMs);
}

void MeterSession::readingOutdated()
{
    if (state != State::Polling)
        return;
    core->endReading();
    emit noReading();
}

void MeterSession::poll()
{
    if (state != State::Polling || pollingHeld)
        return;
    powerAnswered = false;
    linkError.clear();
    inExchange = true;
    const InstrumentSession::Poll outcome = core->poll();
    inExchange = false;
    if (!linkError.isEmpty() || !serialLink->isOpen() || !powerAnswered) {
        loseLink(exchangeFailure());
        return;
    }
    if (outcome == InstrumentSession::Poll::Silent) {
        loseLink(QStringLiteral("the instrument is silent: %1 GET? in a row without a reply")
                     .arg(InstrumentSession::silentPollLimit));
        return;
    }

    // The instrument answers again after a command it left unanswered: it may have restarted.
    if (outcome == InstrumentSession::Poll::Answered && core->settingsInDoubt()
        && !askSettingsAgain())
        return;

    if (const std::optional<MeterReading> &taken = core->state().reading())
        emit reading(taken->dBm, taken->display);
    else
        emit noReading();
    if (state == State::Polling)
        pollTimer->start(pollDelayMs);
}

bool MeterSession::askSettingsAgain()
{
    linkError.clear();
    inExchange = true;
    const bool asked = core->askSettingsAgain([this] { return !linkError.isEmpty(); });
    inExchange = false;
    if (!asked) {
        loseLink(exchangeFailure());
        return false;
    }
    return true;
}

void MeterSession::readBackForRow()
{
    // Only between two exchanges of a polled link.
    const bool mayAsk = state == State::Polling && !inExchange;
    linkError.clear();
    inExchange = true;
    core->readBackForRow([&] { return mayAsk && linkError.isEmpty(); });
    inExchange = false;
    core->rowTaken();
    if (mayAsk && (!linkError.isEmpty() || !serialLink->isOpen()))
        loseLink(exchangeFailure());
}

QString MeterSession::exchangeFailure() const
{
    return linkError.isEmpty() ? QStringLiteral("the port closed") : linkError;
}

void MeterSession::loseLink(const QString &reason)
{
    closePortNow();
    pollTimer->stop();
    state = State::Waiting;
    const int delay = retryDelay.askAgain();
    waitForRetry(delay);
    emit lost(reason, delay);
}

void MeterSession::waitForRetry(int delayMs)
{
    retryTimer->start(delayMs);
    if (delayMs > retryDelay.look())
        lookTimer->start(retryDelay.look());
}

void MeterSession::lookForPorts()
{
    if (state != State::Waiting) {
        lookTimer->stop();
        return;
    }
    if (portWatch.appeared())
        beginAttempt();
}

void MeterSession::closePortNow()
{
    core->end();
    if (!serialLink->isOpen())
        return;
    serialLink->closePort();
    serialLink->delayClose();
}

void MeterSession::errorSlot(const QString &error)
{
    if (linkError.isEmpty())
        linkError = error;
    // An unplug between two polls: the link closed the port and says why; the next poll would
    // only find it closed.
    if (state == State::Polling && !inExchange && !serialLink->isOpen())
        loseLink(error);
}
