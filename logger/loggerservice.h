#pragma once

#include "clockmoment.h"
#include "clockwatch.h"
#include "datarecorder.h"
#include "gapjournal.h"
#include "meterconnection.h"
#include "metricsaddress.h"
#include "numericrecorder.h"
#include "rowschedule.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <optional>

class MetricsPublisher;
class QTimer;

// The logger's work: one instrument kept open (MeterConnection), one record row each interval
// whether or not there is a reading (DataRecorder, the panel's rows and day files), the gaps
// told in the log, and the figures for Prometheus when an address is given. Lengths and the
// rows' cadence are the monotonic clock's, stamps the wall clock's; a step of the wall clock is
// told in the log.
class LoggerService : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        MeterConnection::Target target;
        QString recordFolder;
        int everySeconds = 60;
        std::optional<MetricsAddress> metrics;
        QString version;
    };

    LoggerService(const Settings &settings, const PortCandidates &candidates,
                  QObject *parent = nullptr,
                  DataRecorder::Clock clock = &QDateTime::currentDateTime,
                  MonotonicClock monotonic = &steadyMilliseconds);
    ~LoggerService() override;

    // Serves the metrics (when asked) and starts opening the instrument. False, logged, when
    // the metrics address cannot be listened on.
    bool start();
    // Writes the rows still waiting, ends an open gap in the log and closes the port.
    void stop();

    MeterConnection *session() const { return meter; }
    MetricsPublisher *metrics() const { return publisher; }
    const DataRecorder *recorder() const { return rows; }
    // Writes a numeric row (NumericRecorder) beside each row of the day file; off unless set.
    void setNumericRecord(bool on);
    const NumericRecorder *numericRecorder() const { return numericRows; }

private slots:
    void rowTick();
    void openedSlot(const QString &port, const QString &identity);
    void openFailedSlot(const QString &reason, int retryMs);
    void lostSlot(const QString &reason, int retryMs);
    void readingSlot();

private:
    void readingGone();
    // Both clocks now; a step of the wall clock since the last look is logged first.
    ClockMoment now();
    void takeRow();

    Settings settings;
    DataRecorder::Clock clock;
    MonotonicClock monotonic;
    ClockWatch clockWatch;
    RowSchedule schedule;
    MeterConnection *meter = nullptr;
    MetricsPublisher *publisher = nullptr;
    DataRecorder *rows = nullptr;
    NumericRecorder *numericRows = nullptr; // none while the numeric record is off
    QDateTime zeroedAt; // the last zero the instrument confirmed since the open
    QTimer *rowTimer = nullptr;
    GapJournal gaps;
    bool stopped = false;
    bool rowReadBackPending = false; // a row tick waits for its read-back
    // Failed opens in a row that gave the same reason, told once and then summed up.
    QString lastFailure;
    qint64 failedTries = 0;
    QElapsedTimer failureNotice;
    static constexpr qint64 failureSummaryMs = 60 * 60 * 1000;
};
