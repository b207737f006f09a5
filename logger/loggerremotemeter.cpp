/*
 * Carries out what remote clients ask of the instrument through the logger's own session, and
 * reports the outcome through the caller's callback. Settings, zeroing and calibration wait in one
 * queue run from the event loop, so they go one after another. A zeroing or calibration stops the
 * queue and the polling until a reply, an error, a lost instrument or the timer ends it. Requests
 * for a reading go past the queue and gather in a list that the next poll's outcome answers
 * together.
 */
#include "loggerremotemeter.h"

#include "instrumentsession.h"
#include "metersession.h"
#include "remotefields.h"
#include "remotestate.h"
#include "seriallogic.h"

#include <QTimer>

// link is fetched once here, so this object counts on the session keeping the same one. The timer
// ends a procedure that nothing else has ended.
LoggerRemoteMeter::LoggerRemoteMeter(MeterSession *session, QObject *parent)
    : RemoteMeter(parent)
    , session(session)
    , link(session->link())
    , procedureTimer(new QTimer(this))
{
    procedureTimer->setSingleShot(true);
    connect(procedureTimer, &QTimer::timeout, this, [this] {
        finishProcedure({RemoteResult::Unanswered, QString()});
    });

    connect(session, &MeterSession::lost, this, &LoggerRemoteMeter::goneSlot);
    connect(session, &MeterSession::openFailed, this, &LoggerRemoteMeter::goneSlot);
    connect(session, &MeterSession::reading, this, &LoggerRemoteMeter::readingSlot);
    connect(session, &MeterSession::noReading, this, &LoggerRemoteMeter::noReadingSlot);
    // Remembers that the poll failed by silence. noReadingSlot() needs this to tell an unanswered
    // poll from a refused one, so it has to be set before noReading comes.
    connect(session, &MeterSession::readTimedOut, this, [this](const QString &command) {
        if (command == QLatin1String("GET?"))
            pollTimedOut = true;
    });
}

LoggerRemoteMeter::~LoggerRemoteMeter() = default;

RemoteMeterState LoggerRemoteMeter::state() const
{
    return remoteStateOf(session->instrument()->state(), session->isPolling());
}

bool LoggerRemoteMeter::isOpen() const
{
    return session->isPolling();
}

QString LoggerRemoteMeter::identity() const
{
    return session->instrument()->state().identity();
}

void LoggerRemoteMeter::enqueue(std::function<void()> operation)
{
    queue.enqueue(std::move(operation));
    scheduleQueue();
}

void LoggerRemoteMeter::scheduleQueue()
{
    if (queueScheduled)
        return;
    // Out of the client's call: the exchange runs from the event loop, as a poll does.
    queueScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the run, so an operation queued during it can schedule the next one.
        queueScheduled = false;
        runQueue();
    });
}

void LoggerRemoteMeter::runQueue()
{
    // Stops once an operation has started a procedure; finishProcedure() schedules what is left.
    while (!procedureRunning && !queue.isEmpty())
        queue.dequeue()();
}

void LoggerRemoteMeter::setFrequency(double hertz, Done done)
{
    // As the panel's field would send it: "2.4" "GHz", no trailing zeros.
    const InstrumentFrequency field = fieldFrequency(hertz);
    // The outer lambda copies what it needs, as it runs after this call has returned. The inner
    // one may refer to those copies because exchangeSetting() calls it at once.
    enqueue([=] {
        exchangeSetting([&] { link->setFrequency(field.valueText(), field.unitText()); }, done);
    });
}

void LoggerRemoteMeter::setOffset(double dB, Done done)
{
    enqueue([=] { exchangeSetting([&] { link->setOffset(dB); }, done); });
}

void LoggerRemoteMeter::setAveraging(int count, Done done)
{
    enqueue([=] { exchangeSetting([&] { link->setAverageCount(count); }, done); });
}

void LoggerRemoteMeter::setRelative(bool on, Done done)
{
    const QString state = on ? QStringLiteral("ON") : QStringLiteral("OFF");
    enqueue([=] { exchangeSetting([&] { link->setMeasureState(state); }, done); });
}

void LoggerRemoteMeter::setPowerUnit(RemotePowerUnit unit, Done done)
{
    // Anything but Watt goes out as dBm, Unknown included.
    const QString text
        = unit == RemotePowerUnit::Watt ? QStringLiteral("W") : QStringLiteral("dBm");
    enqueue([=] { exchangeSetting([&] { link->setPowerUnit(text); }, done); });
}

void LoggerRemoteMeter::exchangeSetting(const std::function<void()> &exchange, const Done &done)
{
    // Tested when the operation runs, not when it was queued: the instrument may have gone in
    // between.
    if (!session->isPolling()) {
        done({RemoteResult::NoInstrument, QString()});
        return;
    }
    bool notConfirmed = false;
    bool settingTimedOut = false;
    QString answer;
    // These slots write to locals of this call, so they must be disconnected before it returns.
    // Reading the locals straight after the exchange counts on the link sending its signals within
    // it.
    const QList<QMetaObject::Connection> watch{
        connect(link, &SerialLogic::settingNotConfirmed, this,
                [&](const QString &) { notConfirmed = true; }),
        connect(link, &SerialLogic::settingReplied, this,
                [&](const QString &reply) { answer = reply; }),
        connect(link, &SerialLogic::readTimedOut, this,
                [&](const QString &command) {
                    // A setting's request has an argument; its read-back is a query.
                    if (!command.endsWith(QLatin1Char('?')))
                        settingTimedOut = true;
                }),
    };
    exchange();
    for (const QMetaObject::Connection &c : watch)
        disconnect(c);

    // What was measured before the setting is no reading at the new one.
    outdating = true;
    // outdating makes noReadingSlot() pass over a noReading sent from within this call, so the
    // waiters go on waiting for a fresh reading.
    session->readingOutdated();
    outdating = false;

    // The instrument may have been lost in the exchange itself, and that outranks whatever was
    // answered.
    if (!session->isPolling() || !link->isOpen()) {
        done({RemoteResult::NoInstrument, QString()});
        return;
    }
    // A reply lost in the exchange leaves the settings in doubt: the session asks them again
    // after the next answered poll.
    if (!notConfirmed) {
        done({RemoteResult::Confirmed, answer});
        return;
    }
    // A timeout with an answer in hand is not silence: it falls through to Refused, and the answer
    // is passed on.
    if (settingTimedOut && answer.isEmpty()) {
        done({RemoteResult::Unanswered, QString()});
        return;
    }
    done({RemoteResult::Refused, answer});
}

void LoggerRemoteMeter::zero(const QString &, Done done)
{
    enqueue([=] { startProcedure(true, done); });
}

void LoggerRemoteMeter::calibrate(const QString &, Done done)
{
    enqueue([=] { startProcedure(false, done); });
}

void LoggerRemoteMeter::startProcedure(bool zeroing, const Done &done)
{
    if (!session->isPolling()) {
        done({RemoteResult::NoInstrument, QString()});
        return;
    }
    // Set first, as it keeps runQueue() and pollForWaiters() from starting an exchange during the
    // procedure.
    procedureRunning = true;
    procedureDone = done;
    session->holdPolling(true);
    outdating = true;
    session->readingOutdated();
    outdating = false;
    const auto result = [this](RemoteResult::Outcome outcome, const QString &line) {
        return [this, outcome, line] {
            finishProcedure({outcome, line});
        };
    };
    // Only the success that belongs to the running procedure confirms it: RETURN:CAL:OK during a
    // zeroing gives Refused.
    const RemoteResult::Outcome zeroOutcome
        = zeroing ? RemoteResult::Confirmed : RemoteResult::Refused;
    const RemoteResult::Outcome calOutcome
        = zeroing ? RemoteResult::Refused : RemoteResult::Confirmed;
    // Connected before the command goes out, so that a reply signalled from within setZero() or
    // calibrate() is not missed.
    procedureConnections = {
        connect(link, &SerialLogic::updateSetZeroSuccess, this,
                result(zeroOutcome, QStringLiteral("RETURN:CAL:ZERO:OK"))),
        connect(link, &SerialLogic::updateSetZeroFailed, this,
                result(RemoteResult::Refused, QStringLiteral("RETURN:CAL:ZERO:FAIL"))),
        connect(link, &SerialLogic::updateCalibrationSuccess, this,
                result(calOutcome, QStringLiteral("RETURN:CAL:OK"))),
        connect(link, &SerialLogic::updateCalibrationFailed, this,
                result(RemoteResult::Refused, QStringLiteral("RETURN:CAL:FAIL"))),
        connect(link, &SerialLogic::updateProcedureUnrecognised, this,
                [this](const QString &line) {
                    finishProcedure({RemoteResult::Refused, line});
                }),
        connect(link, &SerialLogic::errors, this,
                [this](const QString &error) {
                    finishProcedure(
                        {link->isOpen() ? RemoteResult::Unanswered : RemoteResult::NoInstrument,
                         error});
                }),
    };
    procedureTimer->start(procedureWaitMs);
    if (zeroing)
        link->setZero();
    else
        link->calibrate();
}

void LoggerRemoteMeter::finishProcedure(const RemoteResult &result)
{
    // The first ending wins: a later signal finds nothing running, and so does goneSlot() when
    // there was no procedure.
    if (!procedureRunning)
        return;
    procedureRunning = false;
    procedureTimer->stop();
    for (const QMetaObject::Connection &c : procedureConnections)
        disconnect(c);
    procedureConnections.clear();
    // Copied and cleared before the call, so the object is ready for new requests when the
    // callback runs.
    const Done done = procedureDone;
    procedureDone = nullptr;
    if (session->isPolling()) {
        outdating = true;
        session->readingOutdated();
        outdating = false;
        session->holdPolling(false);
    }
    done(result);
    if (!queue.isEmpty())
        scheduleQueue();
    // Readings asked for during the procedure could not start a poll, so they get one now.
    if (!readingWaiters.isEmpty())
        pollForWaiters();
}

void LoggerRemoteMeter::takeReading(ReadingDone done)
{
    // Here the callback runs inside the caller's own call; otherwise it comes later, from one of
    // the session's signals.
    if (!session->isPolling()) {
        done({RemoteResult::NoInstrument, QString()}, RemoteReading());
        return;
    }
    readingWaiters << done;
    pollForWaiters();
}

void LoggerRemoteMeter::pollForWaiters()
{
    if (pollScheduled || procedureRunning)
        return;
    // One exchange for all who asked meanwhile; the poll's own timer may come first.
    pollScheduled = true;
    QTimer::singleShot(0, this, [this] {
        pollScheduled = false;
        // Tested again, as a regular poll may have served the waiters, or a procedure begun, since
        // the timer was set.
        if (!readingWaiters.isEmpty() && !procedureRunning)
            session->pollNow();
    });
}

void LoggerRemoteMeter::goneSlot()
{
    // Ends a running procedure before the waiters are told. Queued operations stay and test for
    // the instrument themselves when they run.
    finishProcedure({RemoteResult::NoInstrument, QString()});
    const QList<ReadingDone> waiters = readingWaiters;
    readingWaiters.clear();
    for (const ReadingDone &done : waiters)
        done({RemoteResult::NoInstrument, QString()}, RemoteReading());
}

void LoggerRemoteMeter::readingSlot()
{
    pollTimedOut = false;
    const RemoteReading reading = remoteReadingOf(session->instrument()->state());
    // Taken out of the member first, so a callback that asks for another reading joins a new list
    // and not the one being walked.
    const QList<ReadingDone> waiters = readingWaiters;
    readingWaiters.clear();
    for (const ReadingDone &done : waiters)
        done({RemoteResult::Confirmed, QString()}, reading);
}

void LoggerRemoteMeter::noReadingSlot()
{
    if (outdating)
        return;
    const RemoteResult::Outcome outcome
        = pollTimedOut ? RemoteResult::Unanswered : RemoteResult::Refused;
    // Reset so that a timeout counts for this poll alone and does not colour the next refusal.
    pollTimedOut = false;
    const QList<ReadingDone> waiters = readingWaiters;
    readingWaiters.clear();
    for (const ReadingDone &done : waiters)
        done({outcome, QString()}, RemoteReading());
}
