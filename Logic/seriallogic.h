#pragma once

#include "instrumentfrequency.h"
#include "linereceiver.h"
#include "linkresult.h"

#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QSerialPort>
#include <QString>

#include <functional>

class QTimer;

// The one link to the instrument over a serial port.
//
// Nothing here waits on the port: a command is written and returns at once; its reply line is
// taken when readyRead() brings it, and the write and read waits are timers. One exchange is in
// flight at a time; what is asked meanwhile runs after it, in the order asked. Values reach the
// caller through the update... signals, problems through errors(), and each operation given a
// LinkDone ends in exactly one LinkResult. The zero and calibration results arrive on their own,
// while awaitingAsyncResult is up and no exchange is in flight.
//
// The link keeps no connection state of its own: whether it is usable is whether the port is open.
class SerialLogic : public QObject
{
    Q_OBJECT

public:
    explicit SerialLogic(QObject *parent = nullptr);
    ~SerialLogic() override;

    bool openPort(const QString &port, const int &baudRate);
    // Ends what is in flight and queued (Stopped, no value taken); the port closes 1000 ms later.
    void closePort();
    bool isOpen() const;
    QString portName() const;
    // An exchange is in flight or waits for one.
    bool isBusy() const { return operationRunning || !operations.isEmpty(); }
    // Ends what is in flight and queued with Stopped; the port stays as it is.
    void stopAll();

    // Waits of one exchange. The instrument's figures are the defaults; tests shorten them. The
    // read wait bounds one whole read, however the reply trickles in.
    void setTimeouts(int writeTimeoutMs, int readTimeoutMs);
    int writeTimeout() const { return writeTimeoutMs; }
    int readTimeout() const { return readTimeoutMs; }

    // No more than this many bytes (NULs included) are received while waiting for one line end:
    // a device that streams without newlines ends the read.
    static constexpr int receiveBufferLimit = LineReceiver::byteLimit;

    // The older frequency form's number: the frequency in GHz with at least two decimals and
    // every digit it needs ("2.40", "0.0075").
    static QString olderFrequencyText(const InstrumentFrequency &frequency);

    // Whether a setting's read-back line shows the instrument holds what was asked.
    using HoldsAsked = std::function<bool(const QString &readBackLine)>;

    // The operations of the slots below, each ending in done. A query is Confirmed by a usable
    // value, Refused by a reply line without one; a setting by what its own reply line said (its
    // read-back follows within the same operation); a zero or calibration once the command is
    // written, its result coming later through the signals.
    // readWaitMs: this exchange's read wait instead of the link's (a reading that takes longer,
    // an identity asked again and again while an instrument boots); -1 for the link's.
    void queryIDN(const LinkDone &done, int readWaitMs = -1);
    void queryFrequency(const LinkDone &done);
    void setFrequency(const QString &value, const QString &unit, const LinkDone &done);
    void queryOffset(const LinkDone &done);
    void setOffset(const double &value, const LinkDone &done);
    void queryPowerUnit(const LinkDone &done);
    void setPowerUnit(const QString &unit, const LinkDone &done);
    void queryMeasureState(const LinkDone &done);
    void setMeasureState(const QString &state, const LinkDone &done);
    void queryAverageCount(const LinkDone &done);
    void setAverageCount(const int &count, const LinkDone &done);
    void readMesureData(const LinkDone &done, int readWaitMs = -1);
    void setZero(const LinkDone &done);
    void calibrate(const LinkDone &done);

signals:
    void errors(QString err);
    void updateIDN(QString idn);
    void updateFrequency(double value, QString unit);
    void updateFrequency(double value); // part of the interface; never emitted
    void updateOffset(double value);
    void updatePowUnit(QString unit);
    void updateMeasureState(QString state);
    void updateAverageCount(int count);
    void updatePower(double dialValue, QString power);
    // The measurement is beyond the sensor's range (+1 over, -1 under), with the instrument's
    // display text; the no-reading updatePower of the same poll follows.
    void updateOverRange(int range, QString display);
    void updateSetSuccess(QString str); // never emitted
    void updateSetFailed(QString str); // never emitted
    void displayLog(QString log);
    void updateIP(QString IP); // never emitted
    void updateSetZeroSuccess();
    void updateSetZeroFailed();
    void updateCalibrationSuccess();
    void updateCalibrationFailed();
    void updateProcedureUnrecognised(QString line); // a zero or calibration answered by no result
    // The line that answered a zero or calibration, as the instrument spelt it, just before the
    // result's own signal.
    void procedureAnswered(QString line);
    void updateWait(int flag); // never emitted
    // A blocking exchange got no reply line within its wait (or the line overflowed) while the
    // port stayed open; command is the request without its line end. The window counts these to
    // tell a silent instrument from a slow one.
    void readTimedOut(QString command);
    // A setting the instrument did not confirm, in any form tried: refused (its query then read
    // the value it holds back) or unanswered. command is the setting as first sent, without its
    // line end.
    void settingNotConfirmed(QString command);
    // The reply line a setting got, confirming or not; for callers that pass a refusal on.
    void settingReplied(QString reply);
    // The last operation ended and none waits.
    void idle();

public slots:
    void delayClose();

    void queryIDN();
    void queryFrequency();
    void setFrequency(const QString &value, const QString &unit);
    void setFrequency(const double &value);
    void queryOffset();
    void setOffset(const double &value);
    void queryPowerUnit();
    void setPowerUnit(const QString &unit);
    void queryMeasureState();
    void setMeasureState(const QString &state);
    void queryAverageCount();
    void setAverageCount(const int &count);

    void readMesureData();
    void setZero();
    void calibrate();

private slots:
    bool readData(QString &str);
    void readDataSlot();
    void bytesWrittenSlot();
    void writeTimedOutSlot();
    void readTimedOutSlot();
    void portErrorSlot(QSerialPort::SerialPortError error);

private:
    // How one exchange (a command and its reply line) ended. Lost: the port failed after the
    // command went out; Written: a command that takes no reply line went out whole.
    enum class Reply { Line, NoLine, NotSent, Lost, Written };
    using ReplyHandler = std::function<void(Reply, const QString &line)>;
    using Body = std::function<void()>;

    // Queues one operation; body starts its exchanges and ends in finishOperation().
    void submit(const Body &body, const LinkDone &done);
    void startNextOperation();
    void finishOperation(const LinkResult &result);
    // The result of an operation that could not send: the link's error, or the port closed.
    LinkResult notSentResult() const;

    // Writes cmd and takes the first line not stale for header (empty: a setting's).
    void exchange(const QByteArray &cmd, const QString &header, const ReplyHandler &then);
    // Writes cmd; then ends in Written once it is out, or reads its reply line.
    void send(const QByteArray &cmd, bool readsReply, const ReplyHandler &then);
    void endExchange(Reply reply, const QString &line);
    bool writeCommand(const QByteArray &cmd);
    void takeReplyLine();
    void takeAsyncResult();

    // How a step within an operation hands on its result; operationEnd() ends the operation.
    using Finish = std::function<void(const LinkResult &)>;
    Finish operationEnd();
    // A query: value reads the reply line and emits it, true when usable.
    void query(const QByteArray &cmd, const QString &header,
               const std::function<bool(const QString &)> &value, const Finish &finish);
    using Query = void (SerialLogic::*)(const Finish &);
    void askIdentity(const Finish &finish);
    void askFrequency(const Finish &finish);
    void askOffset(const Finish &finish);
    void askPowerUnit(const Finish &finish);
    void askMeasureState(const Finish &finish);
    void askAverageCount(const Finish &finish);
    bool emitIdentity(const QString &text);
    bool emitFrequency(const QString &text);
    bool emitOffset(const QString &text);
    bool emitPowerUnit(const QString &text);
    bool emitMeasureState(const QString &text);
    bool emitAverageCount(const QString &text);

    // A setting and its read-back; a refused frequency is tried in the older form first.
    // holdsAsked judges an answer that is no confirmation by the read-back; olderForm, when the
    // read-back shows the setting was not taken, sends it in another form instead of ending.
    void setting(const QString &cmd, const Query &readBack, const HoldsAsked &holdsAsked,
                 const std::function<void()> &olderForm = {});
    // firstCmd: the setting as first sent, which the reports name; empty when this is it.
    void sendOlderFrequency(const InstrumentFrequency &frequency, const QString &firstCmd);
    // Ends a setting: whatever the instrument answered, its query shows the value it holds now.
    // An unanswered setting asks nothing more of a silent instrument.
    void finishSetting(Reply reply, const QString &line, const QString &cmd,
                       const Query &readBack, const HoldsAsked &holdsAsked,
                       const std::function<void()> &olderForm = {});
    void procedure(const QByteArray &cmd);
    void discardStaleInput();
    void dispatchAsyncResult(const QString &line);

    QSerialPort *serialPort = nullptr;
    QTimer *closeTimer = nullptr;
    QTimer *writeTimer = nullptr;
    QTimer *readTimer = nullptr;
    LineReceiver receiveBuffer;
    bool awaitingAsyncResult = false;
    QString lastRequest; // the request whose reply is being read, for readTimedOut
    QString lastError; // the latest errors() text, for an operation that could not send
    int writeTimeoutMs = 3000;
    int readTimeoutMs = 5000;
    int nextReadWaitMs = -1; // the exchange being started waits this long instead, when set

    struct Operation
    {
        Body body;
        LinkDone done;
    };
    QQueue<Operation> operations;
    bool operationRunning = false;
    bool nextScheduled = false;
    LinkDone currentDone;
    // The exchange in flight: its header, and what its end does. While the stale input is
    // drained and the command written, what arrives stays in the port: the reply is read once
    // the command is out, as the instrument cannot answer before.
    enum class Phase { Idle, Draining, Writing, Reading };
    Phase phase = Phase::Idle;
    bool readsReply = true;
    QString expectedHeader;
    ReplyHandler replyHandler;
};
