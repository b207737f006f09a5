/*
 * Keeps the last known settings, reading and range state of the instrument and signals what
 * changes. Values are stored before their signal goes out, so a slot that reads them back finds
 * the new one. A relative reference takes two steps: relativeAskedOn() notes the latest reading,
 * and the next setRelative() adopts or drops it.
 */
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
    // An invalid frequency is held as unknown, even in place of a valid one.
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
    // A reference is known only when "REL ON" went out for it; otherwise the mode stays on with
    // the reference it had, or came on at a moment nobody saw.
    std::optional<MeterReading> reference;
    if (on == true && relativeAsked)
        reference = askedReference;
    else if (on == true && heldRelative == true)
        reference = heldReference;
    // Each report uses up the request, off or unknown too, so a later unasked "on" can't claim
    // this reference.
    relativeAsked = false;
    askedReference.reset();
    const auto sequenceOf = [](const std::optional<MeterReading> &reading) {
        return reading ? std::optional<quint64>(reading->sequence) : std::nullopt;
    };
    if (sequenceOf(reference) != sequenceOf(heldReference)) {
        heldReference = reference;
        emit relativeReferenceChanged(heldReference);
    }
    // Comes last: the choice above needs the mode held before this report.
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
    // Set before the signal, so its slots read the new text; new text at an unchanged range is not
    // signalled.
    heldOverRangeDisplay = display;
    change(heldOverRange, range, &MeterState::overRangeChanged);
}

void MeterState::takeReading(double dBm, const QString &display)
{
    heldOverRangeDisplay.clear();
    change(heldOverRange, 0, &MeterState::overRangeChanged);
    // The count runs on through forget(), so setRelative() can tell readings apart by sequence
    // alone.
    heldReading = MeterReading{dBm,        display,      QDateTime::currentDateTimeUtc(),
                               ++readings, heldRelative, heldDbmUnit};
    lastReading = heldReading;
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

void MeterState::relativeAskedOn()
{
    relativeAsked = true;
    // lastReading still holds the level after endReading() has cleared heldReading.
    askedReference = lastReading;
}

void MeterState::forget()
{
    endReading();
    forgetSettings();
    // An identity outlives no open: the next device may not answer at all.
    setIdentity(QString());
    // Otherwise "REL ON" on the next device could take its reference from this one.
    lastReading.reset();
    relativeAsked = false;
    askedReference.reset();
}

void MeterState::forgetSettings()
{
    setFrequency(std::nullopt);
    setOffset(std::nullopt);
    setAverageCount(std::nullopt);
    // Drops the reference too: on, unknown, then on unasked leaves it empty.
    setRelative(std::nullopt);
    setDbmUnit(std::nullopt);
}
