/*
 * Turns a snapshot of one instrument's figures into Prometheus metric families, and those into the
 * text a scrape reads. families() builds one family after another through the file-local helpers,
 * which fill in the name, the help, the type and the label naming the instrument; text() only
 * serializes its result. An optional figure without a value adds no family, while counters and
 * flags are present even at zero. Nothing is kept between calls, so the output depends on the
 * struct's fields alone.
 */
#include "metermetrics.h"

#include <prometheus/text_serializer.h>

#include <QStringList>

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

namespace {

// Gives one naming label, then the extra ones in their order. With device empty and serial "123"
// the result starts with serial="123"; with device set, the serial is not used here. Extra labels
// must not repeat the name chosen, since a label name may occur only once in a sample.
std::vector<ClientMetric::Label> labels(const MeterMetrics &m,
                                        std::vector<ClientMetric::Label> extra = {})
{
    std::vector<ClientMetric::Label> result;
    if (m.device.isEmpty())
        result.push_back({"serial", m.serial.toStdString()});
    else
        result.push_back({"device", m.device.toStdString()});
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

MetricFamily family(const char *name, const char *help, MetricType type)
{
    MetricFamily f;
    f.name = name;
    f.help = help;
    f.type = type;
    return f;
}

// The serializer reads the value slot that belongs to the family's type, so type must be the one
// given to family(). A counter's value put into the gauge slot would be served as 0.
ClientMetric sample(std::vector<ClientMetric::Label> labels, MetricType type, double value)
{
    ClientMetric metric;
    metric.label = std::move(labels);
    if (type == MetricType::Counter)
        metric.counter.value = value;
    else
        metric.gauge.value = value;
    return metric;
}

MetricFamily single(const MeterMetrics &m, const char *name, const char *help, MetricType type,
                    double value)
{
    MetricFamily f = family(name, help, type);
    f.metric.push_back(sample(labels(m), type, value));
    return f;
}

} // namespace

// MetricsPublisher::publish() skips publishing when this returns true. A served field left out of
// the comparison would therefore keep its old value in scrapes until some other field changed.
// Doubles are compared exactly, and two empty optionals count as equal.
bool MeterMetrics::operator==(const MeterMetrics &o) const
{
    return serial == o.serial && port == o.port && identity == o.identity && version == o.version
        && powerDbm == o.powerDbm && readingValid == o.readingValid && overRange == o.overRange
        && frequencyHz == o.frequencyHz && offsetDb == o.offsetDb && readings == o.readings
        && readTimeouts == o.readTimeouts && linkLosses == o.linkLosses
        && rowsWithReading == o.rowsWithReading && rowsWithoutReading == o.rowsWithoutReading
        && rowsWaiting == o.rowsWaiting && device == o.device;
}

std::vector<MetricFamily> MeterMetrics::families() const
{
    using namespace MetricNames;
    std::vector<MetricFamily> result;
    if (powerDbm)
        result.push_back(
            single(*this, power, "The current reading in dBm.", MetricType::Gauge, *powerDbm));
    // The qualifier is needed here and below wherever a name is also a member: inside this method
    // the member hides the constant that the using directive brings in.
    result.push_back(single(*this, MetricNames::readingValid,
                            "1 while the instrument's latest reply was a reading, else 0.",
                            MetricType::Gauge, readingValid ? 1.0 : 0.0));
    // Always there, like the validity: an alert on it needs no absent().
    result.push_back(single(*this, MetricNames::overRange,
                            "1 while the instrument reports the power above its sensor's range, "
                            "-1 below it, else 0.",
                            MetricType::Gauge, double(overRange)));
    if (frequencyHz)
        result.push_back(single(*this, frequency,
                                "The frequency the instrument reported, in hertz.",
                                MetricType::Gauge, *frequencyHz));
    if (offsetDb)
        result.push_back(single(*this, offset, "The offset the instrument reported, in dB.",
                                MetricType::Gauge, *offsetDb));
    result.push_back(single(*this, MetricNames::readings, "Readings received.", MetricType::Counter,
                            double(readings)));
    result.push_back(single(*this, MetricNames::readTimeouts,
                            "Exchanges that got no reply line within their wait.",
                            MetricType::Counter, double(readTimeouts)));
    result.push_back(single(*this, MetricNames::linkLosses,
                            "Times the link was lost (unplug, silence, a failed send).",
                            MetricType::Counter, double(linkLosses)));

    // Both samples belong to one family, told apart by the reading label, so that a sum over it
    // gives the total: 5 rows with a reading and 2 without make 7. Both are present from the
    // start, even at 0.
    MetricFamily rows = family(recordRows, "Record rows taken, by whether they hold a reading.",
                               MetricType::Counter);
    rows.metric.push_back(
        sample(labels(*this, {{"reading", "yes"}}), MetricType::Counter, double(rowsWithReading)));
    rows.metric.push_back(sample(labels(*this, {{"reading", "no"}}), MetricType::Counter,
                                 double(rowsWithoutReading)));
    result.push_back(std::move(rows));

    result.push_back(single(*this, recordRowsWaiting,
                            "Record rows waiting in memory for a writable folder.",
                            MetricType::Gauge, double(rowsWaiting)));

    MetricFamily infoFamily = family(
        info, "The instrument's identity, serial number and port, and the program's version.",
        MetricType::Gauge);
    std::vector<ClientMetric::Label> described{{"idn", identity.toStdString()},
                                               {"port", port.toStdString()}};
    // With a device set, labels() names the instrument by device and the serial number is added
    // here. Without one, labels() has already given the serial, and adding it again would
    // duplicate the label.
    if (!device.isEmpty())
        described.push_back({"serial", serial.toStdString()});
    described.push_back({"version", version.toStdString()});
    // The value is a constant 1, because the information is in the labels; a query can multiply by
    // it to join them to other series.
    infoFamily.metric.push_back(sample(labels(*this, described), MetricType::Gauge, 1.0));
    result.push_back(std::move(infoFamily));
    return result;
}

std::string MeterMetrics::text() const
{
    return prometheus::TextSerializer().Serialize(families());
}

QString MeterMetrics::serialNumber(const QString &identity)
{
    // "A B, 123 ,1.0" gives "123". Without a comma there is a single field and the result is
    // empty, on which MetricsPublisher::setIdentity() keeps the serial number it had.
    const QStringList fields = identity.split(QLatin1Char(','));
    return fields.size() >= 2 ? fields.at(1).trimmed() : QString();
}
