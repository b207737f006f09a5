/*
 * Keeps one client's error queue and event bits and works out the status byte from them on demand.
 * Queued errors also mark the event register, and the masks decide which events reach the summary
 * and request bits.
 */
#include "scpistatus.h"

#include "scpierrors.h"

using namespace ScpiErrors;

namespace {

int eventBitOf(int code)
{
    if (code <= -100 && code > -200)
        return ScpiStatus::CommandErrorBit;
    if (code <= -200 && code > -300)
        return ScpiStatus::ExecutionErrorBit;
    if (code <= -300 && code > -400)
        return ScpiStatus::DeviceError;
    if (code <= -400 && code > -500)
        return ScpiStatus::QueryError;
    return 0;
}

} // namespace

void ScpiStatus::queueError(int code, const QString &detail)
{
    // The event bit is set even when the queue is full and the entry itself is lost.
    esr |= eventBitOf(code);
    if (errors.size() >= queueLimit) {
        errors.last() = {QueueOverflow, entry(QueueOverflow)};
        return;
    }
    errors.append({code, entry(code, detail)});
}

QString ScpiStatus::takeError()
{
    if (errors.isEmpty())
        return entry(NoError);
    return errors.takeFirst().second;
}

int ScpiStatus::takeEvents()
{
    const int events = esr;
    esr = 0;
    return events;
}

int ScpiStatus::statusByte(bool messageAvailable) const
{
    int stb = 0;
    if (!errors.isEmpty())
        stb |= ErrorAvailable;
    if (messageAvailable)
        stb |= MessageAvailable;
    if (esr & ese)
        stb |= EventSummary;
    // Comes last, as it tests the bits gathered above.
    if (stb & sre)
        stb |= RequestService;
    return stb;
}

void ScpiStatus::clear()
{
    errors.clear();
    esr = 0;
}

void ScpiStatus::reset()
{
    clear();
    ese = sre = 0;
}
