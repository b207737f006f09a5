/*
 * Copies what a meter state holds now into the sample one numeric row is built from.
 */
#include "numericsample.h"

#include "meterstate.h"

#include <QFileInfo>

NumericSample numericSampleOf(const MeterState &state, const QString &offsetTablePath,
                              const QDateTime &zeroedAt)
{
    NumericSample sample;
    if (const std::optional<MeterReading> &reading = state.reading()) {
        sample.reading = reading->dBm;
        // The relative state kept with the reading, not the state's own one copied below, decides
        // in NumericRecorder::row() whether watts are given.
        sample.readingRelative = reading->relative;
    }
    sample.dBmUnit = state.dBmUnit();
    sample.relative = state.relative();
    sample.frequency = state.frequency();
    sample.offset = state.offset();
    sample.averageCount = state.averageCount();
    if (!offsetTablePath.isEmpty())
        sample.offsetTable = QFileInfo(offsetTablePath).fileName();
    sample.zeroedAt = zeroedAt;
    return sample;
}
