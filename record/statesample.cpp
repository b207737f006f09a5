/*
 * Fills a record row's sample from a meter state, leaving the defaults where the state holds
 * nothing.
 */
#include "statesample.h"

#include "meterstate.h"

RecordSample sampleOf(const MeterState &state)
{
    RecordSample sample;
    if (const std::optional<InstrumentFrequency> &frequency = state.frequency()) {
        sample.frequency = frequency->value();
        sample.frequencyUnit = frequency->unitText();
    }
    sample.offset = state.offset();
    // A reading goes first and the over-range text counts only without one, so readingCurrent and
    // overRange are never both true.
    if (const std::optional<MeterReading> &reading = state.reading()) {
        sample.readingCurrent = true;
        sample.power = reading->powerText();
        sample.convertedPower = reading->display;
    } else if (state.overRange() != 0) {
        sample.overRange = true;
        sample.convertedPower = state.overRangeDisplay();
    }
    return sample;
}
