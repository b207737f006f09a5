/*
 * Gathers the owner's reports in `current` and passes them to the endpoint when they differ from
 * `published`, the snapshot handed over last. The reporting methods change their fields and end in
 * publish(), which does nothing while the endpoint is not serving. Reports made before serve() are
 * kept all the same, because serve() hands over the whole snapshot.
 */
#include "metricspublisher.h"

#include <cmath>

MetricsPublisher::MetricsPublisher(const QString &version, QObject *parent)
    : QObject(parent)
{
    current.version = version;
}

MetricsPublisher::~MetricsPublisher() = default;

bool MetricsPublisher::serve(const MetricsAddress &address)
{
    if (!endpoint.start(address))
        return false;
    // Goes to the endpoint directly, as publish() would skip a snapshot equal to `published`, even
    // one that is still at its defaults.
    endpoint.publish(current);
    published = current;
    return true;
}

void MetricsPublisher::stopServing()
{
    endpoint.stop();
}

void MetricsPublisher::watchLink(QObject *link)
{
    // Connecting by name is checked at run time only, so a renamed signal or slot still compiles.
    // A second call with the same link would count each time-out twice.
    connect(link, SIGNAL(updateIDN(QString)), this, SLOT(identitySlot(QString)));
    connect(link, SIGNAL(readTimedOut(QString)), this, SLOT(readTimedOutSlot(QString)));
}

void MetricsPublisher::setPort(const QString &port)
{
    current.port = port;
    publish();
}

void MetricsPublisher::setSerial(const QString &serial)
{
    current.serial = serial;
    publish();
}

void MetricsPublisher::setDevice(const QString &device)
{
    current.device = device;
    publish();
}

void MetricsPublisher::setIdentity(const QString &identity)
{
    // An empty answer tells nothing about the instrument; the last identity stays.
    if (identity.trimmed().isEmpty())
        return;
    current.identity = identity;
    // An identity without a second field leaves the serial number set earlier, so the naming label
    // stays.
    const QString serial = MeterMetrics::serialNumber(identity);
    if (!serial.isEmpty())
        current.serial = serial;
    publish();
}

void MetricsPublisher::setFrequency(double value, const QString &unit)
{
    // A value that cannot be used leaves the last frequency standing, whereas
    // setConfirmedFrequency() clears it.
    const std::optional<double> hertz = MeterMetrics::hertz(value, unit);
    if (!hertz || !std::isfinite(*hertz))
        return;
    current.frequencyHz = hertz;
    publish();
}

void MetricsPublisher::setOffset(double dB)
{
    if (!std::isfinite(dB))
        return;
    current.offsetDb = dB;
    publish();
}

void MetricsPublisher::setConfirmedFrequency(std::optional<double> hertz)
{
    if (hertz && !std::isfinite(*hertz))
        hertz.reset();
    current.frequencyHz = hertz;
    publish();
}

void MetricsPublisher::setConfirmedOffset(std::optional<double> dB)
{
    if (dB && !std::isfinite(*dB))
        dB.reset();
    current.offsetDb = dB;
    publish();
}

void MetricsPublisher::readingReceived(double dBm)
{
    // A NaN is kept out of `current` also because it never equals itself: publish() would then see
    // a change at each report.
    if (!std::isfinite(dBm)) {
        noReading();
        return;
    }
    ++current.readings;
    current.powerDbm = dBm;
    current.readingValid = true;
    publish();
}

void MetricsPublisher::noReading()
{
    current.powerDbm.reset();
    current.readingValid = false;
    publish();
}

void MetricsPublisher::readTimedOut()
{
    ++current.readTimeouts;
    publish();
}

void MetricsPublisher::linkLost()
{
    ++current.linkLosses;
    // Back, the instrument may hold other settings (a restart, the front panel): the owner tells
    // them again once it has asked.
    current.frequencyHz.reset();
    current.offsetDb.reset();
    // Publishes once for all the changes above, so a scrape cannot see the loss counted while the
    // old reading still stands.
    noReading();
}

void MetricsPublisher::rowRecorded(bool withReading, int rowsWaiting)
{
    if (withReading)
        ++current.rowsWithReading;
    else
        ++current.rowsWithoutReading;
    // A total that replaces the previous one, unlike the two counters.
    current.rowsWaiting = rowsWaiting;
    publish();
}

void MetricsPublisher::setRowsWaiting(int rowsWaiting)
{
    current.rowsWaiting = rowsWaiting;
    publish();
}

void MetricsPublisher::identitySlot(const QString &identity)
{
    setIdentity(identity);
}

void MetricsPublisher::readTimedOutSlot(const QString &)
{
    readTimedOut();
}

void MetricsPublisher::publish()
{
    // Building the families costs more than comparing; most reports change nothing served.
    if (!endpoint.isServing() || current == published)
        return;
    endpoint.publish(current);
    published = current;
}
