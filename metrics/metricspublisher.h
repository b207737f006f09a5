#pragma once

#include "metermetrics.h"
#include "metricsendpoint.h"

#include <QObject>
#include <QString>

// Keeps the figures of one instrument up to date from what its owner reports, and serves them
// when asked to. The logger and the panel both feed one; the link's identity and read time-outs
// can be followed straight from its signals (watchLink). The frequency and offset are served
// only while the instrument is known to hold them: the owner forgets them when a reply was lost
// (the instrument may have restarted), and a lost link forgets them too, until told anew.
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

    const MeterMetrics &metrics() const { return current; }

    // Connects the identity and read time-out signals of a SerialLogic.
    void watchLink(QObject *link);

    void setPort(const QString &port);
    void setSerial(const QString &serial);
    // Names the instrument by the device it is opened on instead of its serial number.
    void setDevice(const QString &device);
    void setIdentity(const QString &identity); // the serial number too, when it has one
    void setFrequency(double value, const QString &unit);
    void setOffset(double dB);
    // What the instrument is known to hold; none: not known now (the series is left out).
    void setConfirmedFrequency(std::optional<double> hertz);
    void setConfirmedOffset(std::optional<double> dB);
    void readingReceived(double dBm);
    void noReading(); // no current reading: a bad reply, a zero running, a closed link
    void readTimedOut();
    void linkLost(); // also no reading, and no frequency or offset known
    void rowRecorded(bool withReading, int rowsWaiting);
    void setRowsWaiting(int rowsWaiting);

private slots:
    void identitySlot(const QString &identity);
    void readTimedOutSlot(const QString &command);

private:
    void publish();

    MeterMetrics current;
    MeterMetrics published;
    MetricsEndpoint endpoint;
};
