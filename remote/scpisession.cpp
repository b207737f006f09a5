#include "scpisession.h"

#include "instrumentfrequency.h"
#include "remotelock.h"
#include "scpierrors.h"
#include "settingranges.h"

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>

#include <cmath>

using ScpiCommandSet::Id;
using namespace ScpiErrors;

namespace {

// SCPI's "not a number": what a numeric query answers when it has no value (the error queue
// says why), so that a client's read never waits for a reply that will not come.
const QString notANumber = QStringLiteral("9.91E37");
// SCPI's overload value (its infinity): the power is beyond the sensor's range, either way.
const QString overRangeText = QStringLiteral("9.9E37");
// The maker field of *IDN?: the instrument's own identity holds model, serial and firmware.
const QString makerField = QStringLiteral("OMX");

struct Number
{
    bool ok = false;
    double value = 0.0;
};

// A decimal number with an optional suffix from the table (upper case), in any letter case.
Number number(const QString &text, const QVector<QPair<QString, double>> &suffixes)
{
    static const QRegularExpression form(
        QStringLiteral("^([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)\\s*([A-Za-z]*)$"));
    const QRegularExpressionMatch m = form.match(text);
    Number result;
    if (!m.hasMatch())
        return result;
    double factor = 1.0;
    const QString suffix = m.captured(2).toUpper();
    if (!suffix.isEmpty()) {
        bool known = false;
        for (const auto &s : suffixes) {
            if (s.first == suffix) {
                factor = s.second;
                known = true;
            }
        }
        if (!known)
            return result;
    }
    result.value = m.captured(1).toDouble(&result.ok) * factor;
    result.ok = result.ok && std::isfinite(result.value);
    return result;
}

// A frequency parameter: a number with a unit word in any letter case ("2.4 GHz", "1500khz"),
// or in hertz without one ("2.5E9").
std::optional<InstrumentFrequency> frequencyParameter(const QString &text)
{
    if (!text.isEmpty() && text.back().isLetter())
        return InstrumentFrequency::fromText(text);
    return InstrumentFrequency::fromValueText(text, InstrumentFrequency::Unit::Hz);
}

// What a numeric setting takes, as an out-of-range error says it: "-100 to 100".
QString rangeText(const SettingRanges::Range &range)
{
    return QStringLiteral("%1 to %2")
        .arg(QString::number(range.minimum), QString::number(range.maximum));
}

// SCPI booleans: ON, OFF, 1, 0.
std::optional<bool> boolean(const QString &text)
{
    const QString word = text.toUpper();
    if (word == QLatin1String("ON") || word == QLatin1String("1"))
        return true;
    if (word == QLatin1String("OFF") || word == QLatin1String("0"))
        return false;
    return std::nullopt;
}

QString nr(double value)
{
    return QString::number(value, 'g', 12);
}

// Whether a reading query has an answer: a reading, or the instrument's word that the power is
// beyond range.
bool answers(const RemoteReading &reading)
{
    return reading.valid || reading.overRange != 0;
}

QString readingText(const RemoteReading &reading)
{
    // In any unit and mode: no level was measured.
    if (reading.overRange != 0)
        return overRangeText;
    // Relative readings are a difference in dB whatever the power unit.
    if (!reading.relative && reading.unit == RemotePowerUnit::Watt)
        return QString::number(std::pow(10.0, (reading.dBm - 30.0) / 10.0), 'E', 4);
    return nr(reading.dBm);
}

// Text from the instrument in a reply: no line end, no unit separator, no control byte.
QString replySafe(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c == QLatin1Char(';'))
            c = QLatin1Char(' ');
    }
    return text.trimmed();
}

// The *IDN? reply to the identity text the instrument gave (empty while none is open).
QString identityReplyOf(const QString &own)
{
    if (own.trimmed().isEmpty())
        return QStringLiteral("%1,OMX731,0,0").arg(makerField);
    QStringList fields = replySafe(own).split(QLatin1Char(','));
    for (QString &field : fields)
        field = field.trimmed();
    while (fields.size() < 3)
        fields << QStringLiteral("0");
    // Four fields whatever the instrument gave: any further commas belong to the firmware.
    const QString firmware = fields.mid(2).join(QLatin1Char(' '));
    return QStringList{makerField, fields.at(0), fields.at(1), firmware}.join(QLatin1Char(','));
}

int eventBitOf(int code)
{
    if (code <= -100 && code > -200)
        return ScpiSession::CommandErrorBit;
    if (code <= -200 && code > -300)
        return ScpiSession::ExecutionErrorBit;
    if (code <= -300 && code > -400)
        return ScpiSession::DeviceError;
    if (code <= -400 && code > -500)
        return ScpiSession::QueryError;
    return 0;
}

} // namespace

ScpiSession::ScpiSession(RemoteMeter *meter, RemoteLock *lock, quint64 id, const QString &peer,
                         QObject *parent)
    : QObject(parent)
    , meter(meter)
    , lock(lock)
    , clientId(id)
    , peerAddress(peer)
{ }

ScpiSession::~ScpiSession()
{
    lock->release(clientId);
}

void ScpiSession::receive(const QByteArray &bytes)
{
    input += bytes;
    process();
}

void ScpiSession::setOutputBlocked(bool blocked)
{
    if (outputBlocked == blocked)
        return;
    outputBlocked = blocked;
    if (!blocked) {
        process();
        emit readyForInput();
    }
}

void ScpiSession::process()
{
    // A meter that finishes at once calls back into here; the loop below carries on.
    if (processing)
        return;
    processing = true;
    const bool couldTake = wantsInput();
    while (wait == Wait::None && !outputBlocked) {
        if (nextCommand < commands.size()) {
            execute(commands.at(nextCommand++));
            continue;
        }
        if (lineOpen)
            finishLine();
        if (!takeLine())
            break;
    }
    processing = false;
    if (!couldTake && wantsInput())
        emit readyForInput();
}

bool ScpiSession::takeLine()
{
    for (;;) {
        const int end = input.indexOf('\n');
        if (discardingLine) {
            if (end < 0) {
                input.clear();
                return false;
            }
            input.remove(0, end + 1);
            discardingLine = false;
            continue;
        }
        if (end < 0) {
            // One byte more may be the CR of a line end still on its way.
            if (input.size() > lineLimit + 1) {
                queueError(InputBufferOverrun,
                           QStringLiteral("line longer than %1 bytes").arg(lineLimit));
                input.clear();
                discardingLine = true;
            }
            return false;
        }
        QByteArray line = input.left(end);
        input.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > lineLimit) {
            queueError(InputBufferOverrun,
                       QStringLiteral("line longer than %1 bytes").arg(lineLimit));
            continue;
        }
        commands = ScpiParser::parseLine(line);
        if (commands.isEmpty())
            continue;
        nextCommand = 0;
        lineOpen = true;
        replies.clear();
        path.clear(); // each line starts at the root
        return true;
    }
}

void ScpiSession::finishLine()
{
    lineOpen = false;
    commands.clear();
    nextCommand = 0;
    if (replies.isEmpty())
        return;
    // Already bytes: joined once, not built as a string and converted.
    QByteArray line = replies.join(';');
    line += '\n';
    replies.clear();
    emit output(line);
}

void ScpiSession::reply(const QString &text)
{
    replies << text.toLatin1();
}

void ScpiSession::queueError(int code, const QString &detail)
{
    esr |= eventBitOf(code);
    if (errors.size() >= errorQueueLimit) {
        // The last place tells that errors were lost.
        errors.last() = {QueueOverflow, entry(QueueOverflow)};
        return;
    }
    errors.append({code, entry(code, detail)});
}

void ScpiSession::execute(const ScpiCommand &command)
{
    if (command.error != 0) {
        queueError(command.error, command.text.left(40));
        return;
    }
    const std::optional<ScpiCommandSet::Match> match = ScpiCommandSet::match(command, path);
    if (!match) {
        queueError(UndefinedHeader, command.text.section(QLatin1Char(' '), 0, 0).left(40));
        return;
    }
    path = match->path;
    executeMatched(command, match->id);
}

void ScpiSession::executeMatched(const ScpiCommand &command, Id id)
{
    const QStringList &p = command.parameters;
    const bool takesParameter = !command.query
        && (id == Id::Ese || id == Id::Sre || id == Id::Frequency || id == Id::Offset
            || id == Id::Averaging || id == Id::Relative || id == Id::PowerUnit || id == Id::Zero);
    if (p.size() > (takesParameter ? 1 : 0)) {
        queueError(ParameterError, QStringLiteral("parameter not allowed"));
        return;
    }
    if (takesParameter && p.isEmpty()) {
        queueError(ParameterError, QStringLiteral("missing parameter"));
        return;
    }

    if (ScpiCommandSet::changesInstrument(id) && !command.query) {
        setting(command, id);
        return;
    }

    switch (id) {
    case Id::Idn:
        reply(identity());
        return;
    case Id::Rst:
        // This client's own state only: the instrument's settings are shared and stay.
        errors.clear();
        esr = ese = sre = 0;
        opcArmed = false;
        lock->release(clientId);
        return;
    case Id::Cls:
        errors.clear();
        esr = 0;
        opcArmed = false;
        return;
    case Id::Ese:
    case Id::Sre: {
        int &mask = id == Id::Ese ? ese : sre;
        if (command.query) {
            reply(QString::number(mask));
            return;
        }
        const Number n = number(p.first(), {});
        if (!n.ok || n.value != std::floor(n.value)) {
            queueError(ParameterError, p.first().left(40));
            return;
        }
        if (n.value < 0 || n.value > 255) {
            queueError(DataOutOfRange, p.first().left(40));
            return;
        }
        mask = int(n.value);
        return;
    }
    case Id::Esr:
        reply(QString::number(esr));
        esr = 0;
        return;
    case Id::Stb:
        reply(QString::number(statusByte()));
        return;
    case Id::Opc:
        if (!command.query) {
            opcArmed = true;
            if (overlapped == 0) {
                esr |= OperationComplete;
                opcArmed = false;
            }
            return;
        }
        if (overlapped == 0) {
            reply(QStringLiteral("1"));
            return;
        }
        wait = Wait::Overlapped;
        opcQueryWaiting = true;
        return;
    case Id::Wai:
        if (overlapped > 0)
            wait = Wait::Overlapped;
        return;
    case Id::Tst:
        reply(meter->isOpen() ? QStringLiteral("0") : QStringLiteral("1"));
        return;
    case Id::ErrorNext:
        if (errors.isEmpty()) {
            reply(entry(NoError));
            return;
        }
        reply(errors.takeFirst().second);
        return;
    case Id::Version:
        reply(QStringLiteral("1999.0"));
        return;
    case Id::Fetch:
        readingQuery(false);
        return;
    case Id::Read:
    case Id::Measure:
        readingQuery(true);
        return;
    case Id::LockRequest:
        reply(lock->request(clientId, peerAddress) ? QStringLiteral("1") : QStringLiteral("0"));
        return;
    case Id::LockRelease:
        if (lock->heldByOther(clientId)) {
            queueError(CommandProtected,
                       QStringLiteral("the lock is held by %1").arg(lock->holderPeer()));
            return;
        }
        lock->release(clientId);
        return;
    case Id::LockOwner:
        reply(QStringLiteral("\"%1\"").arg(lock->isHeld() ? lock->holderPeer()
                                                          : QStringLiteral("NONE")));
        return;
    case Id::Frequency:
    case Id::Offset:
    case Id::Averaging:
    case Id::Relative:
    case Id::PowerUnit:
        settingQuery(id);
        return;
    case Id::Zero:
    case Id::Calibrate:
        return; // settings only: handled above
    }
}

QString ScpiSession::identity()
{
    if (!meter->isOpen())
        return identityReplyOf(QString());
    const QString own = meter->identity();
    // Made again only when the instrument's text changes: its splits and joins were most of what
    // a *IDN? cost.
    if (identityReply.isNull() || own != identitySource) {
        identitySource = own;
        identityReply = identityReplyOf(own);
    }
    return identityReply;
}

int ScpiSession::statusByte() const
{
    int stb = 0;
    if (!errors.isEmpty())
        stb |= 0x04;
    if (esr & ese)
        stb |= 0x20;
    if (stb & sre)
        stb |= 0x40;
    return stb;
}

void ScpiSession::settingQuery(Id id)
{
    const RemoteMeterState state = meter->state();
    if (!state.open) {
        queueError(HardwareMissing, QStringLiteral("no instrument open"));
        reply(id == Id::PowerUnit ? QStringLiteral("DBM") : notANumber);
        return;
    }
    const auto unknown = [&](const char *what) {
        queueError(DataStale, QStringLiteral("the %1 is not known").arg(QLatin1String(what)));
        reply(notANumber);
    };
    switch (id) {
    case Id::Frequency:
        if (!state.frequencyHz)
            return unknown("frequency");
        reply(nr(*state.frequencyHz));
        return;
    case Id::Offset:
        if (!state.offsetDb)
            return unknown("offset");
        reply(QString::number(*state.offsetDb, 'f', 2));
        return;
    case Id::Averaging:
        if (!state.averaging)
            return unknown("averaging count");
        reply(QString::number(*state.averaging));
        return;
    case Id::Relative:
        if (!state.relative)
            return unknown("relative state");
        reply(*state.relative ? QStringLiteral("1") : QStringLiteral("0"));
        return;
    case Id::PowerUnit:
        if (state.unit == RemotePowerUnit::Unknown) {
            queueError(DataStale, QStringLiteral("the power unit is not known"));
            reply(QStringLiteral("DBM"));
            return;
        }
        reply(state.unit == RemotePowerUnit::Watt ? QStringLiteral("W") : QStringLiteral("DBM"));
        return;
    default:
        return;
    }
}

void ScpiSession::readingQuery(bool fresh)
{
    const RemoteMeterState state = meter->state();
    if (!state.open) {
        queueError(HardwareMissing, QStringLiteral("no instrument open"));
        reply(notANumber);
        return;
    }
    if (!fresh) {
        if (!answers(state.reading)) {
            queueError(DataStale, QStringLiteral("no current reading"));
            reply(notANumber);
            return;
        }
        reply(readingText(state.reading));
        return;
    }
    // The reply keeps its place among this line's replies.
    const int at = replies.size();
    replies << notANumber.toLatin1();
    wait = Wait::Meter;
    QPointer<ScpiSession> self(this);
    meter->takeReading([self, at](const RemoteResult &result, const RemoteReading &reading) {
        if (!self)
            return;
        if (result.outcome == RemoteResult::Confirmed && answers(reading))
            self->replies[at] = readingText(reading).toLatin1();
        else if (result.outcome == RemoteResult::NoInstrument)
            self->queueError(HardwareMissing, QStringLiteral("no instrument open"));
        else if (result.outcome == RemoteResult::Unanswered)
            self->queueError(HardwareError, QStringLiteral("the instrument did not answer"));
        else
            self->queueError(DataStale, QStringLiteral("the instrument gave no reading"));
        self->meterDone();
    });
}

void ScpiSession::meterDone()
{
    wait = Wait::None;
    process();
}

void ScpiSession::setting(const ScpiCommand &command, Id id)
{
    if (lock->heldByOther(clientId)) {
        queueError(CommandProtected, QStringLiteral("locked by %1").arg(lock->holderPeer()));
        return;
    }
    if (!meter->isOpen()) {
        queueError(HardwareMissing, QStringLiteral("no instrument open"));
        return;
    }
    const QString value = command.parameters.value(0);
    switch (id) {
    case Id::Frequency: {
        const std::optional<InstrumentFrequency> frequency = frequencyParameter(value);
        if (!frequency) {
            queueError(ParameterError, value.left(40));
            return;
        }
        if (!SettingRanges::frequencyAccepted(*frequency)) {
            using Unit = InstrumentFrequency::Unit;
            queueError(DataOutOfRange,
                       QStringLiteral("%1: %2 kHz to %3 GHz")
                           .arg(value.left(40),
                                QString::number(SettingRanges::frequency(Unit::KHz).minimum),
                                QString::number(SettingRanges::frequency(Unit::GHz).maximum)));
            return;
        }
        const double hertz = frequency->hertz();
        startSetting(command, true,
                     [this, hertz](RemoteMeter::Done done) { meter->setFrequency(hertz, done); });
        return;
    }
    case Id::Offset: {
        const Number n = number(value, {{QStringLiteral("DB"), 1.0}});
        if (!n.ok) {
            queueError(ParameterError, value.left(40));
            return;
        }
        // The bounds as they stand: Range::contains allows for a field's own rounding, and a
        // remote value is taken as sent.
        const SettingRanges::Range range = SettingRanges::offset();
        if (n.value < range.minimum || n.value > range.maximum) {
            queueError(DataOutOfRange,
                       QStringLiteral("%1: %2 dB").arg(value.left(40), rangeText(range)));
            return;
        }
        startSetting(command, true,
                     [this, n](RemoteMeter::Done done) { meter->setOffset(n.value, done); });
        return;
    }
    case Id::Averaging: {
        const Number n = number(value, {});
        if (!n.ok || n.value != std::floor(n.value)) {
            queueError(ParameterError, value.left(40));
            return;
        }
        const SettingRanges::Range range = SettingRanges::averageCount();
        if (n.value < range.minimum || n.value > range.maximum) {
            queueError(DataOutOfRange,
                       QStringLiteral("%1: %2").arg(value.left(40), rangeText(range)));
            return;
        }
        const int count = int(n.value);
        startSetting(command, true,
                     [this, count](RemoteMeter::Done done) { meter->setAveraging(count, done); });
        return;
    }
    case Id::Relative: {
        const std::optional<bool> on = boolean(value);
        if (!on) {
            queueError(ParameterError, value.left(40));
            return;
        }
        startSetting(command, false,
                     [this, on](RemoteMeter::Done done) { meter->setRelative(*on, done); });
        return;
    }
    case Id::PowerUnit: {
        const QString word = value.toUpper();
        if (word != QLatin1String("DBM") && word != QLatin1String("W")) {
            queueError(ParameterError, value.left(40));
            return;
        }
        const RemotePowerUnit unit
            = word == QLatin1String("W") ? RemotePowerUnit::Watt : RemotePowerUnit::DBm;
        startSetting(command, false,
                     [this, unit](RemoteMeter::Done done) { meter->setPowerUnit(unit, done); });
        return;
    }
    case Id::Zero:
        if (value.toUpper() != QLatin1String("ONCE")) {
            queueError(ParameterError, value.left(40));
            return;
        }
        startProcedure(command, [this](RemoteMeter::Done done) { meter->zero(peerAddress, done); });
        return;
    case Id::Calibrate:
        startProcedure(command,
                       [this](RemoteMeter::Done done) { meter->calibrate(peerAddress, done); });
        return;
    default:
        return;
    }
}

void ScpiSession::startSetting(const ScpiCommand &command, bool numeric,
                               const std::function<void(RemoteMeter::Done)> &start)
{
    qInfo().noquote() << QStringLiteral("remote %1: %2").arg(peerAddress, command.text);
    wait = Wait::Meter;
    QPointer<ScpiSession> self(this);
    const QString text = command.text;
    const QString peer = peerAddress;
    start([self, text, peer, numeric](const RemoteResult &result) {
        switch (result.outcome) {
        case RemoteResult::Confirmed:
            break;
        case RemoteResult::Refused:
            qInfo().noquote()
                << QStringLiteral("remote %1: %2 refused: %3").arg(peer, text, result.answer);
            if (self)
                self->queueError(numeric ? DataOutOfRange : ExecutionError,
                                 QStringLiteral("%1: the instrument answered %2")
                                     .arg(text.left(40), result.answer));
            break;
        case RemoteResult::Unanswered:
            qInfo().noquote() << QStringLiteral("remote %1: %2 not answered").arg(peer, text);
            if (self)
                self->queueError(
                    HardwareError,
                    QStringLiteral("%1: the instrument did not answer").arg(text.left(40)));
            break;
        case RemoteResult::NoInstrument:
            if (self)
                self->queueError(HardwareMissing, QStringLiteral("no instrument open"));
            break;
        }
        if (self)
            self->meterDone();
    });
}

void ScpiSession::startProcedure(const ScpiCommand &command,
                                 const std::function<void(RemoteMeter::Done)> &start)
{
    qInfo().noquote() << QStringLiteral("remote %1: %2").arg(peerAddress, command.text);
    ++overlapped;
    QPointer<ScpiSession> self(this);
    const QString text = command.text;
    const QString peer = peerAddress;
    start([self, text, peer](const RemoteResult &result) {
        if (result.outcome != RemoteResult::Confirmed)
            qInfo().noquote() << QStringLiteral("remote %1: %2 failed: %3")
                                     .arg(peer, text,
                                          result.answer.isEmpty() ? QStringLiteral("no result")
                                                                  : result.answer);
        if (!self)
            return;
        switch (result.outcome) {
        case RemoteResult::Confirmed:
            break;
        case RemoteResult::Refused:
            self->queueError(
                ExecutionError,
                QStringLiteral("%1: the instrument answered %2").arg(text.left(40), result.answer));
            break;
        case RemoteResult::Unanswered:
            self->queueError(
                HardwareError,
                QStringLiteral("%1: no result from the instrument").arg(text.left(40)));
            break;
        case RemoteResult::NoInstrument:
            self->queueError(HardwareMissing, QStringLiteral("no instrument open"));
            break;
        }
        self->overlappedDone();
    });
}

void ScpiSession::overlappedDone()
{
    if (--overlapped > 0)
        return;
    if (opcArmed) {
        esr |= OperationComplete;
        opcArmed = false;
    }
    if (wait != Wait::Overlapped)
        return;
    if (opcQueryWaiting)
        reply(QStringLiteral("1"));
    opcQueryWaiting = false;
    meterDone();
}
