#pragma once

#include "dayfiles.h"
#include "instrumentfrequency.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// What one numeric row holds: what the instrument held at the moment of recording, each value
// empty when it held none.
struct NumericSample
{
    // The first field of the current reading as the instrument sent it: dBm, or dB against its
    // reference in relative mode. None when there is no current reading (none came, the power
    // is beyond the sensor's range).
    std::optional<double> reading;
    // The relative state the instrument had confirmed when it sent the reading; the reading is
    // taken for an absolute power only when it was off.
    std::optional<bool> readingRelative;
    std::optional<bool> dBmUnit; // the unit shown: true dBm, false W
    std::optional<bool> relative;
    std::optional<InstrumentFrequency> frequency;
    std::optional<double> offset; // dB
    std::optional<int> averageCount;
    QString offsetTable; // the offset table's file name; empty when none is in use
    QDateTime zeroedAt; // the last successful zero since the open; invalid when none
};

// Appends numeric rows to one CSV file per UTC day, "<folder>/<yyyy-MM-dd>-numeric.csv", beside
// the day files of DataRecorder and written the same way (DayFiles: each row whole or not at all,
// rows that cannot be written wait for their own day file). Every field is a plain number or a
// plain word, the time ISO 8601 in UTC with seconds; the header names each column and its unit.
// The reading's first field goes into power_dbm as the instrument sent it, as in the day file;
// power_w is that power in watts only for a reading sent outside relative mode: in it the figure
// is read against the instrument's reference (relative=on), and no absolute power is made of it.
class NumericRecorder : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    explicit NumericRecorder(QObject *parent = nullptr,
                             Clock clock = &QDateTime::currentDateTimeUtc);

    // Builds the row at the clock's time (or at time) and writes it after the rows still
    // waiting. True when no row is left waiting.
    bool record(const QString &folder, const NumericSample &sample);
    bool record(const QString &folder, const NumericSample &sample, const QDateTime &time);
    // Writes the rows still waiting into folder; true when none is left.
    bool writePending(const QString &folder) { return files.writePending(folder); }
    int pendingRows() const { return files.pendingRows(); }
    QString failureReason() const { return files.failureReason(); }
    QString failedFile() const { return files.failedFile(); }
    // How often rows come, which sizes what may wait: one day of them (a minute unless told).
    void setRowInterval(int seconds) { files.setRowInterval(seconds); }

    static QString header();
    static QString row(const QDateTime &time, const NumericSample &sample);
    // day is a UTC day.
    static QString fileName(const QString &folder, const QDate &day);

private:
    Clock clock;
    DayFiles files;
};
