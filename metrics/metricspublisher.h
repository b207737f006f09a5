#pragma once

#include "metermetrics.h"
#include "metricsendpoint.h"

class InstrumentSession;

#include <QObject>
#include <QString>

// Keeps the figures of one instrument up to date and serves them when asked to. The logger and
// the panel both have one follow their instrument session (follow): the frequency and offset
// while the instrument is known to hold them, its readings, whether it reports the power beyond
// its sensor's range, and its read time-outs. The owner adds what only it knows: the instrument
// it opened, the port, lost links and record rows.
class MetricsPublisher : public QObject
{
    Q_OBJECT

public:
    explicit MetricsPublisher(const QString &version, QObject *parent = nullptr);
    ~MetricsPublisher() override;

    // Serves the figures on address from now on; false, with the reason in errorString(), when
    // it cannot listen there.
    bool serve(const MetricsAddress &address);
    void stopServing();
    bool isServing() const { return endpoint.isServing(); }
    int servingPort() const { return endpoint.port(); }
    QString errorString() const { return endpoint.errorString(); }
    // The HTTP endpoint itself, for the pages served beside the figures.
    MetricsEndpoint &httpEndpoint() { return endpoint; }

    const MeterMetrics &metrics() const { return current; }

    // From now on the figures follow what the session learns and forgets.
    void follow(const InstrumentSession &session);

    void setPort(const QString &port);
    void setSerial(const QString &serial);
    // Names the instrument by the device it is opened on instead of its serial number.
    void setDevice(const QString &device);
    void setIdentity(const QString &identity); // the serial number too, when it has one
    // What the instrument is known to hold; none: not known now (the series is left out).
    void setConfirmedFrequency(std::optional<double> hertz);
    void setConfirmedOffset(std::optional<double> dB);
    void readingReceived(double dBm);
    void noReading(); // no current reading: a bad reply, a zero running, a closed link
    // +1 or -1: the instrument reports the power beyond its sensor's range (no reading); 0: not.
    void setOverRange(int range);
    void readTimedOut();
    void linkLost(); // also no reading, and no frequency or offset known
    void rowRecorded(bool withReading, int rowsWaiting);
    void setRowsWaiting(int rowsWaiting);

private:
    void publish();

    MeterMetrics current;
    MeterMetrics published;
    MetricsEndpoint endpoint;
};
