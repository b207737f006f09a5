#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <deque>
#include <functional>

// The writing shared by the record files: rows appended to one CSV file per day, the header
// first into an empty file, each row whole or not at all (WholeRowAppend). A row that cannot be
// written waits in memory with its day and goes, in order and before any newer row, into its own
// day file at the next attempt that finds room. One day of rows at the row interval waits; beyond
// that the oldest go. A failing stretch is logged once as a warning with the system's reason,
// then each hour of rows a notice of how many wait; every failed open also leaves a debug line.
// Each message begins with the name of the record ("record", "numeric record").
class DayFiles
{
public:
    using FileName = std::function<QString(const QString &folder, const QDate &day)>;

    DayFiles(const QString &name, const QByteArray &header, FileName fileName);
    // Makes a last attempt at the waiting rows; what still cannot be written is reported lost.
    ~DayFiles();
    DayFiles(const DayFiles &) = delete;
    DayFiles &operator=(const DayFiles &) = delete;

    // Writes row (one whole line) into the file of day after the rows still waiting. True when
    // no row is left waiting.
    bool append(const QString &folder, const QDate &day, const QByteArray &row);
    // Writes the rows still waiting into folder; true when none is left.
    bool writePending(const QString &folder);
    int pendingRows() const { return int(pending.size()); }
    QString failureReason() const { return lastFailure; }
    QString failedFile() const { return lastFailedFile; }

    void setRowInterval(int seconds);
    int pendingLimit() const { return limit; }

private:
    struct PendingRow
    {
        QDate day;
        QByteArray text;
    };

    // Writes the waiting rows of the oldest one's day into its file: whether all of them went
    // in; those that did, whole, are no longer waiting.
    bool appendToDayFile(const QString &folder);

    static constexpr int daySeconds = 24 * 60 * 60;

    QString name;
    QByteArray header;
    FileName fileName;
    std::deque<PendingRow> pending;
    int limit = daySeconds / 60;
    int rowsPerHour = 60;
    QString lastFolder;
    QString lastFailure;
    QString lastFailedFile;
    bool failing = false;
    int rowsWhileFailing = 0;
    int dropped = 0;
};
