#include "metercontrol.h"

#include "meterstate.h"
#include "replyrules.h"
#include "seriallogic.h"

#include <QDebug>
#include <QTimer>

#include <iterator>

MeterControl::MeterControl(QObject *parent)
    : QObject(parent)
    , serialLink(new SerialLogic(this))
    // First, so that its account of the instrument is up to date when any face's slots run.
    , core(new InstrumentSession(serialLink, this))
    , pollTimer(new QTimer(this))
    , procedureTimer(new QTimer(this))
{
    // The window's poll timer by the name it always had.
    pollTimer->setObjectName(QStringLiteral("readTimer"));
    pollTimer->setSingleShot(true);
    procedureTimer->setSingleShot(true);
    connect(pollTimer, &QTimer::timeout, this, &MeterControl::poll);
    connect(procedureTimer, &QTimer::timeout, this, &MeterControl::abandonProcedure);
    connect(serialLink, &SerialLogic::errors, this, &MeterControl::linkErrorSlot);
    connect(&core->state(), &MeterState::averageCountChanged, this,
            &MeterControl::averagingChanged);
    connect(serialLink, &SerialLogic::procedureAnswered, this, &MeterControl::procedureAnswerSlot);
}

MeterControl::~MeterControl()
{
    // Nobody is told anything by a control that is going.
    ++generation;
    waiting.clear();
    currentDone = nullptr;
    procedureDone = nullptr;
    disconnect(serialLink, nullptr, this, nullptr);
}

const MeterState &MeterControl::state() const
{
    return core->state();
}

void MeterControl::setTimeouts(int writeTimeoutMs, int readTimeoutMs)
{
    serialLink->setTimeouts(writeTimeoutMs, readTimeoutMs);
}

QString MeterControl::portName() const
{
    return serialLink->portName();
}

LinkDone MeterControl::guarded(const LinkDone &then)
{
    const quint64 asked = generation;
    return [this, asked, then](const LinkResult &result) {
        if (asked != generation)
            return;
        // A port that failed meanwhile has been reported through errors(); a link that lost it
        // without a word is lost all the same.
        if (result.outcome == LinkResult::LinkLost) {
            loseLink(result.answer);
            return;
        }
        then(result);
    };
}

// Opening and closing.

bool MeterControl::open(const QString &port, int baudRate, const IdentityCheck &check)
{
    shutDown({LinkResult::Stopped, QString()});
    openError.clear();
    openingPort = true;
    const bool portOpened = serialLink->openPort(port, baudRate);
    openingPort = false;
    if (!portOpened) {
        emit openFailed(OpenEnd::PortNotOpened, openError);
        return false;
    }
    phase = Phase::Opening;
    identityCheck = check;
    // The questions of the open ask everything anew, and what the readings took is learnt anew.
    core->begin();
    readingTimes.clear();
    missedReadings = 0;
    openClock.start();
    enqueue([this] { askIdentity(); }, LinkDone());
    return true;
}

void MeterControl::askIdentity()
{
    // An instrument may restart when its port opens and greet with a banner a moment later:
    // while it may still be booting, the identity is asked with short waits, again and again
    // (a late answer to one try answers the next), so that it opens on the first try.
    const bool booting = openClock.elapsed() < bootWindowMs;
    const int wait = booting ? qMin(serialLink->readTimeout(), bootAskMs) : -1;
    serialLink->queryIDN(guarded([this](const LinkResult &result) {
                             if (result.outcome == LinkResult::Stopped)
                                 return;
                             if (result.outcome == LinkResult::Unanswered
                                 && openClock.elapsed() < bootWindowMs) {
                                 askIdentity();
                                 return;
                             }
                             identityAnswered(result);
                         }),
                         wait);
}

void MeterControl::identityAnswered(const LinkResult &result)
{
    if (!result.confirmed()) {
        failOpen(OpenEnd::NoAnswer, QStringLiteral("no identity"));
        return;
    }
    const QString refused = identityCheck ? identityCheck(core->state().identity()) : QString();
    if (!refused.isEmpty()) {
        failOpen(OpenEnd::Refused, refused);
        return;
    }
    askOpeningQuestion(0);
}

void MeterControl::askOpeningQuestion(int index)
{
    if (index == int(std::size(InstrumentSession::settingQuestions))) {
        // Every setting was just asked and answered: an identity try lost while the instrument
        // booted leaves nothing in doubt.
        if (core->settingsInDoubt())
            core->settingsAskedAgain(true);
        phase = Phase::Open;
        qInfo() << "instrument open:" << core->state().identity();
        operationEnded({LinkResult::Confirmed, QString()});
        emit opened();
        return;
    }
    const InstrumentSession::Question &question = InstrumentSession::settingQuestions[index];
    (serialLink->*question.ask)(guarded([this, index, question](const LinkResult &result) {
        if (result.outcome == LinkResult::Stopped)
            return;
        if (!result.confirmed()) {
            failOpen(OpenEnd::NoAnswer,
                     QStringLiteral("no usable reply to %1").arg(QLatin1String(question.command)));
            return;
        }
        askOpeningQuestion(index + 1);
    }));
}

void MeterControl::failOpen(OpenEnd end, const QString &reason)
{
    qInfo().noquote() << QStringLiteral("open failed: %1").arg(reason);
    shutDown({LinkResult::Stopped, QString()});
    closePortNow();
    emit openFailed(end, reason);
}

void MeterControl::close()
{
    const bool wasActive = phase != Phase::Closed;
    shutDown({LinkResult::Stopped, QString()});
    if (wasActive || serialLink->isOpen())
        serialLink->closePort();
}

void MeterControl::closePortNow()
{
    if (!serialLink->isOpen())
        return;
    serialLink->closePort();
    serialLink->delayClose();
}

void MeterControl::shutDown(const LinkResult &result)
{
    ++generation;
    phase = Phase::Closed;
    polling = false;
    pollQueued = false;
    pollRunning = false;
    proceduresWaiting = 0;
    settingsWaiting = 0;
    core->holdBackReadings(false);
    lateReadingWaitMs = 0;
    pollTimer->stop();
    serialLink->stopAll();
    QList<LinkDone> told;
    if (procedureDone) {
        procedureTimer->stop();
        told << procedureDone;
        procedureDone = nullptr;
        emit procedureEnded(procedureZeroing, result, procedureOwner);
    }
    if (currentDone)
        told << currentDone;
    currentDone = nullptr;
    busy = false;
    while (!waiting.isEmpty()) {
        const Pending dropped = waiting.dequeue();
        if (dropped.done)
            told << dropped.done;
    }
    core->end();
    for (const LinkDone &done : told)
        done(result);
}

void MeterControl::loseLink(const QString &reason)
{
    if (phase == Phase::Opening) {
        failOpen(OpenEnd::LinkFailed, reason);
        return;
    }
    if (phase == Phase::Closed)
        return;
    qWarning().noquote() << QStringLiteral("link lost: %1").arg(reason);
    shutDown({LinkResult::LinkLost, reason});
    closePortNow();
    emit lost(reason);
}

void MeterControl::linkErrorSlot(const QString &error)
{
    if (openingPort) {
        openError = error;
        return;
    }
    loseLink(error);
}

// The queue.

void MeterControl::enqueue(const Step &start, const LinkDone &done)
{
    waiting.enqueue({start, done});
    if (!busy)
        runNext();
}

void MeterControl::runNext()
{
    if (busy || phase == Phase::Closed)
        return;
    if (waiting.isEmpty()) {
        if (phase == Phase::Open && polling && !pollQueued && !pollTimer->isActive()) {
            pollTimer->start(qMax(pollIntervalMs, lateReadingWaitMs));
            lateReadingWaitMs = 0;
        }
        emit idle();
        return;
    }
    const Pending next = waiting.dequeue();
    busy = true;
    currentDone = next.done;
    next.start();
}

void MeterControl::operationEnded(const LinkResult &result)
{
    const LinkDone done = currentDone;
    currentDone = nullptr;
    busy = false;
    // The next one goes out first: a caller's box must hold up nothing.
    runNext();
    if (done)
        done(result);
}

// Polling.

void MeterControl::startPolling(int firstDelayMs)
{
    if (phase != Phase::Open)
        return;
    polling = true;
    if (!pollQueued && !procedureRunning())
        pollTimer->start(firstDelayMs);
}

void MeterControl::stopPolling()
{
    polling = false;
    pollTimer->stop();
}

void MeterControl::pollNow()
{
    if (phase != Phase::Open || !polling || procedureRunning())
        return;
    pollTimer->stop();
    poll();
}

void MeterControl::poll()
{
    // One "GET?" waiting or in flight answers whoever asks meanwhile.
    if (phase != Phase::Open || !polling || pollQueued || pollRunning || procedureRunning())
        return;
    pollQueued = true;
    pollTimer->stop();
    enqueue(
        [this] {
            pollQueued = false;
            // Polling stopped while this one waited for its turn.
            if (!polling) {
                operationEnded({LinkResult::Stopped, QString()});
                return;
            }
            pollRunning = true;
            readingClock.start();
            serialLink->readMesureData(guarded([this](const LinkResult &result) {
                                           if (result.outcome == LinkResult::Stopped)
                                               return;
                                           pollEnded(result);
                                       }),
                                       readingWaitMs());
        },
        LinkDone());
}

int MeterControl::readingWaitMs() const
{
    // A reading takes as long as the instrument averages: the wait follows the longest of the
    // latest ones with room to spare, never shorter than the link's own, and doubles after each
    // reading that did not come in time.
    const int base = serialLink->readTimeout();
    qint64 longest = 0;
    for (const qint64 taken : readingTimes)
        longest = qMax(longest, taken);
    // Until one reading has been timed, the instrument may be averaging at any count: the first
    // waits at least as long as the instrument's own read wait.
    qint64 wait = readingTimes.isEmpty() ? qMax(base, firstReadingWaitMs)
                                         : qMax<qint64>(base, 2 * longest + readingMarginMs);
    for (int i = 0; i < missedReadings; ++i)
        wait *= 2;
    return int(qMin<qint64>(wait, longestReadingWaitMs));
}

void MeterControl::averagingChanged(const std::optional<int> &count)
{
    // A reading at another averaging count takes that much longer or shorter.
    if (count && heldAveraging && *heldAveraging > 0 && *count > 0 && *count != *heldAveraging)
        for (qint64 &taken : readingTimes)
            taken = taken * *count / *heldAveraging;
    if (count)
        heldAveraging = count;
}

void MeterControl::pollEnded(const LinkResult &result)
{
    pollRunning = false;
    if (result.answered()) {
        readingTimes.append(readingClock.elapsed());
        while (readingTimes.size() > readingTimesKept)
            readingTimes.removeFirst();
        missedReadings = 0;
    } else if (result.outcome == LinkResult::Unanswered) {
        ++missedReadings;
        // Its reply may still come: the next "GET?" goes once it would have, so that a late
        // reading is discarded before it, never taken as its answer.
        lateReadingWaitMs = readingWaitMs();
    }
    const InstrumentSession::Poll outcome = core->pollEnded(result);
    emit polled(result);
    if (phase != Phase::Open)
        return;
    if (outcome == InstrumentSession::Poll::Silent) {
        // Each further poll would wait another read wait, for ever: the link ends as after any
        // link failure.
        qWarning().noquote() << QStringLiteral("the instrument is silent: %1 GET? in a row "
                                               "without a reply")
                                    .arg(InstrumentSession::silentPollLimit);
        shutDown({LinkResult::LinkLost, QStringLiteral("silent")});
        closePortNow();
        emit silent();
        return;
    }
    // The instrument answers again after a command it left unanswered: it may have restarted.
    if (outcome == InstrumentSession::Poll::Answered && core->settingsInDoubt()) {
        askSettingsAgain(0);
        return;
    }
    operationEnded(result);
}

void MeterControl::askSettingsAgain(int index)
{
    if (index == int(std::size(InstrumentSession::settingQuestions))) {
        core->settingsAskedAgain(true);
        operationEnded({LinkResult::Confirmed, QString()});
        emit settingsAskedAgain();
        return;
    }
    const InstrumentSession::Question &question = InstrumentSession::settingQuestions[index];
    (serialLink->*question.ask)(guarded([this, index](const LinkResult &result) {
        if (result.outcome == LinkResult::Stopped)
            return;
        // Stops at the first without a usable answer: the doubt stays.
        if (!result.confirmed()) {
            core->settingsAskedAgain(false);
            operationEnded(result);
            emit settingsAskedAgain();
            return;
        }
        askSettingsAgain(index + 1);
    }));
}

// Settings.

void MeterControl::changeQueued()
{
    // A reading in flight or queued ahead of the change would land after it was asked for, and
    // be taken for a measurement of the new setting.
    core->endReading();
    core->holdBackReadings(true);
}

void MeterControl::changeStarted()
{
    core->holdBackReadings(settingsWaiting + proceduresWaiting > 0);
}

void MeterControl::runSetting(const Setting &setting, const LinkDone &done)
{
    if (phase == Phase::Closed) {
        if (done)
            done({LinkResult::Stopped, QString()});
        return;
    }
    ++settingsWaiting;
    changeQueued();
    enqueue(
        [this, setting] {
            --settingsWaiting;
            changeStarted();
            // What is measured now was measured at the old setting.
            core->endReading();
            setting(guarded([this](const LinkResult &result) {
                if (result.outcome == LinkResult::Stopped)
                    return;
                operationEnded(result);
            }));
        },
        done);
}

void MeterControl::setFrequency(const QString &value, const QString &unit, const LinkDone &done)
{
    runSetting([this, value, unit](
                   const LinkDone &end) { serialLink->setFrequency(value, unit, end); },
               done);
}

void MeterControl::setOffset(double dB, const LinkDone &done)
{
    runSetting([this, dB](const LinkDone &end) { serialLink->setOffset(dB, end); }, done);
}

void MeterControl::setAverageCount(int count, const LinkDone &done)
{
    runSetting([this, count](const LinkDone &end) { serialLink->setAverageCount(count, end); },
               done);
}

void MeterControl::setRelative(bool on, const LinkDone &done)
{
    const QString state = on ? QStringLiteral("ON") : QStringLiteral("OFF");
    runSetting(
        [this, on, state](const LinkDone &end) {
            if (on)
                core->relativeAskedOn();
            serialLink->setMeasureState(state, end);
        },
        done);
}

void MeterControl::setPowerUnit(bool dBm, const LinkDone &done)
{
    const QString unit = dBm ? QStringLiteral("dBm") : QStringLiteral("W");
    runSetting([this, unit](const LinkDone &end) { serialLink->setPowerUnit(unit, end); }, done);
}

// The record row's read-back.

void MeterControl::readBackForRow(bool mayAsk, const std::function<void()> &then)
{
    const auto finish = [this, then](const LinkResult &) {
        core->forgetUnconfirmedForRow();
        then();
    };
    // Never during a zero or calibration, whose result the discard before a query would throw
    // away; never while every setting is in doubt anyway.
    if (!mayAsk || phase != Phase::Open || procedureRunning() || proceduresWaiting > 0
        || core->settingsInDoubt()) {
        finish({LinkResult::Stopped, QString()});
        return;
    }
    enqueue(
        [this] {
            // Asked when its turn comes: what the exchanges before it confirmed counts.
            readBackStep(core->rowReadBack(), 0);
        },
        finish);
}

void MeterControl::readBackStep(const InstrumentSession::RowReadBack &asked, int stage)
{
    const auto next = [this, asked, stage] {
        return guarded([this, asked, stage](const LinkResult &result) {
            if (result.outcome == LinkResult::Stopped)
                return;
            readBackStep(asked, stage + 1);
        });
    };
    // A reply lost on the way leaves every setting in doubt: nothing more is asked.
    const bool canAsk = phase == Phase::Open && !core->settingsInDoubt();
    switch (stage) {
    case 0: // what nothing confirmed since the previous row
        if (asked.frequency && canAsk)
            serialLink->queryFrequency(next());
        else
            readBackStep(asked, stage + 1);
        return;
    case 1:
        if (asked.offset && canAsk)
            serialLink->queryOffset(next());
        else
            readBackStep(asked, stage + 1);
        return;
    case 2: // one of them changed unseen: the other one is read back too
        if (canAsk && core->changedUnseen(asked)) {
            qInfo() << "a setting changed unseen: the frequency and the offset are read back";
            // When it changed is not known: the reading held may have been taken before or
            // after, so it is paired with neither.
            core->endReading();
            core->unconfirmForRow(!asked.frequency, !asked.offset);
            InstrumentSession::RowReadBack again;
            again.frequency = !asked.frequency;
            again.offset = !asked.offset;
            readBackStep(again, 3);
            return;
        }
        operationEnded({LinkResult::Confirmed, QString()});
        return;
    case 3:
        if (asked.frequency && canAsk)
            serialLink->queryFrequency(next());
        else
            readBackStep(asked, stage + 1);
        return;
    case 4:
        if (asked.offset && canAsk)
            serialLink->queryOffset(next());
        else
            readBackStep(asked, stage + 1);
        return;
    default:
        operationEnded({LinkResult::Confirmed, QString()});
        return;
    }
}

void MeterControl::rowTaken()
{
    core->rowTaken();
}

// Zero and calibration.

void MeterControl::zero(const QString &client, int waitMs, const LinkDone &done)
{
    startProcedure(true, client, waitMs, done);
}

void MeterControl::calibrate(const QString &client, int waitMs, const LinkDone &done)
{
    startProcedure(false, client, waitMs, done);
}

void MeterControl::startProcedure(bool zeroing, const QString &client, int waitMs,
                                  const LinkDone &done)
{
    if (phase != Phase::Open) {
        if (done)
            done({LinkResult::Stopped, QString()});
        return;
    }
    ++proceduresWaiting;
    changeQueued();
    enqueue(
        [this, zeroing, client, waitMs, done] {
            --proceduresWaiting;
            changeStarted();
            // The operation stays under way until the result: nothing else goes out meanwhile,
            // since the discard before any command would throw the result away.
            currentDone = nullptr;
            procedureDone = done ? done : LinkDone([](const LinkResult &) {});
            procedureZeroing = zeroing;
            procedureOwner = client;
            pollTimer->stop();
            // The readout keeps its text, but while the sensor is busy it is no measurement.
            core->endReading();
            emit procedureStarted(zeroing, client);
            if (!procedureRunning())
                return; // ended by whoever was told
            if (waitMs > 0)
                procedureTimer->start(waitMs);
            const LinkDone sent = guarded([this](const LinkResult &result) {
                if (result.outcome != LinkResult::Confirmed && procedureRunning())
                    finishProcedure(result);
            });
            if (zeroing)
                serialLink->setZero(sent);
            else
                serialLink->calibrate(sent);
        },
        done);
}

void MeterControl::procedureAnswerSlot(const QString &answer)
{
    const QString line = answer.trimmed();
    if (!procedureRunning()) {
        qWarning() << "result after the wait ended, ignored:" << line;
        return;
    }
    // The other procedure's result is no result of this one, and no result follows any other
    // answer: either ends the wait as refused, quoting the line as the instrument spelt it.
    const ReplyRules::ProcedureResult result = ReplyRules::procedureResult(line);
    const bool confirmed = procedureZeroing
        ? result == ReplyRules::ProcedureResult::ZeroSucceeded
        : result == ReplyRules::ProcedureResult::CalibrationSucceeded;
    finishProcedure({confirmed ? LinkResult::Confirmed : LinkResult::Refused, line});
}

void MeterControl::abandonProcedure()
{
    if (procedureRunning())
        finishProcedure({LinkResult::Unanswered, QString()});
}

void MeterControl::finishProcedure(const LinkResult &result)
{
    procedureTimer->stop();
    const LinkDone done = procedureDone;
    procedureDone = nullptr;
    // Whatever was measured before no longer holds; the next poll measures anew.
    core->endReading();
    emit procedureEnded(procedureZeroing, result, procedureOwner);
    busy = false;
    // A wait that ended without a result may end the link with it (the operator's box closes
    // the port): whoever asked hears first, so that nothing queued goes out meanwhile.
    if (result.outcome == LinkResult::Unanswered) {
        if (done)
            done(result);
        runNext();
        return;
    }
    runNext();
    if (done)
        done(result);
}
