#include "meterstate.h"

MeterState::MeterState(QObject *parent)
    : QObject(parent)
{ }

template<typename T, typename Signal>
void MeterState::change(T &held, const T &value, Signal changed)
{
    if (held == value)
        return;
    held = value;
    emit(this->*changed)(held);
}

void MeterState::setIdentity(const QString &identity)
{
    change(heldIdentity, identity, &MeterState::identityChanged);
}

void MeterState::setFrequency(const std::optional<InstrumentFrequency> &frequency)
{
    change(heldFrequency, frequency && frequency->isValid() ? frequency : std::nullopt,
           &MeterState::frequencyChanged);
}

void MeterState::setOffset(const std::optional<double> &dB)
{
    change(heldOffset, dB, &MeterState::offsetChanged);
}

void MeterState::setAverageCount(const std::optional<int> &count)
{
    change(heldAverageCount, count, &MeterState::averageCountChanged);
}

void MeterState::setRelative(const std::optional<bool> &on)
{
    const bool turnedOn = heldRelative == std::optional<bool>(false) && on == true;
    if (on != true || turnedOn) {
        // Only a change from off seen here tells when the reference was captured; once the
        // mode is unknown, a later "on" may be another one.
        const std::optional<MeterReading> reference = turnedOn ? lastAbsoluteReading : std::nullopt;
        if (heldReference.has_value() != reference.has_value()
            || (reference && reference->sequence != heldReference->sequence)) {
            heldReference = reference;
            emit relativeReferenceChanged(heldReference);
        }
    }
    change(heldRelative, on, &MeterState::relativeChanged);
}

void MeterState::setDbmUnit(const std::optional<bool> &dBm)
{
    change(heldDbmUnit, dBm, &MeterState::dBmUnitChanged);
}

void MeterState::takeOverRange(int range, const QString &display)
{
    // The reading ends, the range stays where it was until it changes: one change a poll.
    if (heldReading) {
        heldReading.reset();
        emit readingEnded();
    }
    heldOverRangeDisplay = display;
    change(heldOverRange, range, &MeterState::overRangeChanged);
}

void MeterState::takeReading(double dBm, const QString &display)
{
    heldOverRangeDisplay.clear();
    change(heldOverRange, 0, &MeterState::overRangeChanged);
    heldReading = MeterReading{dBm,        display,      QDateTime::currentDateTimeUtc(),
                               ++readings, heldRelative, heldDbmUnit};
    if (heldRelative == false)
        lastAbsoluteReading = heldReading;
    emit readingTaken(*heldReading);
}

void MeterState::endReading()
{
    if (heldOverRange != 0) {
        heldOverRangeDisplay.clear();
        change(heldOverRange, 0, &MeterState::overRangeChanged);
    }
    if (!heldReading)
        return;
    heldReading.reset();
    emit readingEnded();
}

void MeterState::relativeCapturedAgain()
{
    if (!heldReference || heldReference->sequence == readings)
        return;
    heldReference.reset();
    emit relativeReferenceChanged(heldReference);
}

void MeterState::forget()
{
    endReading();
    forgetSettings();
    // An identity outlives no open: the next device may not answer at all.
    setIdentity(QString());
    lastAbsoluteReading.reset();
}

void MeterState::forgetSettings()
{
    setFrequency(std::nullopt);
    setOffset(std::nullopt);
    setAverageCount(std::nullopt);
    setRelative(std::nullopt);
    setDbmUnit(std::nullopt);
}
