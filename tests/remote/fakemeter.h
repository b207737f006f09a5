/*
 * Implements RemoteMeter in memory, so a test can drive a server without an instrument and decide
 * when and how each operation ends. Setters, zero and calibration go through operation(), which
 * notes the call and then finishes it with nextResult or puts it in held. Readings take another
 * path: they always wait in heldReadings until answerReadings() is called. A new value reaches
 * meter only with a Confirmed result, and before the callback runs, so a callback that asks for
 * state() sees it.
 */
#pragma once

#include "remotemeter.h"

#include <QStringList>
#include <QVector>

// A meter for the server's tests: its state set by the test, every operation noted, and each
// finished at once as the test says (confirmed by default) or held until the test finishes it.
class FakeMeter : public RemoteMeter
{
public:
    RemoteMeterState meter;
    QStringList calls; // "FREQ 2400000000", "ZERO", "READ", ...
    // Looked at when an operation starts. Clearing it doesn't finish those already held.
    bool holdOperations = false;
    // Stays in force for each later operation until the test changes it.
    RemoteResult nextResult;
    // Oldest first. finishHeld() takes from the front and needs at least one entry.
    QVector<Done> held;
    QVector<ReadingDone> heldReadings;

    FakeMeter()
    {
        meter.open = true;
        meter.identity = QStringLiteral("OMX731 RF Power Meter,SN-1,FW 2.0");
        meter.frequencyHz = 50e6;
        meter.offsetDb = 0.0;
        meter.averaging = 16;
        meter.relative = false;
        meter.unit = RemotePowerUnit::DBm;
        meter.reading = reading(-23.57);
    }

    static RemoteReading reading(double dBm)
    {
        RemoteReading r;
        r.valid = true;
        r.dBm = dBm;
        r.unit = RemotePowerUnit::DBm;
        return r;
    }

    RemoteMeterState state() const override { return meter; }

    void setFrequency(double hertz, Done done) override
    {
        // Format 'f' with no decimals writes whole hertz without an exponent, so 2.4e9 is noted as
        // "FREQ 2400000000".
        operation(QStringLiteral("FREQ %1").arg(hertz, 0, 'f', 0), done,
                  [=] { meter.frequencyHz = hertz; });
    }
    void setOffset(double dB, Done done) override
    {
        operation(QStringLiteral("OFFS %1").arg(dB), done, [=] { meter.offsetDb = dB; });
    }
    void setAveraging(int count, Done done) override
    {
        operation(QStringLiteral("AVER %1").arg(count), done, [=] { meter.averaging = count; });
    }
    void setRelative(bool on, Done done) override
    {
        operation(QStringLiteral("REL %1").arg(on), done, [=] { meter.relative = on; });
    }
    void setPowerUnit(RemotePowerUnit unit, Done done) override
    {
        operation(QStringLiteral("UNIT %1").arg(unit == RemotePowerUnit::Watt ? "W" : "DBM"), done,
                  [=] { meter.unit = unit; });
    }
    void zero(const QString &, Done done) override
    {
        operation(QStringLiteral("ZERO"), done, [] {});
    }
    void calibrate(const QString &, Done done) override
    {
        operation(QStringLiteral("CAL"), done, [] {});
    }
    void takeReading(ReadingDone done) override
    {
        calls << QStringLiteral("READ");
        heldReadings << done;
    }

    // Finishes the oldest held operation.
    void finishHeld(const RemoteResult &result = RemoteResult()) { held.takeFirst()(result); }
    void answerReadings(const RemoteReading &reading)
    {
        // The list is copied and cleared before the callbacks run, so a reading asked for by a
        // callback waits for the next answer and doesn't change the list being walked.
        const QVector<ReadingDone> waiting = heldReadings;
        heldReadings.clear();
        for (const ReadingDone &done : waiting)
            done(RemoteResult(), reading);
    }

private:
    template<typename Apply> void operation(const QString &call, const Done &done, Apply apply)
    {
        calls << call;
        if (holdOperations) {
            // Holds copies of both callables, since the references passed in are gone when the
            // test finishes the operation.
            held << [done, apply](const RemoteResult &result) {
                if (result.outcome == RemoteResult::Confirmed)
                    apply();
                done(result);
            };
            return;
        }
        if (nextResult.outcome == RemoteResult::Confirmed)
            apply();
        done(nextResult);
    }
};
