#pragma once

#include "remotemeter.h"
#include "scpicommandset.h"
#include "scpiparser.h"

#include <QByteArray>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVector>

class RemoteLock;

// One client's conversation: its input framed into lines, its parser state (the current path),
// its error queue and status registers, and its commands carried out in order against the
// meter. Knows no socket: bytes go in through receive() and replies leave through output(), so
// that it is tested alone; the server gives it the socket.
//
// A setting, READ? and MEASure? hold this client's later commands until the meter is done;
// zero and calibration run on while later commands go on, and *OPC, *OPC? and *WAI wait for
// them. Nothing a client sends reaches the instrument but through the commands of
// ScpiCommandSet.
class ScpiSession : public QObject
{
    Q_OBJECT

public:
    // A line longer than this (its line end not counted) is dropped whole with -363.
    static constexpr int lineLimit = 4096;
    static constexpr int errorQueueLimit = 20;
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

    // Bits of the standard event status register.
    enum EventBit {
        OperationComplete = 0x01,
        QueryError = 0x04,
        DeviceError = 0x08,
        ExecutionErrorBit = 0x10,
        CommandErrorBit = 0x20,
    };

signals:
    void output(const QByteArray &bytes);
    // It took input and can take more (after waiting for the meter or for its reader).
    void readyForInput();

private:
    enum class Wait { None, Meter, Overlapped };

    void process();
    bool takeLine();
    void finishLine();
    void execute(const ScpiCommand &command);
    void executeMatched(const ScpiCommand &command, ScpiCommandSet::Id id);
    void reply(const QString &text);
    void queueError(int code, const QString &detail = QString());

    // Settings and procedures.
    void setting(const ScpiCommand &command, ScpiCommandSet::Id id);
    void startSetting(const ScpiCommand &command, bool numeric,
                      const std::function<void(RemoteMeter::Done)> &start);
    void startProcedure(const ScpiCommand &command,
                        const std::function<void(RemoteMeter::Done)> &start);
    void settingQuery(ScpiCommandSet::Id id);
    void readingQuery(bool fresh);
    void overlappedDone();
    void meterDone();

    QString identity();
    int statusByte() const;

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

    QVector<QPair<int, QString>> errors; // code, entry
    int esr = 0;
    int ese = 0;
    int sre = 0;
};
