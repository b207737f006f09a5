/*
 * Turns a client's byte stream into command lines, runs their commands one at a time and sends the
 * replies of a line together, joined by ';'. process() is the driving loop: takeLine() cuts and
 * parses a line, execute() matches each command to its handler, and finishLine() sends what was
 * gathered. A handler that has to wait sets wait, which stops the loop; the meter's callback ends
 * in meterDone() or overlappedDone(), which clear it and start the loop again. Those callbacks
 * hold the session through a QPointer, since it may be deleted before the meter answers.
 */
#include "scpisession.h"

#include "remotelock.h"
#include "scpierrors.h"
#include "scpireplies.h"

#include <QDebug>
#include <QPointer>

using namespace ScpiErrors;
using ScpiParameters::Numeric;

ScpiSession::ScpiSession(RemoteMeter *meter, RemoteLock *lock, quint64 id, const QString &peer,
                         QObject *parent)
    : QObject(parent)
    , meter(meter)
    , lock(lock)
    , clientId(id)
    , peerAddress(peer)
{ }

ScpiSession::~ScpiSession()
{
    // A client that goes away must not leave the lock held in its name, or the others would stay
    // shut out.
    lock->release(clientId);
}

void ScpiSession::receive(const QByteArray &bytes)
{
    // Appended without a check against inputLimit: the caller keeps to the bound by asking
    // wantsInput() first. Bytes that arrive during a wait stay here until the loop runs again.
    input += bytes;
    process();
}

void ScpiSession::setOutputBlocked(bool blocked)
{
    if (outputBlocked == blocked)
        return;
    outputBlocked = blocked;
    if (!blocked) {
        // Held commands run first, so that input has shrunk as far as it can before more is asked
        // for.
        process();
        emit readyForInput();
    }
}

bool ScpiSession::hasWork() const
{
    // An open line counts even when its last command has run, because its replies have not gone
    // out yet. While an overlong line is being dropped, a line end in the input only closes that
    // line and is no work.
    return wait != Wait::None || lineOpen || (!discardingLine && input.contains('\n'));
}

void ScpiSession::process()
{
    // A meter that finishes at once calls back into here; the loop below carries on.
    if (processing)
        return;
    processing = true;
    // Taken before the loop so that readyForInput is emitted from here only when input falls from
    // its bound to below it, not after every call.
    const bool couldTake = wantsInput();
    // Both conditions are looked at again before each command, since a handler may start a wait
    // and a slot connected to output() may block the session. The rest of the line then stays in
    // commands, with nextCommand marking where to go on.
    while (wait == Wait::None && !outputBlocked) {
        if (nextCommand < commands.size()) {
            // The index moves on before the handler runs, so a command that starts a wait is not
            // carried out again when the loop resumes. The reference stays good because commands
            // is replaced only from this loop, which is not entered twice.
            execute(commands.at(nextCommand++));
            continue;
        }
        // Reached only when no command of the line is left and no wait is on, so a reply that is
        // filled in late is complete before the line is sent.
        if (lineOpen)
            finishLine();
        if (!takeLine())
            break;
    }
    processing = false;
    if (!couldTake && wantsInput())
        emit readyForInput();
}

// Makes the next line that holds a command the current one and returns true, or returns false when
// input has no whole line left. Empty and overlong lines are passed over within the loop.
bool ScpiSession::takeLine()
{
    for (;;) {
        const int end = input.indexOf('\n');
        // The tail of an overlong line may come in several pieces. Each piece without a line end
        // is thrown away at once, so the line takes no memory; the first line end closes it and
        // normal reading goes on behind it.
        if (discardingLine) {
            if (end < 0) {
                input.clear();
                return false;
            }
            input.remove(0, end + 1);
            discardingLine = false;
            continue;
        }
        if (end < 0) {
            // One byte more may be the CR of a line end still on its way.
            if (input.size() > lineLimit + 1) {
                // With a limit of 4096, 4097 bytes without a line end may still become a valid
                // line, but 4098 cannot. The error is queued here, once, and the discarding that
                // follows adds no further one.
                queueError(InputBufferOverrun,
                           QStringLiteral("line longer than %1 bytes").arg(lineLimit));
                input.clear();
                discardingLine = true;
            }
            return false;
        }
        QByteArray line = input.left(end);
        input.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        // Measured after the CR is gone: 4096 bytes followed by CR LF pass, 4097 do not. The line
        // end has already been removed from input, so nothing is left to discard.
        if (line.size() > lineLimit) {
            queueError(InputBufferOverrun,
                       QStringLiteral("line longer than %1 bytes").arg(lineLimit));
            continue;
        }
        commands = ScpiParser::parseLine(line);
        if (commands.isEmpty())
            continue;
        nextCommand = 0;
        lineOpen = true;
        replies.clear();
        path.clear(); // each line starts at the root
        return true;
    }
}

void ScpiSession::finishLine()
{
    // The line is closed and its commands dropped before output() is emitted, so a slot that calls
    // hasWork() no longer sees this line. A line without replies sends nothing, not even a line
    // end.
    lineOpen = false;
    commands.clear();
    nextCommand = 0;
    if (replies.isEmpty())
        return;
    // Already bytes: joined once, not built as a string and converted.
    QByteArray line = replies.join(';');
    line += '\n';
    replies.clear();
    emit output(line);
}

void ScpiSession::reply(const QString &text)
{
    replies << text.toLatin1();
}

// Checks a command in a fixed order and runs its handler only when all checks pass. Each failure
// queues an error and ends this command alone; the rest of the line still runs.
void ScpiSession::execute(const ScpiCommand &command)
{
    if (command.error != 0) {
        queueError(command.error, command.text.left(40));
        return;
    }
    const std::optional<ScpiCommandSet::Match> match = ScpiCommandSet::match(command, path);
    if (!match) {
        queueError(UndefinedHeader, command.text.section(QLatin1Char(' '), 0, 0).left(40));
        return;
    }
    // The path moves on as soon as the header is recognised, even if the parameter or lock checks
    // below then fail, so later relative headers in the line resolve the same way. An unknown
    // header leaves it as it was.
    path = match->path;
    const QStringList &p = command.parameters;
    // One parameter at most, and none where the command takes none. Two parameters to a query that
    // takes one give the error and 9.91E37 as the reply.
    if (p.size() > (match->takesParameter ? 1 : 0)) {
        queueError(ParameterNotAllowed);
        // A query that takes a parameter answers whatever it was given.
        if (command.query && match->takesParameter)
            reply(ScpiReplies::notANumber());
        return;
    }
    // The setting branches of the handlers call parameters.first() without looking, and rely on
    // this check. Queries may come without a parameter, so they test for it themselves.
    if (match->takesParameter && !command.query && p.isEmpty()) {
        queueError(ParameterError, QStringLiteral("missing parameter"));
        return;
    }
    if (match->changesInstrument) {
        // The lock is tested before the instrument, so a client shut out by another learns of the
        // lock even when no instrument is open. Commands not marked as changing the instrument
        // skip both tests.
        if (lock->heldByOther(clientId)) {
            queueError(CommandProtected, QStringLiteral("locked by %1").arg(lock->holderPeer()));
            return;
        }
        if (!meter->isOpen()) {
            queueError(HardwareMissing, QStringLiteral("no instrument open"));
            return;
        }
    }
    (this->*match->handler)(command);
}

// The common commands.

void ScpiSession::identify(const ScpiCommand &)
{
    reply(identity());
}

void ScpiSession::reset(const ScpiCommand &)
{
    // This client's own state only: the instrument's settings are shared and stay.
    status.reset();
    // Disarmed so that a procedure still under way does not set the completion bit after the
    // reset. The overlapped count stays, because its callbacks are still to come and each will
    // take one off.
    opcArmed = false;
    lock->release(clientId);
}

void ScpiSession::clearStatus(const ScpiCommand &)
{
    status.clear();
    opcArmed = false;
}

// Shared by the two enable masks: the query answers the value passed in, the setting goes through
// the given member function of status. A parameter that cannot be read leaves the mask unchanged.
void ScpiSession::mask(const ScpiCommand &command, int value, void (ScpiStatus::*set)(int))
{
    if (command.query) {
        reply(QString::number(value));
        return;
    }
    const ScpiParameters::Value v = ScpiParameters::mask(command.parameters.first());
    if (!v.ok()) {
        queueError(v.error, v.detail);
        return;
    }
    (status.*set)(int(v.value));
}

void ScpiSession::eventEnable(const ScpiCommand &command)
{
    mask(command, status.eventEnable(), &ScpiStatus::setEventEnable);
}

void ScpiSession::serviceRequestEnable(const ScpiCommand &command)
{
    mask(command, status.serviceRequestEnable(), &ScpiStatus::setServiceRequestEnable);
}

void ScpiSession::eventStatus(const ScpiCommand &)
{
    reply(QString::number(status.takeEvents()));
}

void ScpiSession::statusByte(const ScpiCommand &)
{
    // A reply of this line before it is output queued for the client.
    reply(QString::number(status.statusByte(!replies.isEmpty())));
}

void ScpiSession::operationComplete(const ScpiCommand &command)
{
    if (!command.query) {
        opcArmed = true;
        // With nothing under way the operation is complete already, so the bit is set at once.
        // Otherwise opcArmed stays set until overlappedDone() sees the count reach zero.
        if (overlapped == 0) {
            status.setEvent(ScpiStatus::OperationComplete);
            opcArmed = false;
        }
        return;
    }
    if (overlapped == 0) {
        reply(QStringLiteral("1"));
        return;
    }
    // No reply is added yet. overlappedDone() adds the "1", and since no later command runs during
    // the wait, it still lands in its place in the line.
    wait = Wait::Overlapped;
    opcQueryWaiting = true;
}

void ScpiSession::waitToContinue(const ScpiCommand &)
{
    // Same wait as *OPC? but without opcQueryWaiting, so nothing is answered when it ends.
    if (overlapped > 0)
        wait = Wait::Overlapped;
}

void ScpiSession::selfTest(const ScpiCommand &)
{
    reply(meter->isOpen() ? QStringLiteral("0") : QStringLiteral("1"));
}

void ScpiSession::nextError(const ScpiCommand &)
{
    reply(status.takeError());
}

void ScpiSession::version(const ScpiCommand &)
{
    reply(QStringLiteral("1999.0"));
}

QString ScpiSession::identity()
{
    // With no instrument open the cached reply is passed by, so the identity of one that was
    // closed is not given out.
    if (!meter->isOpen())
        return ScpiReplies::identity(QString());
    const QString own = meter->identity();
    // Made again only when the instrument's text changes: its splits and joins were most of what
    // a *IDN? cost.
    if (identityReply.isNull() || own != identitySource) {
        identitySource = own;
        identityReply = ScpiReplies::identity(own);
    }
    return identityReply;
}

// The lock.

void ScpiSession::lockRequest(const ScpiCommand &)
{
    reply(lock->request(clientId, peerAddress) ? QStringLiteral("1") : QStringLiteral("0"));
}

void ScpiSession::lockRelease(const ScpiCommand &)
{
    if (lock->heldByOther(clientId)) {
        queueError(CommandProtected,
                   QStringLiteral("the lock is held by %1").arg(lock->holderPeer()));
        return;
    }
    lock->release(clientId);
}

void ScpiSession::lockOwner(const ScpiCommand &)
{
    reply(
        QStringLiteral("\"%1\"").arg(lock->isHeld() ? lock->holderPeer() : QStringLiteral("NONE")));
}

// Readings.

void ScpiSession::fetch(const ScpiCommand &)
{
    readingQuery(false);
}

void ScpiSession::read(const ScpiCommand &)
{
    readingQuery(true);
}

// Without fresh, answers at once from the state the meter holds. With fresh, asks the meter for a
// reading and holds the later commands until it comes.
void ScpiSession::readingQuery(bool fresh)
{
    const RemoteMeterState state = meter->state();
    if (!state.open) {
        queueError(HardwareMissing, QStringLiteral("no instrument open"));
        reply(ScpiReplies::notANumber());
        return;
    }
    if (!fresh) {
        if (!ScpiReplies::answers(state.reading)) {
            queueError(DataStale, QStringLiteral("no current reading"));
            reply(ScpiReplies::notANumber());
            return;
        }
        reply(ScpiReplies::reading(state.reading));
        return;
    }
    // The reply keeps its place among this line's replies.
    const int at = replies.size();
    // The not-a-number text goes in first and is overwritten only by a good reading, so the
    // failure branches need only queue their error. In "*IDN?;READ?" the index is 1; it stays
    // valid because the line cannot be finished or replaced during the wait.
    replies << ScpiReplies::notANumber().toLatin1();
    // Set before the call, because the meter may finish inside it; set afterwards, it would undo
    // meterDone() and the session would wait for good.
    wait = Wait::Meter;
    QPointer<ScpiSession> self(this);
    meter->takeReading([self, at](const RemoteResult &result, const RemoteReading &reading) {
        if (!self)
            return;
        if (result.outcome == RemoteResult::Confirmed && ScpiReplies::answers(reading))
            self->replies[at] = ScpiReplies::reading(reading).toLatin1();
        else if (result.outcome == RemoteResult::NoInstrument)
            self->queueError(HardwareMissing, QStringLiteral("no instrument open"));
        else if (result.outcome == RemoteResult::Unanswered)
            self->queueError(HardwareError, QStringLiteral("the instrument did not answer"));
        else
            self->queueError(DataStale, QStringLiteral("the instrument gave no reading"));
        self->meterDone();
    });
}

void ScpiSession::meterDone()
{
    // Cleared first, or process() would not run a single command. The commands it runs may start a
    // new wait, in which case settled() is left to the end of that one.
    wait = Wait::None;
    process();
    if (wait == Wait::None)
        emit settled();
}

// Settings.

bool ScpiSession::stateKnown(const RemoteMeterState &state, bool known, const char *what)
{
    // Queues at most one error: a closed instrument is reported as missing, not also as a value
    // that is not known.
    if (!state.open) {
        queueError(HardwareMissing, QStringLiteral("no instrument open"));
        return false;
    }
    if (!known)
        queueError(DataStale, QStringLiteral("the %1 is not known").arg(QLatin1String(what)));
    return known;
}

void ScpiSession::numeric(const ScpiCommand &command, Numeric which)
{
    const auto text = [which](double value) {
        switch (which) {
        case Numeric::Frequency:
            return ScpiReplies::frequency(value);
        case Numeric::Offset:
            return ScpiReplies::offset(value);
        case Numeric::Averaging:
            break;
        }
        return ScpiReplies::averaging(value);
    };
    // A query with a parameter asks for a limit, which does not depend on the meter's state and is
    // answered with no instrument open.
    if (command.query && !command.parameters.isEmpty()) {
        const ScpiParameters::Value limit
            = ScpiParameters::limit(which, command.parameters.first());
        if (!limit.ok())
            queueError(limit.error, limit.detail);
        reply(limit.ok() ? text(limit.value) : ScpiReplies::notANumber());
        return;
    }
    if (command.query) {
        const RemoteMeterState state = meter->state();
        std::optional<double> value;
        const char *what = "frequency";
        if (which == Numeric::Frequency) {
            value = state.frequencyHz;
        } else if (which == Numeric::Offset) {
            value = state.offsetDb;
            what = "offset";
        } else {
            if (state.averaging)
                value = *state.averaging;
            what = "averaging count";
        }
        // The value is dereferenced only when stateKnown() returned true, which needs it to be
        // present.
        reply(stateKnown(state, value.has_value(), what) ? text(*value)
                                                         : ScpiReplies::notANumber());
        return;
    }
    const ScpiParameters::Value v = ScpiParameters::setting(which, command.parameters.first());
    if (!v.ok()) {
        queueError(v.error, v.detail);
        return;
    }
    const double value = v.value;
    startSetting(command, true, [this, which, value](RemoteMeter::Done done) {
        if (which == Numeric::Frequency)
            meter->setFrequency(value, done);
        else if (which == Numeric::Offset)
            meter->setOffset(value, done);
        else
            meter->setAveraging(int(value), done);
    });
}

void ScpiSession::frequency(const ScpiCommand &command)
{
    numeric(command, Numeric::Frequency);
}

void ScpiSession::offset(const ScpiCommand &command)
{
    numeric(command, Numeric::Offset);
}

void ScpiSession::averaging(const ScpiCommand &command)
{
    numeric(command, Numeric::Averaging);
}

void ScpiSession::relative(const ScpiCommand &command)
{
    if (command.query) {
        const RemoteMeterState state = meter->state();
        // The false branch has its error queued by stateKnown() already and only adds the reply.
        if (!stateKnown(state, state.relative.has_value(), "relative state")) {
            reply(ScpiReplies::notANumber());
            return;
        }
        reply(*state.relative ? QStringLiteral("1") : QStringLiteral("0"));
        return;
    }
    const QString &value = command.parameters.first();
    const std::optional<bool> on = ScpiParameters::boolean(value);
    if (!on) {
        queueError(ParameterError, value.left(40));
        return;
    }
    startSetting(command, false,
                 [this, on](RemoteMeter::Done done) { meter->setRelative(*on, done); });
}

void ScpiSession::powerUnit(const ScpiCommand &command)
{
    if (command.query) {
        const RemoteMeterState state = meter->state();
        const bool known = state.unit != RemotePowerUnit::Unknown;
        if (stateKnown(state, known, "power unit") && state.unit == RemotePowerUnit::Watt)
            reply(QStringLiteral("W"));
        else
            reply(QStringLiteral("DBM"));
        return;
    }
    const QString &value = command.parameters.first();
    const QString word = value.toUpper();
    if (word != QLatin1String("DBM") && word != QLatin1String("W")) {
        queueError(ParameterError, value.left(40));
        return;
    }
    const RemotePowerUnit unit
        = word == QLatin1String("W") ? RemotePowerUnit::Watt : RemotePowerUnit::DBm;
    startSetting(command, false,
                 [this, unit](RemoteMeter::Done done) { meter->setPowerUnit(unit, done); });
}

// Starts a setting and holds this client's later commands until its result is in, so a query
// behind it in the line runs after the setting has ended. A refusal becomes DataOutOfRange for a
// numeric setting and ExecutionError for the others.
void ScpiSession::startSetting(const ScpiCommand &command, bool numeric,
                               const std::function<void(RemoteMeter::Done)> &start)
{
    qInfo().noquote() << QStringLiteral("remote %1: %2").arg(peerAddress, command.text);
    wait = Wait::Meter;
    QPointer<ScpiSession> self(this);
    // Copies for the callback, which may run after the command and the session are gone; the log
    // lines are written even then.
    const QString text = command.text;
    const QString peer = peerAddress;
    start([self, text, peer, numeric](const RemoteResult &result) {
        switch (result.outcome) {
        case RemoteResult::Confirmed:
            break;
        case RemoteResult::Refused:
            qInfo().noquote()
                << QStringLiteral("remote %1: %2 refused: %3").arg(peer, text, result.answer);
            if (self)
                self->queueError(numeric ? DataOutOfRange : ExecutionError,
                                 QStringLiteral("%1: the instrument answered %2")
                                     .arg(text.left(40), result.answer));
            break;
        case RemoteResult::Unanswered:
            qInfo().noquote() << QStringLiteral("remote %1: %2 not answered").arg(peer, text);
            if (self)
                self->queueError(
                    HardwareError,
                    QStringLiteral("%1: the instrument did not answer").arg(text.left(40)));
            break;
        case RemoteResult::NoInstrument:
            if (self)
                self->queueError(HardwareMissing, QStringLiteral("no instrument open"));
            break;
        }
        if (self)
            self->meterDone();
    });
}

// Procedures: they run on while later commands go on.

void ScpiSession::zero(const ScpiCommand &command)
{
    const QString &value = command.parameters.first();
    if (value.toUpper() != QLatin1String("ONCE")) {
        queueError(ParameterError, value.left(40));
        return;
    }
    startProcedure(command, [this](RemoteMeter::Done done) { meter->zero(peerAddress, done); });
}

void ScpiSession::calibrate(const ScpiCommand &command)
{
    startProcedure(command,
                   [this](RemoteMeter::Done done) { meter->calibrate(peerAddress, done); });
}

void ScpiSession::startProcedure(const ScpiCommand &command,
                                 const std::function<void(RemoteMeter::Done)> &start)
{
    qInfo().noquote() << QStringLiteral("remote %1: %2").arg(peerAddress, command.text);
    // Counted before the start, since the callback may run inside it and takes the count down
    // again. wait is left alone, which is what lets later commands go on.
    ++overlapped;
    QPointer<ScpiSession> self(this);
    const QString text = command.text;
    const QString peer = peerAddress;
    start([self, text, peer](const RemoteResult &result) {
        if (result.outcome != RemoteResult::Confirmed)
            qInfo().noquote() << QStringLiteral("remote %1: %2 failed: %3")
                                     .arg(peer, text,
                                          result.answer.isEmpty() ? QStringLiteral("no result")
                                                                  : result.answer);
        if (!self)
            return;
        switch (result.outcome) {
        case RemoteResult::Confirmed:
            break;
        case RemoteResult::Refused:
            self->queueError(
                ExecutionError,
                QStringLiteral("%1: the instrument answered %2").arg(text.left(40), result.answer));
            break;
        case RemoteResult::Unanswered:
            self->queueError(
                HardwareError,
                QStringLiteral("%1: no result from the instrument").arg(text.left(40)));
            break;
        case RemoteResult::NoInstrument:
            self->queueError(HardwareMissing, QStringLiteral("no instrument open"));
            break;
        }
        self->overlappedDone();
    });
}

void ScpiSession::overlappedDone()
{
    // With a zero and a calibration under way, the first result takes the count from 2 to 1 and
    // returns; the second brings it to 0 and releases whoever waits. A failed procedure counts as
    // finished too.
    if (--overlapped > 0)
        return;
    if (opcArmed) {
        status.setEvent(ScpiStatus::OperationComplete);
        opcArmed = false;
    }
    // Nobody may be waiting, or the session may be held by a setting or reading, whose own
    // callback has to end that wait.
    if (wait != Wait::Overlapped)
        return;
    if (opcQueryWaiting)
        reply(QStringLiteral("1"));
    opcQueryWaiting = false;
    meterDone();
}
