#include "seriallogic.h"

#include "openfailure.h"
#include "replyrules.h"

#include <QDebug>
#include <QScopedValueRollback>
#include <QTimer>

#include <cmath>

using namespace ReplyRules;

namespace {

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

QTimer *singleShotTimer(QObject *parent)
{
    auto *timer = new QTimer(parent);
    timer->setSingleShot(true);
    return timer;
}

} // namespace

SerialLogic::SerialLogic(QObject *parent)
    : QObject(parent)
    , serialPort(new QSerialPort(this))
    , closeTimer(singleShotTimer(this))
    , writeTimer(singleShotTimer(this))
    , readTimer(singleShotTimer(this))
{
    // The port's own buffer is bounded too, so a device that streams while nobody reads cannot
    // fill memory; the port resumes reading as soon as its buffer is emptied.
    serialPort->setReadBufferSize(receiveBufferLimit);
    closeTimer->setInterval(1000);
    connect(closeTimer, SIGNAL(timeout()), this, SLOT(delayClose()));
    connect(writeTimer, SIGNAL(timeout()), this, SLOT(writeTimedOutSlot()));
    connect(readTimer, SIGNAL(timeout()), this, SLOT(readTimedOutSlot()));
    connect(serialPort, SIGNAL(readyRead()), this, SLOT(readDataSlot()));
    connect(serialPort, SIGNAL(bytesWritten(qint64)), this, SLOT(bytesWrittenSlot()));
    connect(serialPort, SIGNAL(errorOccurred(QSerialPort::SerialPortError)), this,
            SLOT(portErrorSlot(QSerialPort::SerialPortError)));
}

SerialLogic::~SerialLogic()
{
    // Nobody may be called back from a link that is going.
    operations.clear();
    currentDone = nullptr;
    replyHandler = nullptr;
}

bool SerialLogic::openPort(const QString &port, const int &baudRate)
{
    qInfo() << QStringLiteral("Open port: %1, baud rate: %2").arg(port).arg(baudRate);
    emit displayLog(QStringLiteral("Open serial port"));

    // A close requested for the previous session must not end this one, nor may a zero or
    // calibration result it was waiting for, or a reply it was reading, be taken as this one's.
    closeTimer->stop();
    awaitingAsyncResult = false;
    stopAll();
    if (serialPort->isOpen())
        serialPort->close();
    receiveBuffer.clear();

    serialPort->setPortName(port);
    if (!serialPort->open(QIODevice::ReadWrite)) {
        // The first line as it always was; the reason on a line of its own.
        const QString reason = OpenFailure::reasonText(OpenFailure::classify(*serialPort),
                                                       serialPort->errorString());
        qWarning() << "failed to open" << port << serialPort->errorString() << "-" << reason;
        lastError = QStringLiteral("Failed to open %1").arg(port) + QLatin1Char('\n') + reason;
        emit errors(lastError);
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
    // A result that comes after the operator closed the port belongs to no one, and neither
    // does the reply of an exchange still in flight.
    awaitingAsyncResult = false;
    stopAll();
    closeTimer->start();
}

void SerialLogic::delayClose()
{
    awaitingAsyncResult = false;
    stopAll();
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

void SerialLogic::stopAll()
{
    if (!operationRunning && operations.isEmpty())
        return;
    if (phase != Phase::Idle)
        qDebug() << "exchange given up: " << lastRequest;
    phase = Phase::Idle;
    writeTimer->stop();
    readTimer->stop();
    replyHandler = nullptr;
    // Taken out first: a caller told may queue anew, which then runs as usual.
    QList<LinkDone> told;
    if (operationRunning && currentDone)
        told << currentDone;
    operationRunning = false;
    currentDone = nullptr;
    while (!operations.isEmpty()) {
        const Operation dropped = operations.dequeue();
        if (dropped.done)
            told << dropped.done;
    }
    for (const LinkDone &done : told)
        done({LinkResult::Stopped, QString()});
    if (!isBusy())
        emit idle();
}

void SerialLogic::submit(const Body &body, const LinkDone &done)
{
    operations.enqueue({body, done});
    startNextOperation();
}

void SerialLogic::startNextOperation()
{
    if (operationRunning || operations.isEmpty())
        return;
    const Operation next = operations.dequeue();
    operationRunning = true;
    currentDone = next.done;
    next.body();
}

void SerialLogic::finishOperation(const LinkResult &result)
{
    if (!operationRunning)
        return;
    const LinkDone done = currentDone;
    currentDone = nullptr;
    operationRunning = false;
    if (done)
        done(result);
    if (operationRunning)
        return; // done started the next one itself
    if (operations.isEmpty()) {
        emit idle();
        return;
    }
    // In a turn of its own, so that a long queue never deepens the stack.
    if (nextScheduled)
        return;
    nextScheduled = true;
    QTimer::singleShot(0, this, [this] {
        nextScheduled = false;
        startNextOperation();
    });
}

LinkResult SerialLogic::notSentResult() const
{
    return {LinkResult::LinkLost,
            lastError.isEmpty() ? QStringLiteral("the serial port is closed") : lastError};
}

bool SerialLogic::writeCommand(const QByteArray &cmd)
{
    qDebug() << "send cmd: " << cmd << cmd.size();
    emit displayLog(QString::fromLatin1(cmd));

    if (!serialPort->isOpen()) {
        lastError = tr("Please open the serial port first.");
        emit errors(lastError);
        return false;
    }

    discardStaleInput();
    if (!serialPort->isOpen())
        return false; // the port failed while draining; portErrorSlot has reported it

    phase = Phase::Writing;
    if (serialPort->write(cmd) != cmd.size())
        qDebug() << "write took less than the command";
    return true;
}

void SerialLogic::exchange(const QByteArray &cmd, const QString &header, const ReplyHandler &then)
{
    // A zero or calibration result that arrives later must not be taken for this exchange's
    // reply, nor be dispatched in the middle of it.
    if (awaitingAsyncResult) {
        qDebug() << "stop waiting for the zero or calibration result";
        awaitingAsyncResult = false;
    }
    expectedHeader = header;
    send(cmd, true, then);
}

void SerialLogic::send(const QByteArray &cmd, bool readsReply, const ReplyHandler &then)
{
    lastRequest = QString::fromLatin1(cmd).trimmed();
    this->readsReply = readsReply;
    replyHandler = then;
    // Not idle while draining either: a port that fails then ends this exchange.
    phase = Phase::Draining;
    if (!writeCommand(cmd)) {
        // portErrorSlot may have ended the exchange already.
        if (phase != Phase::Idle)
            endExchange(Reply::NotSent, QString());
        return;
    }
    if (phase != Phase::Writing)
        return;
    writeTimer->start(writeTimeoutMs);
    bytesWrittenSlot();
}

void SerialLogic::bytesWrittenSlot()
{
    if (phase != Phase::Writing || serialPort->bytesToWrite() > 0)
        return;
    writeTimer->stop();
    if (!readsReply) {
        endExchange(Reply::Written, QString());
        return;
    }
    // Written: the read wait starts now and bounds the whole read, however the reply trickles in.
    phase = Phase::Reading;
    readTimer->start(nextReadWaitMs >= 0 ? nextReadWaitMs : readTimeoutMs);
    nextReadWaitMs = -1;
    takeReplyLine();
}

void SerialLogic::writeTimedOutSlot()
{
    if (phase != Phase::Writing)
        return;
    // What is still unsent must not go out later, just before the next command, where the
    // instrument would act on it and its reply would shift every later one.
    qDebug() << "drop unsent bytes: " << serialPort->bytesToWrite();
    serialPort->clear(QSerialPort::Output);
    lastError = tr("Failed to send cmd.");
    emit errors(lastError);
    if (phase == Phase::Writing)
        endExchange(Reply::NotSent, QString());
}

void SerialLogic::readTimedOutSlot()
{
    if (phase != Phase::Reading)
        return;
    qDebug() << "Read time out";
    emit readTimedOut(lastRequest);
    if (phase == Phase::Reading)
        endExchange(Reply::NoLine, QString());
}

void SerialLogic::endExchange(Reply reply, const QString &line)
{
    phase = Phase::Idle;
    nextReadWaitMs = -1;
    writeTimer->stop();
    readTimer->stop();
    const ReplyHandler then = replyHandler;
    replyHandler = nullptr;
    if (then)
        then(reply, line);
}

void SerialLogic::takeReplyLine()
{
    if (serialPort->bytesAvailable() > 0) {
        receiveBuffer.append(serialPort->readAll());
        qDebug() << "read data: " << receiveBuffer.text();
    }
    QString line;
    // The port may tell of the reply before it tells that the command left: what came before the
    // command was discarded, so either way the line answers it.
    if (receiveBuffer.takeReply(expectedHeader, line, lastRequest)) {
        endExchange(Reply::Line, line.remove(QLatin1Char('\n')));
        return;
    }
    if (receiveBuffer.overflowed()) {
        emit readTimedOut(lastRequest);
        if (phase != Phase::Idle)
            endExchange(Reply::NoLine, QString());
    }
}

bool SerialLogic::readData(QString &str)
{
    // What the port holds now, for a caller outside an exchange; never waits.
    if (serialPort->bytesAvailable() > 0)
        receiveBuffer.append(serialPort->readAll());
    return receiveBuffer.takeReply(QString(), str);
}

void SerialLogic::discardStaleInput()
{
    // Whatever arrived before this command (a partial line of a timed-out read, a line nobody
    // asked for) cannot be its reply. The asynchronous path stays out of the draining, so an
    // old result line is not dispatched as the answer to a new zero or calibration.
    const QScopedValueRollback<bool> holdAsyncPath(awaitingAsyncResult, false);

    QByteArray unread = serialPort->readAll();
    // Bytes still in the driver have not reached the port's buffer yet; take them as well (a
    // wait of 0 only looks), but never more than one buffer's worth from a device that keeps
    // streaming.
    while (unread.size() <= receiveBufferLimit && serialPort->waitForReadyRead(0))
        unread += serialPort->readAll();

    if (receiveBuffer.isEmpty() && unread.isEmpty())
        return;
    // Logged where the operator can see it: lines nobody asked for tell of a confused link.
    qInfo() << "discard unread input before the next command:" << receiveBuffer.text() << unread;
    receiveBuffer.clear();
}

void SerialLogic::readDataSlot()
{
    // While draining, what comes is the discard's to log; while a zero or calibration command is
    // written, its result waits in the port until the command is out.
    if (phase == Phase::Reading || (phase == Phase::Writing && readsReply)) {
        takeReplyLine();
        return;
    }
    // Between exchanges what comes stays in the port: the discard before the next command logs
    // it. Only a zero or calibration result is taken as it comes.
    if (phase == Phase::Idle && awaitingAsyncResult)
        takeAsyncResult();
}

void SerialLogic::takeAsyncResult()
{
    receiveBuffer.append(serialPort->readAll());
    qDebug() << "read data async: " << receiveBuffer.text();

    QString line;
    if (receiveBuffer.takeReply(procedureHeader(), line, lastRequest))
        dispatchAsyncResult(line);
    else
        receiveBuffer.overflowed(); // the wait goes on; the operator's countdown ends it
}

void SerialLogic::dispatchAsyncResult(const QString &line)
{
    // Lowered before emitting: a receiver that runs a nested event loop must not see a
    // second line dispatched.
    awaitingAsyncResult = false;
    emit procedureAnswered(line);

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
    // Errors of a failed open are handled where they occur.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError
        && error != QSerialPort::WriteError)
        return;
    if (!serialPort->isOpen())
        return;

    // A vanished device keeps the port readable for ever: unless it is closed here, inside the
    // notification, the port reports the same error again at once and the thread spins. Closing
    // from here is safe: the port deletes its notifier through the event dispatcher's own
    // unregistering.
    const QString name = serialPort->portName();
    qWarning() << "serial port failed:" << name << serialPort->errorString();
    serialPort->close();
    closeTimer->stop();
    receiveBuffer.clear();
    awaitingAsyncResult = false;
    lastError = tr("The serial port %1 stopped working and has been closed. "
                   "Check the connection and open the port again.")
                    .arg(name);
    // Reported once, before the exchange in flight and the queued ones end: each of them finds
    // the port closed and adds no report of its own.
    emit errors(lastError);
    if (phase != Phase::Idle)
        endExchange(phase == Phase::Reading ? Reply::Lost : Reply::NotSent, QString());
    if (operations.isEmpty())
        return; // the last one, if any, said idle() as it ended
    const LinkResult lost = notSentResult();
    QList<LinkDone> told;
    while (!operations.isEmpty()) {
        const Operation dropped = operations.dequeue();
        if (dropped.done)
            told << dropped.done;
    }
    for (const LinkDone &done : told)
        done(lost);
    if (!isBusy())
        emit idle();
}

// Queries.

void SerialLogic::query(const QByteArray &cmd, const QString &header,
                        const std::function<bool(const QString &)> &value, const Finish &finish)
{
    exchange(cmd, header, [this, value, finish](Reply reply, const QString &line) {
        switch (reply) {
        case Reply::NotSent:
        case Reply::Lost:
        case Reply::Written:
            finish(notSentResult());
            return;
        case Reply::NoLine:
            finish({LinkResult::Unanswered, QString()});
            return;
        case Reply::Line:
            finish(value(line) ? LinkResult{LinkResult::Confirmed, line}
                               : LinkResult{LinkResult::Refused, line});
            return;
        }
    });
}

SerialLogic::Finish SerialLogic::operationEnd()
{
    return [this](const LinkResult &result) { finishOperation(result); };
}

void SerialLogic::askIdentity(const Finish &finish)
{
    query("*IDN?\n", idnHeader(), [this](auto &t) { return emitIdentity(t); }, finish);
}

void SerialLogic::askFrequency(const Finish &finish)
{
    query("FREQ?\n", frequencyHeader(), [this](auto &t) { return emitFrequency(t); }, finish);
}

void SerialLogic::askOffset(const Finish &finish)
{
    query("OFFS?\n", offsetHeader(), [this](auto &t) { return emitOffset(t); }, finish);
}

void SerialLogic::askPowerUnit(const Finish &finish)
{
    query("UNIT:POW?\n", powerUnitHeader(), [this](auto &t) { return emitPowerUnit(t); }, finish);
}

void SerialLogic::askMeasureState(const Finish &finish)
{
    query("REL?\n", measureStateHeader(), [this](auto &t) { return emitMeasureState(t); },
          finish);
}

void SerialLogic::askAverageCount(const Finish &finish)
{
    query("AVER:COUN?\n", averageCountHeader(), [this](auto &t) { return emitAverageCount(t); },
          finish);
}

void SerialLogic::queryIDN(const LinkDone &done, int readWaitMs)
{
    submit(
        [this, readWaitMs] {
            nextReadWaitMs = readWaitMs;
            askIdentity(operationEnd());
        },
        done);
}

bool SerialLogic::emitIdentity(const QString &text)
{
    const QString idn = identity(text);
    emit updateIDN(idn);
    return !idn.trimmed().isEmpty();
}

void SerialLogic::queryFrequency(const LinkDone &done)
{
    submit([this] { askFrequency(operationEnd()); }, done);
}

bool SerialLogic::emitFrequency(const QString &text)
{
    const std::optional<InstrumentFrequency> reply = frequency(text);
    if (!reply) {
        // A bare number is reported with no unit: the value is told, but not what it measures.
        if (const std::optional<double> bare = frequencyWithoutUnit(text)) {
            qDebug() << "read frequency without unit: " << *bare;
            emit updateFrequency(*bare, QString());
            return true;
        }
        qDebug() << "no frequency in reply: " << text;
        return false;
    }
    qDebug() << "read frequency: " << reply->valueText() << reply->unitText();
    emit updateFrequency(reply->value(), reply->unitText());
    return true;
}

void SerialLogic::queryOffset(const LinkDone &done)
{
    submit([this] { askOffset(operationEnd()); }, done);
}

bool SerialLogic::emitOffset(const QString &text)
{
    const std::optional<double> value = offset(text);
    if (!value) {
        qDebug() << "no offset in reply: " << text;
        return false;
    }
    emit updateOffset(*value);
    return true;
}

void SerialLogic::queryPowerUnit(const LinkDone &done)
{
    submit([this] { askPowerUnit(operationEnd()); }, done);
}

bool SerialLogic::emitPowerUnit(const QString &text)
{
    emit updatePowUnit(powerUnit(text));
    return true;
}

void SerialLogic::queryMeasureState(const LinkDone &done)
{
    submit([this] { askMeasureState(operationEnd()); }, done);
}

bool SerialLogic::emitMeasureState(const QString &text)
{
    emit updateMeasureState(measureState(text));
    return true;
}

void SerialLogic::queryAverageCount(const LinkDone &done)
{
    submit([this] { askAverageCount(operationEnd()); }, done);
}

bool SerialLogic::emitAverageCount(const QString &text)
{
    const std::optional<int> count = averageCount(text);
    if (!count) {
        qDebug() << "no averaging count in reply: " << text;
        return false;
    }
    emit updateAverageCount(*count);
    return true;
}

void SerialLogic::readMesureData(const LinkDone &done, int readWaitMs)
{
    submit(
        [this, readWaitMs] {
            nextReadWaitMs = readWaitMs;
            exchange("GET?\n", measurementHeader(), [this](Reply reply, const QString &line) {
                // A request that went out and got no reading says so, also when the port failed
                // while its reply was awaited.
                if (reply == Reply::NotSent || reply == Reply::Written) {
                    finishOperation(notSentResult());
                    return;
                }
                // 100.0 with an empty text tells the window that no valid reading was obtained.
                PowerReading reading;
                if (reply == Reply::Line) {
                    reading = measurement(line);
                    if (reading.overRange != 0)
                        qDebug() << "beyond range: " << line;
                    else if (!isReading(reading.dialValue, reading.text))
                        qDebug() << "no reading in reply: " << line;
                }
                if (reading.overRange != 0) {
                    // No number, but an answer: the instrument says where the power is.
                    emit updateOverRange(reading.overRange, reading.text);
                    emit updatePower(PowerReading().dialValue, QString());
                    finishOperation({LinkResult::Confirmed, line});
                    return;
                }
                emit updatePower(reading.dialValue, reading.text);
                if (reply == Reply::Lost)
                    finishOperation(notSentResult());
                else if (reply == Reply::NoLine)
                    finishOperation({LinkResult::Unanswered, QString()});
                else if (isReading(reading.dialValue, reading.text))
                    finishOperation({LinkResult::Confirmed, line});
                else
                    finishOperation({LinkResult::Refused, line});
            });
        },
        done);
}

// Settings.

void SerialLogic::setting(const QString &cmd, const Query &readBack, const HoldsAsked &holdsAsked,
                          const std::function<void()> &olderForm)
{
    exchange(cmd.toLatin1(), QString(),
             [this, cmd, readBack, holdsAsked, olderForm](Reply reply, const QString &line) {
                 if (reply == Reply::Line)
                     emit settingReplied(line);
                 finishSetting(reply, line, cmd, readBack, holdsAsked, olderForm);
             });
}

void SerialLogic::finishSetting(Reply reply, const QString &line, const QString &cmd,
                                const Query &readBack, const HoldsAsked &holdsAsked,
                                const std::function<void()> &olderForm)
{
    // A port that failed during the exchange has been reported and closed.
    if (reply == Reply::NotSent || reply == Reply::Lost || !serialPort->isOpen()) {
        finishOperation(notSentResult());
        return;
    }
    // An instrument that did not answer at all is silent, not old: nothing more is asked of it.
    if (reply == Reply::NoLine) {
        qDebug() << "setting not confirmed: " << cmd.trimmed();
        emit settingNotConfirmed(cmd.trimmed());
        finishOperation({LinkResult::Unanswered, QString()});
        return;
    }
    const bool confirmed = confirmsSetting(line);
    // Within the same operation: nothing may come between the setting and its read-back, which
    // shows what the instrument holds whatever it answered. An answer that is no confirmation
    // (a warning, an answer in words of its own) is judged by what the read-back shows.
    (this->*readBack)([this, confirmed, line, cmd, holdsAsked, olderForm](
                          const LinkResult &readBackResult) {
        if (!serialPort->isOpen()) {
            finishOperation(notSentResult());
            return;
        }
        const bool held = readBackResult.answered() && holdsAsked
            && holdsAsked(readBackResult.answer);
        if (!confirmed && held)
            qInfo() << "the instrument holds what was asked, though it answered" << line;
        if (confirmed || held) {
            finishOperation({LinkResult::Confirmed, line});
            return;
        }
        // Older firmware takes the frequency only in its older form; sent once the instrument
        // shows it did not take the first one.
        if (olderForm && readBackResult.answered()) {
            olderForm();
            return;
        }
        qDebug() << "setting not confirmed: " << cmd.trimmed();
        emit settingNotConfirmed(cmd.trimmed());
        finishOperation({LinkResult::Refused, line});
    });
}

namespace {

// Whether a read-back line says the instrument holds what was asked.
SerialLogic::HoldsAsked holdsFrequency(const InstrumentFrequency &asked)
{
    return [asked](const QString &line) {
        const std::optional<InstrumentFrequency> held = ReplyRules::frequency(line);
        return held && held->isValid() && asked.isValid()
            && std::llround(held->hertz()) == std::llround(asked.hertz());
    };
}

} // namespace

void SerialLogic::setFrequency(const QString &value, const QString &unit, const LinkDone &done)
{
    submit(
        [this, value, unit] {
            qDebug() << "send frequency: " << value << unit;
            const QString cmd = QStringLiteral("FREQ %1%2\n").arg(value, unit);
            const std::optional<InstrumentFrequency::Unit> known
                = InstrumentFrequency::unitFromText(unit);
            // Only the units a setting takes have an older form; "Hz" never had one.
            const std::optional<InstrumentFrequency> asked
                = known && InstrumentFrequency::settingUnits().contains(*known)
                ? InstrumentFrequency::fromValueText(value, *known)
                : std::optional<InstrumentFrequency>();
            if (!asked) {
                setting(cmd, &SerialLogic::askFrequency, HoldsAsked());
                return;
            }
            setting(cmd, &SerialLogic::askFrequency, holdsFrequency(*asked),
                    [this, asked, cmd] { sendOlderFrequency(*asked, cmd); });
        },
        done);
}

void SerialLogic::sendOlderFrequency(const InstrumentFrequency &frequency, const QString &firstCmd)
{
    const QString text = olderFrequencyText(frequency);
    qDebug() << "send old frequency: " << text;
    const QString cmd = QStringLiteral("FREQ %1\n").arg(text);
    // Reported as the setting first sent, whichever form the instrument took.
    const QString named = firstCmd.isEmpty() ? cmd : firstCmd;
    const HoldsAsked holds = holdsFrequency(frequency);
    exchange(cmd.toLatin1(), QString(), [this, named, holds](Reply reply, const QString &line) {
        if (reply == Reply::Line)
            emit settingReplied(line);
        finishSetting(reply, line, named, &SerialLogic::askFrequency, holds);
    });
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

void SerialLogic::setOffset(const double &value, const LinkDone &done)
{
    const QString cmd = QStringLiteral("OFFS %1\n").arg(twoDecimals(value));
    const long hundredths = std::lround(value * 100.0);
    const HoldsAsked holds = [hundredths](const QString &line) {
        const std::optional<double> held = offset(line);
        return held && std::lround(*held * 100.0) == hundredths;
    };
    submit([this, cmd, holds] { setting(cmd, &SerialLogic::askOffset, holds); }, done);
}

void SerialLogic::setPowerUnit(const QString &unit, const LinkDone &done)
{
    const QString cmd = QStringLiteral("UNIT:POW %1\n").arg(unit);
    const HoldsAsked holds = [unit](const QString &line) {
        return powerUnit(line).compare(unit, Qt::CaseInsensitive) == 0;
    };
    submit([this, cmd, holds] { setting(cmd, &SerialLogic::askPowerUnit, holds); }, done);
}

void SerialLogic::setMeasureState(const QString &state, const LinkDone &done)
{
    const QString cmd = QStringLiteral("REL %1\n").arg(state);
    const HoldsAsked holds = [state](const QString &line) {
        return measureState(line).compare(state, Qt::CaseInsensitive) == 0;
    };
    submit([this, cmd, holds] { setting(cmd, &SerialLogic::askMeasureState, holds); }, done);
}

void SerialLogic::setAverageCount(const int &count, const LinkDone &done)
{
    const QString cmd = QStringLiteral("AVER:COUN %1\n").arg(count);
    const HoldsAsked holds = [count](const QString &line) { return averageCount(line) == count; };
    submit([this, cmd, holds] { setting(cmd, &SerialLogic::askAverageCount, holds); }, done);
}

// Zero and calibration.

void SerialLogic::procedure(const QByteArray &cmd)
{
    // Not an exchange: the result is no reply and comes when it comes. Done once the command is
    // out; one not written within the write wait is dropped, and no result of it is awaited.
    awaitingAsyncResult = false;
    send(cmd, false, [this](Reply reply, const QString &) {
        if (reply != Reply::Written) {
            finishOperation(notSentResult());
            return;
        }
        awaitingAsyncResult = true;
        finishOperation({LinkResult::Confirmed, QString()});
        // A result that came while the command was being written waits in the port.
        if (awaitingAsyncResult && phase == Phase::Idle && serialPort->bytesAvailable() > 0)
            takeAsyncResult();
    });
}

void SerialLogic::setZero(const LinkDone &done)
{
    submit([this] { procedure("CAL:ZERO\n"); }, done);
}

void SerialLogic::calibrate(const LinkDone &done)
{
    submit([this] { procedure("CAL\n"); }, done);
}

// The slots of the command set, for callers that follow the signals only.

void SerialLogic::queryIDN()
{
    queryIDN(LinkDone());
}

void SerialLogic::queryFrequency()
{
    queryFrequency(LinkDone());
}

void SerialLogic::setFrequency(const QString &value, const QString &unit)
{
    setFrequency(value, unit, LinkDone());
}

void SerialLogic::setFrequency(const double &value)
{
    const InstrumentFrequency asked(value, InstrumentFrequency::Unit::GHz);
    submit([this, asked] { sendOlderFrequency(asked, QString()); }, LinkDone());
}

void SerialLogic::queryOffset()
{
    queryOffset(LinkDone());
}

void SerialLogic::setOffset(const double &value)
{
    setOffset(value, LinkDone());
}

void SerialLogic::queryPowerUnit()
{
    queryPowerUnit(LinkDone());
}

void SerialLogic::setPowerUnit(const QString &unit)
{
    setPowerUnit(unit, LinkDone());
}

void SerialLogic::queryMeasureState()
{
    queryMeasureState(LinkDone());
}

void SerialLogic::setMeasureState(const QString &state)
{
    setMeasureState(state, LinkDone());
}

void SerialLogic::queryAverageCount()
{
    queryAverageCount(LinkDone());
}

void SerialLogic::setAverageCount(const int &count)
{
    setAverageCount(count, LinkDone());
}

void SerialLogic::readMesureData()
{
    readMesureData(LinkDone());
}

void SerialLogic::setZero()
{
    setZero(LinkDone());
}

void SerialLogic::calibrate()
{
    calibrate(LinkDone());
}
