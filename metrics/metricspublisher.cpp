#include "metricspublisher.h"

#include "instrumentsession.h"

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

void MetricsPublisher::follow(const InstrumentSession &session)
{
    // Not the identity: while the logger looks for its instrument by serial number, others
    // answer too. The owner tells it once the instrument it opens is the one.
    const MeterState *state = &session.state();
    connect(state, &MeterState::frequencyChanged, this,
            [this](const std::optional<InstrumentFrequency> &frequency) {
                setConfirmedFrequency(frequency ? std::optional<double>(frequency->hertz())
                                                : std::nullopt);
            });
    connect(state, &MeterState::offsetChanged, this, &MetricsPublisher::setConfirmedOffset);
    connect(state, &MeterState::readingTaken, this,
            [this](const MeterReading &reading) { readingReceived(reading.dBm); });
    connect(state, &MeterState::readingEnded, this, &MetricsPublisher::noReading);
    connect(state, &MeterState::overRangeChanged, this, &MetricsPublisher::setOverRange);
    connect(&session, &InstrumentSession::readTimedOut, this, &MetricsPublisher::readTimedOut);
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
    if (!std::isfinite(dBm)) {
        noReading();
        return;
    }
    ++current.readings;
    current.powerDbm = dBm;
    current.readingValid = true;
    current.overRange = 0;
    publish();
}

void MetricsPublisher::setOverRange(int range)
{
    current.overRange = range > 0 ? 1 : range < 0 ? -1 : 0;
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
    current.overRange = 0;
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

void MetricsPublisher::publish()
{
    // Building the families costs more than comparing; most reports change nothing served.
    if (!endpoint.isServing() || current == published)
        return;
    endpoint.publish(current);
    published = current;
}
