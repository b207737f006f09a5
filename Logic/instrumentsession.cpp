#include "instrumentsession.h"

#include "replyrules.h"
#include "seriallogic.h"

#include <QDebug>

namespace {

const QString measurementRequest = QStringLiteral("GET?");

// true and false for the two words the link gives (ReplyRules reads any letter case), none for
// any other text.
std::optional<bool> eitherWord(const QString &text, const QString &yes, const QString &no)
{
    if (text == yes)
        return true;
    if (text == no)
        return false;
    return std::nullopt;
}

} // namespace

const InstrumentSession::Question InstrumentSession::settingQuestions[5] = {
    {&SerialLogic::queryFrequency, "FREQ?"},     {&SerialLogic::queryAverageCount, "AVER:COUN?"},
    {&SerialLogic::queryMeasureState, "REL?"},   {&SerialLogic::queryOffset, "OFFS?"},
    {&SerialLogic::queryPowerUnit, "UNIT:POW?"},
};

InstrumentSession::InstrumentSession(SerialLogic *link, QObject *parent)
    : QObject(parent)
    , serialLink(link)
{
    // Connected before any face's own slots, so that each of them finds the state up to date.
    connect(link, &SerialLogic::updateIDN, this, &InstrumentSession::identitySlot);
    connect(link, qOverload<double, QString>(&SerialLogic::updateFrequency), this,
            &InstrumentSession::frequencySlot);
    connect(link, &SerialLogic::updateOffset, this, &InstrumentSession::offsetSlot);
    connect(link, &SerialLogic::updateAverageCount, this, &InstrumentSession::averageCountSlot);
    connect(link, &SerialLogic::updateMeasureState, this, &InstrumentSession::relativeSlot);
    connect(link, &SerialLogic::updatePowUnit, this, &InstrumentSession::powerUnitSlot);
    connect(link, &SerialLogic::updatePower, this, &InstrumentSession::powerSlot);
    connect(link, &SerialLogic::readTimedOut, this, &InstrumentSession::readTimedOutSlot);
}

void InstrumentSession::begin()
{
    held.forget();
    silentPolls = 0;
    inDoubt = false;
    frequencySinceRow = false;
    offsetSinceRow = false;
}

void InstrumentSession::end()
{
    held.forget();
    silentPolls = 0;
}

bool InstrumentSession::askIdentity()
{
    identityAnswered = false;
    serialLink->queryIDN();
    return identityAnswered;
}

bool InstrumentSession::ask(const Question &question)
{
    answered = false;
    (serialLink->*question.ask)();
    return answered;
}

InstrumentSession::Poll InstrumentSession::poll()
{
    measurementTimedOut = false;
    serialLink->readMesureData();
    if (!measurementTimedOut) {
        silentPolls = 0;
        return Poll::Answered;
    }
    if (++silentPolls < silentPollLimit)
        return Poll::Unanswered;
    silentPolls = 0;
    return Poll::Silent;
}

bool InstrumentSession::askSettingsAgain(const Stopped &stopped)
{
    inDoubt = false;
    for (const Question &question : settingQuestions) {
        const bool usable = ask(question);
        if (stopped() || !serialLink->isOpen())
            return false;
        // No usable answer: still in doubt; the next answered poll asks once more.
        if (!usable) {
            inDoubt = true;
            held.forgetSettings();
            break;
        }
    }
    qInfo().noquote() << (inDoubt ? QStringLiteral("settings still in doubt")
                                  : QStringLiteral("settings asked again"));
    return true;
}

bool InstrumentSession::readBackForRow(const Stopped &mayAsk)
{
    const auto canAsk = [&] {
        return mayAsk() && serialLink->isOpen() && !inDoubt;
    };
    const std::optional<InstrumentFrequency> frequencyBefore = held.frequency();
    const std::optional<double> offsetBefore = held.offset();
    const bool askFrequency = !frequencySinceRow;
    const bool askOffset = !offsetSinceRow;
    bool askedAny = false;
    if (askFrequency && canAsk()) {
        serialLink->queryFrequency();
        askedAny = true;
    }
    if (askOffset && canAsk()) {
        serialLink->queryOffset();
        askedAny = true;
    }
    const bool changedUnseen = (askFrequency && frequencySinceRow && frequencyBefore
                                && frequencyBefore != held.frequency())
        || (askOffset && offsetSinceRow && offsetBefore && offsetBefore != held.offset());
    if (changedUnseen) {
        qInfo() << "a setting changed unseen: the frequency and the offset are read back";
        if (!askFrequency && canAsk()) {
            frequencySinceRow = false;
            serialLink->queryFrequency();
        }
        if (!askOffset && canAsk()) {
            offsetSinceRow = false;
            serialLink->queryOffset();
        }
    }
    if (!frequencySinceRow)
        held.setFrequency(std::nullopt);
    if (!offsetSinceRow)
        held.setOffset(std::nullopt);
    return askedAny;
}

void InstrumentSession::rowTaken()
{
    frequencySinceRow = false;
    offsetSinceRow = false;
}

void InstrumentSession::identitySlot(const QString &identity)
{
    if (!identity.trimmed().isEmpty())
        identityAnswered = true;
    held.setIdentity(identity);
}

void InstrumentSession::frequencySlot(double value, const QString &unit)
{
    // A bare number answers the question, but says nothing of what it measures.
    const std::optional<InstrumentFrequency::Unit> named = InstrumentFrequency::unitFromText(unit);
    held.setFrequency(named ? std::optional<InstrumentFrequency>(InstrumentFrequency(value, *named))
                            : std::nullopt);
    frequencySinceRow = true;
    answered = true;
    ++reportCount;
}

void InstrumentSession::offsetSlot(double dB)
{
    held.setOffset(dB);
    offsetSinceRow = true;
    answered = true;
    ++reportCount;
}

void InstrumentSession::averageCountSlot(int count)
{
    held.setAverageCount(count);
    answered = true;
    ++reportCount;
}

void InstrumentSession::relativeSlot(const QString &state)
{
    // A state word the link could not read answers the question, but holds neither state.
    held.setRelative(eitherWord(state, QStringLiteral("ON"), QStringLiteral("OFF")));
    answered = true;
    ++reportCount;
}

void InstrumentSession::powerUnitSlot(const QString &unit)
{
    held.setDbmUnit(eitherWord(unit, QStringLiteral("dBm"), QStringLiteral("W")));
    answered = true;
    ++reportCount;
}

void InstrumentSession::powerSlot(double dialValue, const QString &text)
{
    if (ReplyRules::isReading(dialValue, text))
        held.takeReading(dialValue, text);
    else
        held.endReading();
}

void InstrumentSession::readTimedOutSlot(const QString &command)
{
    if (command == measurementRequest)
        measurementTimedOut = true;
    // Silent for a moment, the instrument may have restarted and dropped every setting: none is
    // known until it has told them again.
    inDoubt = true;
    held.forgetSettings();
    emit readTimedOut(command);
}
