#pragma once

#include "recordseries.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

// A day's record as OpenMetrics text, for `promtool tsdb create-blocks-from openmetrics`: the
// gauges omx731_power_dbm, omx731_frequency_hertz and omx731_offset_db the logger serves, each
// sample labelled serial="...", its timestamp in seconds, "# EOF" at the end. So a stretch the
// Prometheus server missed can be filled from the record.
namespace OpenMetricsExport {

QByteArray text(const RecordSeries &series, const QString &serial);

// The numeric record of the day file's day beside it: "<dir>/<day>-numeric.csv".
QString numericRecordBeside(const QString &dayFile);

// Reads file (a numeric record, or a day file: then the numeric record beside it when there is
// one) and writes its text to out. 0 on success; 1, with the reason in error, when a file
// cannot be read or is no record. What was left out of a file is told in notes.
int run(const QString &file, const QString &serial, std::FILE *out, QString &error, QString &notes);

} // namespace OpenMetricsExport
