/*
 * Keeps one instrument open on a serial port and polls it, as a state machine driven by three
 * single-shot timers. An attempt takes the candidate ports in turn, asks the identity and then the
 * settings, one exchange per turn of the event loop, and ends in polling. When no candidate is
 * left, a setting goes unanswered or the link is lost, the port is closed and a retry armed. The
 * link's signals arrive during the call that asks, so callers clear linkError and the answer flags
 * before an exchange and read them right after it.
 */
#include "metersession.h"

#include "metermetrics.h"
#include "seriallogic.h"

#include <QDebug>
#include <QTimer>

#include <cmath>

namespace {

const int baudRate = 115200;
// What the link reports when it got no usable reading.
const double noReadingValue = 100.0;
// Shorter than the panel's 3 s and 5 s: a stop request waits for the exchange in progress and
// must be done within 2 s. The instrument answers a query within milliseconds.
const int writeWaitMs = 500;
// The two waits add up to 500 + 1200 = 1700 ms, within those 2 s.
const int readWaitMs = 1200;

using Query = void (SerialLogic::*)();
// The command text serves only the failure message; ask does the exchange, so the two must be kept
// matching by hand.
struct SettingQuestion
{
    Query ask;
    const char *command;
};
// After "*IDN?", in the panel's order.
const SettingQuestion settingQuestions[] = {
    {&SerialLogic::queryFrequency, "FREQ?"},     {&SerialLogic::queryAverageCount, "AVER:COUN?"},
    {&SerialLogic::queryMeasureState, "REL?"},   {&SerialLogic::queryOffset, "OFFS?"},
    {&SerialLogic::queryPowerUnit, "UNIT:POW?"},
};
// Follows the table. The reply signal of a question added there must be connected to a slot that
// sets answered, or each opening fails at that question.
const int settingQuestionCount = int(sizeof(settingQuestions) / sizeof(settingQuestions[0]));

} // namespace

MeterSession::MeterSession(const Target &target, const PortCandidates &candidates, QObject *parent)
    : QObject(parent)
    , target(target)
    , candidates(candidates)
    , serialLink(new SerialLogic(this))
    , stepTimer(new QTimer(this))
    , pollTimer(new QTimer(this))
    , retryTimer(new QTimer(this))
{
    serialLink->setTimeouts(writeWaitMs, readWaitMs);
    // Each timer is started again only when its work is done, so a slow exchange cannot make polls
    // pile up.
    for (QTimer *timer : {stepTimer, pollTimer, retryTimer})
        timer->setSingleShot(true);
    connect(stepTimer, SIGNAL(timeout()), this, SLOT(step()));
    connect(pollTimer, SIGNAL(timeout()), this, SLOT(poll()));
    connect(retryTimer, &QTimer::timeout, this, &MeterSession::beginAttempt);

    connect(serialLink, SIGNAL(errors(QString)), this, SLOT(errorSlot(QString)));
    connect(serialLink, SIGNAL(updateIDN(QString)), this, SLOT(identitySlot(QString)));
    connect(serialLink, SIGNAL(updateFrequency(double, QString)), this,
            SLOT(frequencySlot(double, QString)));
    connect(serialLink, SIGNAL(updateOffset(double)), this, SLOT(offsetSlot(double)));
    connect(serialLink, SIGNAL(updateAverageCount(int)), this, SLOT(answerSlot()));
    connect(serialLink, SIGNAL(updateMeasureState(QString)), this, SLOT(answerSlot()));
    connect(serialLink, SIGNAL(updatePowUnit(QString)), this, SLOT(answerSlot()));
    connect(serialLink, SIGNAL(updatePower(double, QString)), this,
            SLOT(powerSlot(double, QString)));
    connect(serialLink, SIGNAL(readTimedOut(QString)), this, SLOT(readTimedOutSlot(QString)));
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
    // Set before the port closes, so that an error reported while closing is not taken for a lost
    // link and starts no retry.
    state = State::Stopped;
    for (QTimer *timer : {stepTimer, pollTimer, retryTimer})
        timer->stop();
    closePortNow();
}

void MeterSession::beginAttempt()
{
    state = State::Opening;
    rejected.clear();
    candidate.clear();
    // A given device is the only candidate; a given serial number is looked for on all listed
    // ports.
    remainingCandidates = target.serial.isEmpty() ? QStringList{target.device} : candidates.list();
    if (remainingCandidates.isEmpty()) {
        // This can happen within start(), so openFailed may be emitted before start() returns.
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
    // An empty candidate means that no port is open yet. With one open, settingIndex -1 stands for
    // the identity and 0 to 4 for the settings.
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
    // Ports that do not open are passed over within this turn; the first that opens ends the loop,
    // and its questions follow in later turns.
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
    identity.clear();
    linkError.clear();
    serialLink->queryIDN();
    // The link can close the port during an exchange, so an empty linkError alone does not prove
    // success.
    if (!linkError.isEmpty() || !serialLink->isOpen()) {
        candidateFailed(linkError.isEmpty() ? QStringLiteral("closed") : linkError);
        return;
    }
    if (identity.trimmed().isEmpty()) {
        candidateFailed(QStringLiteral("no identity"));
        return;
    }
    const QString serial = MeterMetrics::serialNumber(identity);
    // Without a wanted serial number, whatever identity is not blank is accepted.
    if (!target.serial.isEmpty() && serial != target.serial) {
        candidateFailed(QStringLiteral("serial %1").arg(serial));
        return;
    }
    settingIndex = 0;
    scheduleStep();
}

// Gives up one port, not the attempt. The reasons are told together when no candidate is left, as
// in "/dev/ttyUSB0: no identity; /dev/ttyUSB1: serial 12".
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
    const SettingQuestion &question = settingQuestions[settingIndex];
    answered = false;
    linkError.clear();
    (serialLink->*question.ask)();
    if (!linkError.isEmpty() || !serialLink->isOpen()) {
        // The instrument has been identified by now, so a failure ends the attempt instead of
        // moving on to other ports.
        attemptFailed(QStringLiteral("%1: %2").arg(candidate, linkError));
        return;
    }
    if (!answered) {
        attemptFailed(QStringLiteral("%1: no usable reply to %2")
                          .arg(candidate, QLatin1String(question.command)));
        return;
    }
    if (++settingIndex < settingQuestionCount) {
        scheduleStep();
        return;
    }

    state = State::Polling;
    openedPort = candidates.stableName(candidate);
    // Only a complete opening resets the delays: an instrument that gives its identity but not its
    // settings does not start them afresh.
    retryDelay.reset();
    silentPolls = 0;
    settingsInDoubt = false;
    emit opened(openedPort, identity);
    // A receiver of opened may have stopped the session; the poll timer must then stay off.
    if (state == State::Polling)
        pollTimer->start(pollDelayMs);
}

void MeterSession::attemptFailed(const QString &reason)
{
    closePortNow();
    candidate.clear();
    state = State::Waiting;
    const int delay = retryDelay.next();
    // Armed before the signal, so that a receiver calling stop() cancels this retry too.
    // loseLink() keeps the same order.
    retryTimer->start(delay);
    emit openFailed(reason, delay);
}

void MeterSession::poll()
{
    if (state != State::Polling)
        return;
    pollTimedOut = false;
    powerAnswered = false;
    linkError.clear();
    // While this is set, errorSlot() only notes an error and readBackForRow() asks nothing; the
    // loss is handled once, after the link's call has returned.
    inExchange = true;
    serialLink->readMesureData();
    inExchange = false;
    // No power report at all means a lost link. A poll that timed out but still brought a report
    // goes on to the silence count.
    if (!linkError.isEmpty() || !serialLink->isOpen() || !powerAnswered) {
        loseLink(linkError.isEmpty() ? QStringLiteral("the port closed") : linkError);
        return;
    }
    // One answered poll sets the count to 0, so only timeouts in a row reach the limit.
    silentPolls = pollTimedOut ? silentPolls + 1 : 0;
    if (silentPolls >= silentPollLimit) {
        loseLink(QStringLiteral("the instrument is silent: %1 GET? in a row without a reply")
                     .arg(silentPolls));
        return;
    }

    // The instrument answers again after a command it left unanswered: it may have restarted.
    if (!pollTimedOut && settingsInDoubt && !askSettingsAgain())
        return;

    // The value 100.0 with a text is a reading; without one it is the link's mark for none. NaN
    // and infinity are no reading either.
    const bool valid
        = std::isfinite(powerValue) && !(powerValue == noReadingValue && powerText.isEmpty());
    if (valid)
        emit reading(powerValue, powerText);
    else
        emit noReading();
    if (state == State::Polling)
        pollTimer->start(pollDelayMs);
}

bool MeterSession::askSettingsAgain()
{
    // Cleared before the questions, because readTimedOutSlot() sets it again when one of them
    // times out; clearing it afterwards would lose that.
    settingsInDoubt = false;
    for (const SettingQuestion &question : settingQuestions) {
        answered = false;
        linkError.clear();
        inExchange = true;
        (serialLink->*question.ask)();
        inExchange = false;
        if (!linkError.isEmpty() || !serialLink->isOpen()) {
            loseLink(linkError.isEmpty() ? QStringLiteral("the port closed") : linkError);
            return false;
        }
        // No usable answer: still in doubt; the next answered poll asks again.
        if (!answered) {
            settingsInDoubt = true;
            emit frequencyUnknown();
            emit offsetUnknown();
            // The link still holds, so the result is true and poll() goes on to report its own
            // reading.
            break;
        }
    }
    qInfo().noquote() << (settingsInDoubt ? QStringLiteral("settings still in doubt")
                                          : QStringLiteral("settings asked again"));
    return true;
}

// A value reported since the previous row is not asked for; a missing one is asked now and
// declared unknown if no answer comes. After an opening, the first row uses the opening's replies,
// and the second asks again unless a reply came in between.
void MeterSession::readBackForRow()
{
    const struct
    {
        // A reference to the member: the reply slot sets it during the question below, and the
        // check after it sees the change.
        bool &since;
        Query ask;
        void (MeterSession::*unknown)();
    } values[]
        = {{frequencySinceRow, &SerialLogic::queryFrequency, &MeterSession::frequencyUnknown},
           {offsetSinceRow, &SerialLogic::queryOffset, &MeterSession::offsetUnknown}};
    for (const auto &value : values) {
        // In doubt, the instrument is asked everything after its next answered poll instead.
        if (!value.since && state == State::Polling && !inExchange && !settingsInDoubt) {
            linkError.clear();
            inExchange = true;
            (serialLink->*value.ask)();
            inExchange = false;
            if (!linkError.isEmpty() || !serialLink->isOpen()) {
                // The state is no longer Polling after this, so a later value that is missing is
                // declared unknown without being asked for.
                loseLink(linkError.isEmpty() ? QStringLiteral("the port closed") : linkError);
            }
        }
        if (!value.since)
            emit(this->*value.unknown)();
        value.since = false;
    }
}

void MeterSession::loseLink(const QString &reason)
{
    closePortNow();
    // The loss may be found between polls, by errorSlot() or readBackForRow(), with the next poll
    // already scheduled.
    pollTimer->stop();
    state = State::Waiting;
    const int delay = retryDelay.next();
    retryTimer->start(delay);
    emit lost(reason, delay);
}

void MeterSession::closePortNow()
{
    if (!serialLink->isOpen())
        return;
    serialLink->closePort();
    serialLink->delayClose();
}

void MeterSession::identitySlot(const QString &identity)
{
    this->identity = identity;
}

void MeterSession::frequencySlot(const double &value, const QString &unit)
{
    // Every frequency reply carries its unit; one without is no answer to "FREQ?".
    if (unit.isEmpty())
        return;
    answered = true;
    // Replies to others using the same link count too, such as a remote client's read-back, and
    // spare the next row a question.
    frequencySinceRow = true;
    emit frequencyReported(value, unit);
}

void MeterSession::offsetSlot(const double &dB)
{
    answered = true;
    offsetSinceRow = true;
    emit offsetReported(dB);
}

void MeterSession::answerSlot()
{
    // For these settings it matters only that a reply came; the values are not kept here.
    answered = true;
}

void MeterSession::powerSlot(const double &dialValue, const QString &text)
{
    powerAnswered = true;
    powerValue = dialValue;
    powerText = text;
}

void MeterSession::errorSlot(const QString &error)
{
    // The first error is kept, so that later ones in the same exchange do not hide it.
    if (linkError.isEmpty())
        linkError = error;
    // An unplug between two polls: the link closed the port and says why; the next poll would
    // only find it closed.
    if (state == State::Polling && !inExchange && !serialLink->isOpen())
        loseLink(error);
}

void MeterSession::readTimedOutSlot(const QString &command)
{
    // Other commands left unanswered put the settings in doubt but do not add to the silent polls.
    if (command == QLatin1String("GET?"))
        pollTimedOut = true;
    // Silent for a moment, the instrument may have restarted and dropped every setting.
    if (state == State::Polling) {
        // Not needed while opening, where an unanswered question already ends the attempt or
        // rejects the port.
        settingsInDoubt = true;
        emit frequencyUnknown();
        emit offsetUnknown();
    }
    emit readTimedOut(command);
}
