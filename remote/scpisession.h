#pragma once

#include "remotemeter.h"
#include "scpicommandset.h"
#include "scpihandlers.h"
#include "scpiparameters.h"
#include "scpiparser.h"
#include "scpistatus.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QVector>

#include <functional>

class RemoteLock;

// One client's conversation: its input framed into lines, its parser state (the current path),
// and its commands carried out in order against the meter, its status model (ScpiStatus) kept.
// Knows no socket: bytes go in through receive() and replies leave through output(), so that it
// is tested alone; the server gives it the socket.
//
// A setting, READ? and MEASure? hold this client's later commands until the meter is done;
// zero and calibration run on while later commands go on, and *OPC, *OPC? and *WAI wait for
// them. Nothing a client sends reaches the instrument but through the commands of
// ScpiCommandSet.
class ScpiSession : public QObject, private ScpiHandlers
{
    Q_OBJECT

public:
    // A line longer than this (its line end not counted) is dropped whole with -363.
    static constexpr int lineLimit = 4096;
    static constexpr int errorQueueLimit = ScpiStatus::queueLimit;
    // Input held before the server stops reading from this client.
    static constexpr int inputLimit = 2 * lineLimit;

    ScpiSession(RemoteMeter *meter, RemoteLock *lock, quint64 id, const QString &peer,
                QObject *parent = nullptr);
    ~ScpiSession() override;

    quint64 id() const { return clientId; }
    QString peer() const { return peerAddress; }

    void receive(const QByteArray &bytes);
    // False while the input held is at its bound: the server then leaves the rest in the socket.
    bool wantsInput() const { return input.size() < inputLimit; }
    // While the client does not read its replies, no further command is carried out.
    void setOutputBlocked(bool blocked);

    // Waiting for the meter or a procedure on this client's behalf: a reply is still to come.
    bool awaitingMeter() const { return wait != Wait::None; }
    // Commands received and not yet carried out to their end (a whole line in the input
    // counts; a line without its line end does not).
    bool hasWork() const;
    // The error queue and status registers, for a serial poll (VXI-11's device_readstb).
    const ScpiStatus &statusModel() const { return status; }

    // Bits of the standard event status register.
    enum EventBit {
        OperationComplete = ScpiStatus::OperationComplete,
        QueryError = ScpiStatus::QueryError,
        DeviceError = ScpiStatus::DeviceError,
        ExecutionErrorBit = ScpiStatus::ExecutionErrorBit,
        CommandErrorBit = ScpiStatus::CommandErrorBit,
    };

signals:
    void output(const QByteArray &bytes);
    // It took input and can take more (after waiting for the meter or for its reader).
    void readyForInput();
    // A wait for the meter ended and what could be carried out since has been.
    void settled();

private:
    enum class Wait { None, Meter, Overlapped };

    void process();
    bool takeLine();
    void finishLine();
    void execute(const ScpiCommand &command);
    void reply(const QString &text);
    void queueError(int code, const QString &detail = QString())
    {
        status.queueError(code, detail);
    }

    // ScpiHandlers.
    void identify(const ScpiCommand &command) override;
    void reset(const ScpiCommand &command) override;
    void clearStatus(const ScpiCommand &command) override;
    void eventEnable(const ScpiCommand &command) override;
    void eventStatus(const ScpiCommand &command) override;
    void statusByte(const ScpiCommand &command) override;
    void serviceRequestEnable(const ScpiCommand &command) override;
    void operationComplete(const ScpiCommand &command) override;
    void waitToContinue(const ScpiCommand &command) override;
    void selfTest(const ScpiCommand &command) override;
    void nextError(const ScpiCommand &command) override;
    void version(const ScpiCommand &command) override;
    void fetch(const ScpiCommand &command) override;
    void read(const ScpiCommand &command) override;
    void frequency(const ScpiCommand &command) override;
    void offset(const ScpiCommand &command) override;
    void averaging(const ScpiCommand &command) override;
    void relative(const ScpiCommand &command) override;
    void powerUnit(const ScpiCommand &command) override;
    void zero(const ScpiCommand &command) override;
    void calibrate(const ScpiCommand &command) override;
    void lockRequest(const ScpiCommand &command) override;
    void lockRelease(const ScpiCommand &command) override;
    void lockOwner(const ScpiCommand &command) override;

    // The numeric settings: the query (with MIN, MAX or DEF, or the instrument's value) or the
    // setting.
    void numeric(const ScpiCommand &command, ScpiParameters::Numeric which);
    void mask(const ScpiCommand &command, int value, void (ScpiStatus::*set)(int));
    // Whether the instrument can be asked: open, and known where its value is wanted.
    bool stateKnown(const RemoteMeterState &state, bool known, const char *what);
    void startSetting(const ScpiCommand &command, bool numeric,
                      const std::function<void(RemoteMeter::Done)> &start);
    void startProcedure(const ScpiCommand &command,
                        const std::function<void(RemoteMeter::Done)> &start);
    void readingQuery(bool fresh);
    void overlappedDone();
    void meterDone();

    QString identity();

    RemoteMeter *meter;
    RemoteLock *lock;
    const quint64 clientId;
    const QString peerAddress;

    QByteArray input;
    bool discardingLine = false;
    QVector<ScpiCommand> commands; // of the line being carried out
    int nextCommand = 0;
    bool lineOpen = false;
    QList<QByteArray> replies; // of the line being carried out, as they go out (Latin-1)
    QStringList path;
    QString identitySource; // the instrument's text that identityReply was made from
    QString identityReply;

    Wait wait = Wait::None;
    bool opcQueryWaiting = false; // the Overlapped wait is an *OPC? (it answers "1")
    bool processing = false;
    bool outputBlocked = false;
    int overlapped = 0; // zero and calibration under way
    bool opcArmed = false; // *OPC: set OperationComplete once nothing is under way

    ScpiStatus status;
};
