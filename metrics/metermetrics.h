#pragma once

#include <prometheus/metric_family.h>

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>
#include <vector>

// What one scrape shows of one instrument. Every figure carries one label that names the
// instrument and never changes while the program runs: the device it was told to open
// (`device`, the logger's --device) or else its serial number (`serial`, the logger's --serial,
// or the identity's), so the series exist, and show a gap, before the instrument ever answered.
// What may change (the port after a re-plug, the identity, the version) is on omx731_info only,
// so that it splits no series. A gauge that has no value now (no reading yet, a gap, a zero
// running; a frequency or offset not reported yet, or in doubt since a reply was lost) is left
// out, not shown as 0 nor as NaN: an absent series is what PromQL's absent() and the staleness
// rules read as "no value now", where a NaN sample would still be a value to average and alert on.
struct MeterMetrics
{
    QString serial; // the second field of the identity, or the serial number asked for
    QString device; // the device the instrument is named by; empty: by its serial number
    QString port; // the stable name of the port
    QString identity; // the "*IDN?" reply without its header
    QString version; // of the program that serves the metrics

    std::optional<double> powerDbm; // the current reading
    bool readingValid = false;
    // +1 or -1 while the instrument reports the power above or below its sensor's range, else 0.
    int overRange = 0;
    std::optional<double> frequencyHz;
    std::optional<double> offsetDb;

    quint64 readings = 0;
    quint64 readTimeouts = 0;
    quint64 linkLosses = 0;
    quint64 rowsWithReading = 0;
    quint64 rowsWithoutReading = 0;
    int rowsWaiting = 0;

    bool operator==(const MeterMetrics &other) const;
    bool operator!=(const MeterMetrics &other) const { return !(*this == other); }

    std::vector<prometheus::MetricFamily> families() const;
    // The families in the Prometheus text format, as GET /metrics serves them.
    std::string text() const;

    // The serial number in an identity "maker model,serial,firmware": its second field,
    // trimmed; empty when there is none.
    static QString serialNumber(const QString &identity);
};

namespace MetricNames {
inline constexpr const char *power = "omx731_power_dbm";
inline constexpr const char *readingValid = "omx731_reading_valid";
inline constexpr const char *overRange = "omx731_over_range";
inline constexpr const char *frequency = "omx731_frequency_hertz";
inline constexpr const char *offset = "omx731_offset_db";
inline constexpr const char *readings = "omx731_readings_total";
inline constexpr const char *readTimeouts = "omx731_read_timeouts_total";
inline constexpr const char *linkLosses = "omx731_link_losses_total";
inline constexpr const char *recordRows = "omx731_record_rows_total";
inline constexpr const char *recordRowsWaiting = "omx731_record_rows_waiting";
inline constexpr const char *info = "omx731_info";
} // namespace MetricNames
