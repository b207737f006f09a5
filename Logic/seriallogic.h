#pragma once

#include "instrumentfrequency.h"
#include "linereceiver.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

class QTimer;

// The one link to the instrument over a serial port.
//
// Every exchange is a blocking request in the calling (GUI) thread: a command is written, then
// one reply line is awaited. Values reach the caller only through the update... signals and
// problems only through errors(); the link shows nothing itself. Only the zero and calibration
// results arrive asynchronously, through the port's readyRead() while awaitingAsyncResult is up.
//
// The link keeps no connection state of its own: whether it is usable is whether the port is open.
class SerialLogic : public QObject
{
    Q_OBJECT

public:
    explicit SerialLogic(QObject *parent = nullptr);
    ~SerialLogic() override;

    bool openPort(const QString &port, const int &baudRate);
    void closePort();
    bool isOpen() const;
    QString portName() const;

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
    void updateSetSuccess(QString str); // never emitted
    void updateSetFailed(QString str); // never emitted
    void displayLog(QString log);
    void updateIP(QString IP); // never emitted
    void updateSetZeroSuccess();
    void updateSetZeroFailed();
    void updateCalibrationSuccess();
    void updateCalibrationFailed();
    void updateProcedureUnrecognised(QString line); // a zero or calibration answered by no result
    void updateWait(int flag); // never emitted
    // A blocking exchange got no reply line within its wait (or the line overflowed) while the
    // port stayed open; command is the request without its line end. The window counts these to
    // tell a silent instrument from a slow one.
    void readTimedOut(QString command);
    // A setting the instrument did not confirm, in any form tried: refused (its query then read
    // the value it holds back) or unanswered. command is the setting as first sent, without its
    // line end.
    void settingNotConfirmed(QString command);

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
    void portErrorSlot(QSerialPort::SerialPortError error);

private:
    bool sendCmd(const QByteArray &cmd);

    // A blocking exchange: ends any wait for an asynchronous result, then sends.
    bool sendRequest(const QByteArray &cmd);
    // Sends a query and reads the reply line that carries its header; false when either step
    // failed.
    bool exchange(const QByteArray &cmd, const QString &header, QString &reply);
    // Reads one line within one read wait, passing over stale lines (see
    // ReplyRules::isStaleLine); an empty header is a setting's.
    bool readReply(const QString &header, QString &str);

    enum class SettingReply { NotSent, Unanswered, Confirmed, Refused };
    // Sends a setting and reads its reply line.
    SettingReply sendSetting(const QString &cmd);
    SettingReply sendOlderFrequency(const InstrumentFrequency &frequency);
    // Ends a setting: whatever the instrument answered, confirmed or not, its query shows the
    // value it holds now. An unanswered setting asks nothing more of a silent instrument.
    void finishSetting(SettingReply reply, const QString &cmd, void (SerialLogic::*query)());
    void discardStaleInput();
    void dispatchAsyncResult(const QString &line);

    QSerialPort *serialPort = nullptr;
    QTimer *closeTimer = nullptr;
    LineReceiver receiveBuffer;
    bool awaitingAsyncResult = false;
    QString lastRequest; // the request whose reply is being read, for readTimedOut
    int writeTimeoutMs = 3000;
    int readTimeoutMs = 5000;
};
