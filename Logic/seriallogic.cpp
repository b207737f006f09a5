#include "seriallogic.h"

#include "openfailure.h"
#include "replyrules.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QScopedValueRollback>
#include <QTimer>

using namespace ReplyRules;

namespace {

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

SerialLogic::SerialLogic(QObject *parent)
    : QObject(parent)
    , serialPort(new QSerialPort(this))
    , closeTimer(new QTimer(this))
{
    // The port's own buffer is bounded too, so a device that streams while nobody reads cannot
    // fill memory; the port resumes reading as soon as its buffer is emptied.
    serialPort->setReadBufferSize(receiveBufferLimit);
    closeTimer->setSingleShot(true);
    closeTimer->setInterval(1000);
    connect(closeTimer, SIGNAL(timeout()), this, SLOT(delayClose()));
    connect(serialPort, SIGNAL(readyRead()), this, SLOT(readDataSlot()));
    connect(serialPort, SIGNAL(errorOccurred(QSerialPort::SerialPortError)), this,
            SLOT(portErrorSlot(QSerialPort::SerialPortError)));
}

SerialLogic::~SerialLogic() = default;

bool SerialLogic::openPort(const QString &port, const int &baudRate)
{
    qInfo() << QStringLiteral("Open port: %1, baud rate: %2").arg(port).arg(baudRate);
    emit displayLog(QStringLiteral("Open serial port"));

    // A close requested for the previous session must not end this one, nor may a zero or
    // calibration result it was waiting for be taken as this one's.
    closeTimer->stop();
    awaitingAsyncResult = false;
    if (serialPort->isOpen())
        serialPort->close();
    receiveBuffer.clear();

    serialPort->setPortName(port);
    if (!serialPort->open(QIODevice::ReadWrite)) {
        // The first line as it always was; the reason on a line of its own.
        const QString reason = OpenFailure::reasonText(OpenFailure::classify(*serialPort),
                                                       serialPort->errorString());
        qWarning() << "failed to open" << port << serialPort->errorString() << "-" << reason;
        emit errors(QStringLiteral("Failed to open %1").arg(port) + QLatin1Char('\n') + reason);
        return false;
    }
    serialPort->setBaudRate(baudRate, QSerialPort::AllDirections);
    serialPort->setParity(QSerialPort::NoParity);
    serialPort->setDataBits(QSerialPort::Data8);
    serialPort->setStopBits(QSerialPort::OneStop);
    serialPort->setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

void SerialLogic::closePort()
{
    emit displayLog(QStringLiteral("Close serial port"));
    // A result that comes after the operator closed the port belongs to no one.
    awaitingAsyncResult = false;
    closeTimer->start();
}

void SerialLogic::delayClose()
{
    awaitingAsyncResult = false;
    // QSerialPort reports closing a closed port as an error; there is nothing to close then.
    if (serialPort->isOpen())
        serialPort->close();
}

bool SerialLogic::isOpen() const
{
    return serialPort->isOpen();
}

QString SerialLogic::portName() const
{
    return serialPort->portName();
}

void SerialLogic::setTimeouts(int writeTimeoutMs, int readTimeoutMs)
{
    this->writeTimeoutMs = qMax(0, writeTimeoutMs);
    this->readTimeoutMs = qMax(0, readTimeoutMs);
}

bool SerialLogic::sendCmd(const QByteArray &cmd)
{
    qDebug() << "send cmd: " << cmd << cmd.size();
    emit displayLog(QString::fromLatin1(cmd));

    if (!serialPort->isOpen()) {
        emit errors(tr("Please open the serial port first."));
        return false;
    }

    discardStaleInput();
    if (!serialPort->isOpen())
        return false; // the port failed while draining; portErrorSlot has reported it

    serialPort->write(cmd);
    if (serialPort->waitForBytesWritten(writeTimeoutMs))
        return true;
    // A port that failed during the wait is closed and already reported: say it only once.
    if (!serialPort->isOpen())
        return false;
    // What is still unsent must not go out later, just before the next command, where the
    // instrument would act on it and its reply would shift every later one.
    qDebug() << "drop unsent bytes: " << serialPort->bytesToWrite();
    serialPort->clear(QSerialPort::Output);
    emit errors(tr("Failed to send cmd."));
    return false;
}

bool SerialLogic::sendRequest(const QByteArray &cmd)
{
    // A blocking exchange reads its own reply; a zero or calibration result that arrives later
    // must not be taken for it, nor be dispatched in the middle of it.
    if (awaitingAsyncResult) {
        qDebug() << "stop waiting for the zero or calibration result";
        awaitingAsyncResult = false;
    }
    lastRequest = QString::fromLatin1(cmd).trimmed();
    return sendCmd(cmd);
}

void SerialLogic::discardStaleInput()
{
    // Whatever arrived before this command (a partial line of a timed-out read, a line nobody
    // asked for) cannot be its reply. The asynchronous path stays out of the draining, so an
    // old result line is not dispatched as the answer to a new zero or calibration.
    const QScopedValueRollback<bool> holdAsyncPath(awaitingAsyncResult, false);

    QByteArray unread = serialPort->readAll();
    // Bytes still in the driver have not reached the port's buffer yet; take them as well, but
    // never more than one buffer's worth from a device that keeps streaming.
    while (unread.size() <= receiveBufferLimit && serialPort->waitForReadyRead(0))
        unread += serialPort->readAll();

    if (receiveBuffer.isEmpty() && unread.isEmpty())
        return;
    // Logged where the operator can see it: lines nobody asked for tell of a confused link.
    qInfo() << "discard unread input before the next command:" << receiveBuffer.text() << unread;
    receiveBuffer.clear();
}

bool SerialLogic::readData(QString &str)
{
    return readReply(QString(), str);
}

bool SerialLogic::readReply(const QString &header, QString &str)
{
    // One deadline for the whole read: a device that sends a byte now and then without a line
    // end must not hold the caller for longer than one wait.
    const QDeadlineTimer deadline(readTimeoutMs);
    for (;;) {
        if (!serialPort->isOpen())
            return false;
        if (serialPort->bytesAvailable() <= 0
            && (deadline.hasExpired()
                || !serialPort->waitForReadyRead(int(deadline.remainingTime())))) {
            if (serialPort->isOpen()) {
                qDebug() << "Read time out";
                emit readTimedOut(lastRequest);
            } else {
                qDebug() << "Read ended: the serial port was closed";
            }
            return false;
        }
        receiveBuffer.append(serialPort->readAll());
        qDebug() << "read data: " << receiveBuffer.text();

        if (receiveBuffer.takeReply(header, str))
            return true;
        if (receiveBuffer.overflowed()) {
            emit readTimedOut(lastRequest);
            return false;
        }
        if (deadline.hasExpired()) {
            qDebug() << "Read time out";
            emit readTimedOut(lastRequest);
            return false;
        }
    }
}

void SerialLogic::readDataSlot()
{
    // Ordinary replies stay in the port for the synchronous read.
    if (!awaitingAsyncResult)
        return;

    receiveBuffer.append(serialPort->readAll());
    qDebug() << "read data async: " << receiveBuffer.text();

    QString line;
    if (receiveBuffer.takeReply(procedureHeader(), line))
        dispatchAsyncResult(line);
    else
        receiveBuffer.overflowed(); // the wait goes on; the operator's countdown ends it
}

void SerialLogic::dispatchAsyncResult(const QString &line)
{
    // Lowered before emitting: a receiver that runs a nested event loop must not see a
    // second line dispatched.
    awaitingAsyncResult = false;

    switch (procedureResult(line)) {
    case ProcedureResult::CalibrationSucceeded:
        emit updateCalibrationSuccess();
        break;
    case ProcedureResult::CalibrationFailed:
        emit updateCalibrationFailed();
        break;
    case ProcedureResult::ZeroSucceeded:
        emit updateSetZeroSuccess();
        break;
    case ProcedureResult::ZeroFailed:
        emit updateSetZeroFailed();
        break;
    case ProcedureResult::None:
        // The instrument will not send a result after another answer; waiting on is futile.
        emit updateProcedureUnrecognised(line);
        break;
    }
}

void SerialLogic::portErrorSlot(QSerialPort::SerialPortError error)
{
    // Time-outs of the blocking waits and errors of a failed open are handled where they occur.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (!serialPort->isOpen())
        return;

    // A vanished device keeps the port readable for ever: unless it is closed here, inside the
    // notification, the port reports the same error again at once and the thread spins. Closing
    // from here is safe: the port deletes its notifier through the event dispatcher's own
    // unregistering, and a blocking wait in progress returns false and finds the port closed.
    const QString name = serialPort->portName();
    qWarning() << "serial port failed:" << name << serialPort->errorString();
    serialPort->close();
    closeTimer->stop();
    receiveBuffer.clear();
    awaitingAsyncResult = false;
    emit errors(tr("The serial port %1 stopped working and has been closed. "
                   "Check the connection and open the port again.")
                    .arg(name));
}

bool SerialLogic::exchange(const QByteArray &cmd, const QString &header, QString &reply)
{
    if (!sendRequest(cmd))
        return false;
    QString line;
    if (!readReply(header, line))
        return false;
    reply = line.remove(QLatin1Char('\n'));
    return true;
}

SerialLogic::SettingReply SerialLogic::sendSetting(const QString &cmd)
{
    if (!sendRequest(cmd.toLatin1()))
        return SettingReply::NotSent;
    QString reply;
    if (!readData(reply))
        return SettingReply::Unanswered;
    emit settingReplied(reply);
    return confirmsSetting(reply) ? SettingReply::Confirmed : SettingReply::Refused;
}

void SerialLogic::finishSetting(SettingReply reply, const QString &cmd,
                                void (SerialLogic::*query)())
{
    // A port that failed during the exchange has been reported and closed.
    if (reply == SettingReply::NotSent || !serialPort->isOpen())
        return;
    if (reply != SettingReply::Unanswered)
        (this->*query)();
    if (reply != SettingReply::Confirmed && serialPort->isOpen()) {
        qDebug() << "setting not confirmed: " << cmd.trimmed();
        emit settingNotConfirmed(cmd.trimmed());
    }
}

void SerialLogic::queryIDN()
{
    QString text;
    if (!exchange(QByteArrayLiteral("*IDN?\n"), idnHeader(), text))
        return;
    emit updateIDN(identity(text));
}

void SerialLogic::queryFrequency()
{
    QString text;
    if (!exchange(QByteArrayLiteral("FREQ?\n"), frequencyHeader(), text))
        return;
    const std::optional<InstrumentFrequency> reply = frequency(text);
    if (!reply) {
        // A bare number is reported with no unit: the value is told, but not what it measures.
        if (const std::optional<double> bare = frequencyWithoutUnit(text)) {
            qDebug() << "read frequency without unit: " << *bare;
            emit updateFrequency(*bare, QString());
            return;
        }
        qDebug() << "no frequency in reply: " << text;
        return;
    }
    qDebug() << "read frequency: " << reply->valueText() << reply->unitText();
    emit updateFrequency(reply->value(), reply->unitText());
}

void SerialLogic::setFrequency(const QString &value, const QString &unit)
{
    qDebug() << "send frequency: " << value << unit;
    const QString cmd = QStringLiteral("FREQ %1%2\n").arg(value, unit);
    SettingReply reply = sendSetting(cmd);
    // Older firmware refuses the unit and takes the frequency in GHz as a bare number. An
    // instrument that did not answer at all is silent, not old: it is not asked again.
    if (reply == SettingReply::Refused) {
        const std::optional<InstrumentFrequency::Unit> known
            = InstrumentFrequency::unitFromText(unit);
        // Only the units a setting takes have an older form; "Hz" never had one.
        const std::optional<InstrumentFrequency> asked
            = known && InstrumentFrequency::settingUnits().contains(*known)
            ? InstrumentFrequency::fromValueText(value, *known)
            : std::optional<InstrumentFrequency>();
        if (asked)
            reply = sendOlderFrequency(*asked);
    }
    finishSetting(reply, cmd, &SerialLogic::queryFrequency);
}

void SerialLogic::setFrequency(const double &value)
{
    const InstrumentFrequency asked(value, InstrumentFrequency::Unit::GHz);
    finishSetting(sendOlderFrequency(asked),
                  QStringLiteral("FREQ %1").arg(olderFrequencyText(asked)),
                  &SerialLogic::queryFrequency);
}

QString SerialLogic::olderFrequencyText(const InstrumentFrequency &frequency)
{
    // Two decimals, as the older firmware is known to take them, and every further digit the
    // frequency needs: 7.5 MHz is "0.0075", never "0.01".
    QString text = frequency.valueText(InstrumentFrequency::Unit::GHz);
    if (text.isEmpty())
        return QStringLiteral("nan");
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        text += QStringLiteral(".00");
    else if (text.size() - point - 1 < 2)
        text += QString(2 - (text.size() - point - 1), QLatin1Char('0'));
    return text;
}

SerialLogic::SettingReply SerialLogic::sendOlderFrequency(const InstrumentFrequency &frequency)
{
    const QString text = olderFrequencyText(frequency);
    qDebug() << "send old frequency: " << text;
    return sendSetting(QStringLiteral("FREQ %1\n").arg(text));
}

void SerialLogic::queryOffset()
{
    QString text;
    if (!exchange(QByteArrayLiteral("OFFS?\n"), offsetHeader(), text))
        return;
    const std::optional<double> value = offset(text);
    if (!value) {
        qDebug() << "no offset in reply: " << text;
        return;
    }
    emit updateOffset(*value);
}

void SerialLogic::setOffset(const double &value)
{
    const QString cmd = QStringLiteral("OFFS %1\n").arg(twoDecimals(value));
    finishSetting(sendSetting(cmd), cmd, &SerialLogic::queryOffset);
}

void SerialLogic::queryPowerUnit()
{
    QString text;
    if (!exchange(QByteArrayLiteral("UNIT:POW?\n"), powerUnitHeader(), text))
        return;
    emit updatePowUnit(powerUnit(text));
}

void SerialLogic::setPowerUnit(const QString &unit)
{
    const QString cmd = QStringLiteral("UNIT:POW %1\n").arg(unit);
    finishSetting(sendSetting(cmd), cmd, &SerialLogic::queryPowerUnit);
}

void SerialLogic::queryMeasureState()
{
    QString text;
    if (!exchange(QByteArrayLiteral("REL?\n"), measureStateHeader(), text))
        return;
    emit updateMeasureState(measureState(text));
}

void SerialLogic::setMeasureState(const QString &state)
{
    const QString cmd = QStringLiteral("REL %1\n").arg(state);
    finishSetting(sendSetting(cmd), cmd, &SerialLogic::queryMeasureState);
}

void SerialLogic::queryAverageCount()
{
    QString text;
    if (!exchange(QByteArrayLiteral("AVER:COUN?\n"), averageCountHeader(), text))
        return;
    const std::optional<int> count = averageCount(text);
    if (!count) {
        qDebug() << "no averaging count in reply: " << text;
        return;
    }
    emit updateAverageCount(*count);
}

void SerialLogic::setAverageCount(const int &count)
{
    const QString cmd = QStringLiteral("AVER:COUN %1\n").arg(count);
    finishSetting(sendSetting(cmd), cmd, &SerialLogic::queryAverageCount);
}

void SerialLogic::readMesureData()
{
    if (!sendRequest(QByteArrayLiteral("GET?\n")))
        return;

    // 100.0 with an empty text tells the window that no valid reading was obtained.
    PowerReading reading;
    QString line;
    if (readReply(measurementHeader(), line)) {
        reading = measurement(line);
        if (!isReading(reading.dialValue, reading.text))
            qDebug() << "no reading in reply: " << line;
    }
    emit updatePower(reading.dialValue, reading.text);
}

void SerialLogic::setZero()
{
    // Raised before the write, so a result that arrives at once is not missed.
    awaitingAsyncResult = true;
    if (!sendCmd(QByteArrayLiteral("CAL:ZERO\n")))
        awaitingAsyncResult = false;
}

void SerialLogic::calibrate()
{
    awaitingAsyncResult = true;
    if (!sendCmd(QByteArrayLiteral("CAL\n")))
        awaitingAsyncResult = false;
}
