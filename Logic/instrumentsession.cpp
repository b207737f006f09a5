#include "instrumentsession.h"

#include "replyrules.h"
#include "seriallogic.h"

#include <QDebug>

#include <utility>

namespace {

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
    connect(link, &SerialLogic::updateOverRange, this, [this](int range, const QString &display) {
        if (!readingsHeldBack)
            held.takeOverRange(range, display);
        overRangeThisPoll = true;
    });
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
    readingsHeldBack = false;
}

InstrumentSession::Poll InstrumentSession::pollEnded(const LinkResult &result)
{
    if (result.outcome != LinkResult::Unanswered) {
        silentPolls = 0;
        return Poll::Answered;
    }
    if (++silentPolls < silentPollLimit)
        return Poll::Unanswered;
    silentPolls = 0;
    return Poll::Silent;
}

void InstrumentSession::settingsAskedAgain(bool allAnswered)
{
    inDoubt = !allAnswered;
    // No usable answer: still in doubt; the next answered poll asks once more.
    if (inDoubt)
        held.forgetSettings();
    qInfo().noquote() << (inDoubt ? QStringLiteral("settings still in doubt")
                                  : QStringLiteral("settings asked again"));
}

InstrumentSession::RowReadBack InstrumentSession::rowReadBack() const
{
    return {!frequencySinceRow, !offsetSinceRow, held.frequency(), held.offset()};
}

bool InstrumentSession::changedUnseen(const RowReadBack &asked) const
{
    return (asked.frequency && frequencySinceRow && asked.frequencyBefore
            && asked.frequencyBefore != held.frequency())
        || (asked.offset && offsetSinceRow && asked.offsetBefore
            && asked.offsetBefore != held.offset());
}

void InstrumentSession::unconfirmForRow(bool frequency, bool offset)
{
    if (frequency)
        frequencySinceRow = false;
    if (offset)
        offsetSinceRow = false;
}

void InstrumentSession::forgetUnconfirmedForRow()
{
    if (!frequencySinceRow)
        held.setFrequency(std::nullopt);
    if (!offsetSinceRow)
        held.setOffset(std::nullopt);
}

void InstrumentSession::rowTaken()
{
    frequencySinceRow = false;
    offsetSinceRow = false;
}

void InstrumentSession::identitySlot(const QString &identity)
{
    held.setIdentity(identity);
}

void InstrumentSession::frequencySlot(double value, const QString &unit)
{
    // A bare number answers the question, but says nothing of what it measures.
    const std::optional<InstrumentFrequency::Unit> named = InstrumentFrequency::unitFromText(unit);
    held.setFrequency(named ? std::optional<InstrumentFrequency>(InstrumentFrequency(value, *named))
                            : std::nullopt);
    frequencySinceRow = true;
    ++reportCount;
}

void InstrumentSession::offsetSlot(double dB)
{
    held.setOffset(dB);
    offsetSinceRow = true;
    ++reportCount;
}

void InstrumentSession::averageCountSlot(int count)
{
    held.setAverageCount(count);
    ++reportCount;
}

void InstrumentSession::relativeSlot(const QString &state)
{
    // A state word the link could not read answers the question, but holds neither state.
    held.setRelative(eitherWord(state, QStringLiteral("ON"), QStringLiteral("OFF")));
    ++reportCount;
}

void InstrumentSession::powerUnitSlot(const QString &unit)
{
    held.setDbmUnit(eitherWord(unit, QStringLiteral("dBm"), QStringLiteral("W")));
    ++reportCount;
}

void InstrumentSession::powerSlot(double dialValue, const QString &text)
{
    // The poll's no-reading report of a measurement beyond range: the range it set stays.
    if (std::exchange(overRangeThisPoll, false))
        return;
    if (ReplyRules::isReading(dialValue, text) && !readingsHeldBack)
        held.takeReading(dialValue, text);
    else
        held.endReading();
}

void InstrumentSession::readTimedOutSlot(const QString &command)
{
    // Silent for a moment, the instrument may have restarted and dropped every setting: none is
    // known until it has told them again.
    inDoubt = true;
    held.forgetSettings();
    emit readTimedOut(command);
}
