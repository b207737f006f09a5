/*
 * Carries a remote client's operations out on the meter control and gives the results back in the
 * server's terms. Settings and procedures pass one check for an open instrument, then go to the
 * control with a wrapped callback. Readings take another way: their callbacks collect in one list,
 * and the next poll result, a lost or silent instrument, or the deadline answers the whole list at
 * once.
 */
#include "controlremotemeter.h"

#include "linkresult.h"
#include "metercontrol.h"
#include "remotefields.h"
#include "remotestate.h"

#include <QTimer>

ControlRemoteMeter::ControlRemoteMeter(MeterControl *control, QObject *parent)
    : RemoteMeter(parent)
    , control(control)
    , readingTimer(new QTimer(this))
{
    readingTimer->setSingleShot(true);
    connect(readingTimer, &QTimer::timeout, this,
            [this] { answerWaiters({RemoteResult::Unanswered, QString()}, RemoteReading()); });
    connect(control, &MeterControl::polled, this, &ControlRemoteMeter::polledSlot);
    const auto gone = [this] {
        answerWaiters({RemoteResult::NoInstrument, QString()}, RemoteReading());
    };
    connect(control, &MeterControl::lost, this, gone);
    connect(control, &MeterControl::silent, this, gone);
    // After a procedure the poll resumes; whoever waits for a reading gets the first one.
    connect(control, &MeterControl::procedureEnded, this, [this] {
        if (!waiters.isEmpty())
            this->control->pollNow();
    });
}

RemoteResult ControlRemoteMeter::remoteResult(const LinkResult &result)
{
    switch (result.outcome) {
    case LinkResult::Confirmed:
        return {RemoteResult::Confirmed, result.answer};
    case LinkResult::Refused:
        return {RemoteResult::Refused, result.answer};
    case LinkResult::Unanswered:
        return {RemoteResult::Unanswered, QString()};
    case LinkResult::LinkLost:
    case LinkResult::Stopped:
        break;
    }
    return {RemoteResult::NoInstrument, QString()};
}

RemoteMeterState ControlRemoteMeter::state() const
{
    return remoteStateOf(control->state(), control->isOpen());
}

bool ControlRemoteMeter::isOpen() const
{
    return control->isOpen();
}

QString ControlRemoteMeter::identity() const
{
    return control->isOpen() ? control->state().identity() : QString();
}

// True means done has already been called, so the caller must return without passing it on, or it
// would be answered twice.
bool ControlRemoteMeter::refuseWithoutInstrument(const Done &done) const
{
    if (control->isOpen())
        return false;
    done({RemoteResult::NoInstrument, QString()});
    return true;
}

namespace {

// The wrapper holds its own copy of done, which has to outlive the client's call.
LinkDone toRemote(const RemoteMeter::Done &done)
{
    return [done](const LinkResult &result) { done(ControlRemoteMeter::remoteResult(result)); };
}

} // namespace

void ControlRemoteMeter::setFrequency(double hertz, Done done)
{
    if (refuseWithoutInstrument(done))
        return;
    // As the panel's field would send it: "2.4" "GHz", no trailing zeros.
    const InstrumentFrequency field = fieldFrequency(hertz);
    // The value was rounded to whole kHz before its unit was chosen: 1234567 Hz becomes 1235000
    // Hz.
    control->setFrequency(field.valueText(), field.unitText(), toRemote(done));
}

void ControlRemoteMeter::setOffset(double dB, Done done)
{
    if (!refuseWithoutInstrument(done))
        control->setOffset(dB, toRemote(done));
}

void ControlRemoteMeter::setAveraging(int count, Done done)
{
    if (!refuseWithoutInstrument(done))
        control->setAverageCount(count, toRemote(done));
}

void ControlRemoteMeter::setRelative(bool on, Done done)
{
    if (!refuseWithoutInstrument(done))
        control->setRelative(on, toRemote(done));
}

void ControlRemoteMeter::setPowerUnit(RemotePowerUnit unit, Done done)
{
    // The control gets true for everything but Watt, so Unknown is sent just as DBm is.
    if (!refuseWithoutInstrument(done))
        control->setPowerUnit(unit != RemotePowerUnit::Watt, toRemote(done));
}

void ControlRemoteMeter::zero(const QString &client, Done done)
{
    if (!refuseWithoutInstrument(done))
        control->zero(client, MeterControl::procedureWaitMs, toRemote(done));
}

void ControlRemoteMeter::calibrate(const QString &client, Done done)
{
    if (!refuseWithoutInstrument(done))
        control->calibrate(client, MeterControl::procedureWaitMs, toRemote(done));
}

void ControlRemoteMeter::takeReading(ReadingDone done)
{
    if (!control->isOpen()) {
        done({RemoteResult::NoInstrument, QString()}, RemoteReading());
        return;
    }
    waiters << done;
    // The first waiter starts the deadline and later ones share it: one that joins 4 s in waits at
    // most the remaining 6 s.
    if (!readingTimer->isActive())
        readingTimer->start(readingWaitMs);
    // Out of the client's call; the poll that comes next answers when one is under way.
    QTimer::singleShot(0, this, [this] {
        // A poll result or a lost instrument may have answered everyone before this runs; then no
        // extra poll is asked for.
        if (!waiters.isEmpty())
            control->pollNow();
    });
}

void ControlRemoteMeter::polledSlot(const LinkResult &result)
{
    if (waiters.isEmpty())
        return;
    if (result.outcome == LinkResult::Confirmed) {
        // The reading comes from the control's state, not from the link result. One neither valid
        // nor beyond range is answered as Refused with an empty text.
        const RemoteReading reading = remoteReadingOf(control->state());
        // Beyond range is an answer too: the client gets SCPI's overload value.
        answerWaiters(reading.valid || reading.overRange != 0
                          ? RemoteResult{RemoteResult::Confirmed, QString()}
                          : RemoteResult{RemoteResult::Refused, QString()},
                      reading);
        return;
    }
    answerWaiters(remoteResult(result), RemoteReading());
}

void ControlRemoteMeter::answerWaiters(const RemoteResult &result, const RemoteReading &reading)
{
    // Timer and list are cleared before the callbacks run: one that asks for a reading again joins
    // a fresh list with a full deadline, and is not called a second time by this loop.
    readingTimer->stop();
    const QList<ReadingDone> waiting = waiters;
    waiters.clear();
    for (const ReadingDone &done : waiting)
        done(result, reading);
}
