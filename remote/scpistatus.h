#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// One client's status model as IEEE 488.2 has it: the error queue, the standard event status
// register with its enable mask, and the service request enable mask, and the status byte made
// from them. Plain bookkeeping: the session tells it what happened.
class ScpiStatus
{
public:
    static constexpr int queueLimit = 20;

    // Bits of the standard event status register.
    enum EventBit {
        OperationComplete = 0x01,
        QueryError = 0x04,
        DeviceError = 0x08,
        ExecutionErrorBit = 0x10,
        CommandErrorBit = 0x20,
    };
    // Bits of the status byte.
    enum StatusBit {
        ErrorAvailable = 0x04,
        MessageAvailable = 0x10,
        EventSummary = 0x20,
        RequestService = 0x40,
    };

    // Queues an error and sets its event bit; past the queue's bound the last place says that
    // errors were lost.
    void queueError(int code, const QString &detail = QString());
    // The oldest error as SYSTem:ERRor? gives it, or "0,No error".
    QString takeError();
    void setEvent(EventBit bit) { esr |= bit; }

    // *ESR?: the register, then cleared.
    int takeEvents();
    int eventEnable() const { return ese; }
    void setEventEnable(int mask) { ese = mask & 0xff; }
    int serviceRequestEnable() const { return sre; }
    // Bit 6 cannot request service of itself: it is not kept.
    void setServiceRequestEnable(int mask) { sre = mask & 0xff & ~RequestService; }
    // *STB?, with whether output waits for the client.
    int statusByte(bool messageAvailable) const;

    // *CLS: the queue and the event register; the enable masks stay.
    void clear();
    // *RST of this client's own state: everything.
    void reset();

private:
    QVector<QPair<int, QString>> errors; // code, entry
    int esr = 0;
    int ese = 0;
    int sre = 0;
};
