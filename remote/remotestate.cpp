/*
 * Converts the program's MeterState into the plain structures the remote side reads, turning an
 * optional dBm flag into a three-way unit and a time into milliseconds since the epoch.
 * remoteStateOf fills in the settings and leaves the level to remoteReadingOf. Neither function
 * keeps anything between calls.
 */
#include "remotestate.h"

#include "meterstate.h"

namespace {

RemotePowerUnit powerUnit(const std::optional<bool> &dBm)
{
    if (!dBm)
        return RemotePowerUnit::Unknown;
    return *dBm ? RemotePowerUnit::DBm : RemotePowerUnit::Watt;
}

} // namespace

RemoteReading remoteReadingOf(const MeterState &state)
{
    RemoteReading reading;
    const std::optional<MeterReading> &taken = state.reading();
    if (!taken) {
        // Beyond range there is no level and no moment of one, only what the instrument says.
        reading.overRange = state.overRange();
        if (reading.overRange != 0)
            reading.display = state.overRangeDisplay();
        return reading;
    }
    reading.valid = true;
    reading.dBm = taken->dBm;
    reading.display = taken->display;
    // A reading that does not say whether it is relative counts as absolute.
    reading.relative = taken->relative.value_or(false);
    reading.unit = powerUnit(taken->dBmUnit);
    reading.takenMs = taken->takenAt.toMSecsSinceEpoch();
    reading.sequence = taken->sequence;
    return reading;
}

RemoteMeterState remoteStateOf(const MeterState &state, bool open)
{
    RemoteMeterState remote;
    remote.open = open;
    remote.identity = state.identity();
    if (state.frequency())
        remote.frequencyHz = state.frequency()->hertz();
    remote.offsetDb = state.offset();
    remote.averaging = state.averageCount();
    remote.relative = state.relative();
    remote.unit = powerUnit(state.dBmUnit());
    // While closed, the reading stays default-constructed, though the settings above are still
    // copied.
    if (open)
        remote.reading = remoteReadingOf(state);
    return remote;
}
