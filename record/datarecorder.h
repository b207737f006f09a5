#pragma once

#include "dayfiles.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// What one record row holds: the instrument's settings and reading at the moment of recording.
struct RecordSample
{
    double frequency = 0.0; // in frequencyUnit
    QString frequencyUnit; // "Hz", "KHz", "MHz" or "GHz" in any letter case; any other (none
                           // known) leaves the field empty
    std::optional<double> offset; // dB; an empty field when not known
    // The power texts are a measurement sent for the latest poll of a live link. When they are
    // not, the row keeps its time, frequency and offset and leaves both power fields empty.
    bool readingCurrent = false;
    // The instrument says the power is beyond its sensor's range: no power, but the row keeps
    // what it displays ("OVER", "----") as its text.
    bool overRange = false;
    QString power; // dBm with two decimals, as displayed
    QString convertedPower; // the instrument's own display text
};

// Appends record rows to one CSV file per day, "<folder>/<yyyy-MM-dd>.csv", writing the header
// first into an empty file. Each file is opened, written and closed within one call, so other
// programs can read it between rows.
//
// A row goes into its file whole or not at all: a write that fails part way (a full disk, a file
// size limit) is cut back to the last whole row. A row that cannot be written is not lost: it
// waits in memory with its day and goes, in order and before any newer row, into its own day
// file at the next attempt that finds room. One day of rows at the recorder's interval waits
// (setRowInterval, a minute unless told); beyond that the oldest go. A failing stretch is logged
// once as a warning with the system's reason, then each hour of rows a notice of how many wait;
// every failed open also leaves a debug line. The writing (DayFiles) is shared with the numeric
// record.
//
// It does not decide when to record or when to retry, and reads no widget: the window does.
class DataRecorder : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    explicit DataRecorder(QObject *parent = nullptr, Clock clock = &QDateTime::currentDateTime);
    // Makes a last attempt at the waiting rows; what still cannot be written is reported lost.
    ~DataRecorder() override = default;

    // Builds the row at the clock's time and writes it after the rows still waiting. True when
    // no row is left waiting.
    bool record(const QString &folder, const RecordSample &sample);
    // Writes the rows still waiting into folder; true when none is left.
    bool writePending(const QString &folder);
    int pendingRows() const { return files.pendingRows(); }
    // Why and where the latest attempt failed ("No space left on device", the day file's
    // path); both empty once rows go in again.
    QString failureReason() const { return files.failureReason(); }
    QString failedFile() const { return files.failedFile(); }

    static QString header();
    static QString row(const QDateTime &time, const RecordSample &sample,
                       const QString &timeFormat = QLatin1String(minuteTime));
    // The time field: whole minutes, the panel's; a recorder taking rows more often than once a
    // minute (the logger) gives seconds, so that no two rows share one time.
    static constexpr const char *minuteTime = "yyyy/MM/dd hh:mm";
    static constexpr const char *secondTime = "yyyy/MM/dd hh:mm:ss";
    void setTimeFormat(const QString &format) { timeFormat = format; }
    static QString fileName(const QString &folder, const QDate &day);
    // The frequency in GHz with every digit it needs; empty for a unit it does not know.
    static QString frequencyInGigahertz(const double &value, const QString &unit);

    // Builds the row at time instead of the clock's; otherwise as record(folder, sample).
    bool record(const QString &folder, const RecordSample &sample, const QDateTime &time);

    // How often rows come, which sizes what may wait: one day of them. The panel's shortest
    // interval, a minute, unless told.
    void setRowInterval(int seconds) { files.setRowInterval(seconds); }
    int pendingLimit() const { return files.pendingLimit(); }

private:
    Clock clock;
    QString timeFormat = QLatin1String(minuteTime);
    DayFiles files;
};
