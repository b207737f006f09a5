#include "meterstate.h"

MeterState::MeterState(QObject *parent)
    : QObject(parent)
{ }

void MeterState::setIdentity(const QString &identity)
{
    if (identity == heldIdentity)
        return;
    heldIdentity = identity;
    emit identityChanged(heldIdentity);
}

void MeterState::setFrequency(const std::optional<InstrumentFrequency> &frequency)
{
    const std::optional<InstrumentFrequency> known
        = frequency && frequency->isValid() ? frequency : std::nullopt;
    if (known == heldFrequency)
        return;
    heldFrequency = known;
    emit frequencyChanged(heldFrequency);
}

void MeterState::setOffset(const std::optional<double> &dB)
{
    if (dB == heldOffset)
        return;
    heldOffset = dB;
    emit offsetChanged(heldOffset);
}

void MeterState::setAverageCount(const std::optional<int> &count)
{
    if (count == heldAverageCount)
        return;
    heldAverageCount = count;
    emit averageCountChanged(heldAverageCount);
}

void MeterState::setRelative(const std::optional<bool> &on)
{
    if (on == heldRelative)
        return;
    heldRelative = on;
    emit relativeChanged(heldRelative);
}

void MeterState::setDbmUnit(const std::optional<bool> &dBm)
{
    if (dBm == heldDbmUnit)
        return;
    heldDbmUnit = dBm;
    emit dBmUnitChanged(heldDbmUnit);
}

void MeterState::takeReading(double dBm, const QString &display)
{
    heldReading = MeterReading{dBm,        display,      QDateTime::currentDateTime(),
                               ++readings, heldRelative, heldDbmUnit};
    emit readingTaken(*heldReading);
}

void MeterState::endReading()
{
    if (!heldReading)
        return;
    heldReading.reset();
    emit readingEnded();
}

void MeterState::forget()
{
    endReading();
    setFrequency(std::nullopt);
    setOffset(std::nullopt);
    setAverageCount(std::nullopt);
    setRelative(std::nullopt);
    setDbmUnit(std::nullopt);
}
