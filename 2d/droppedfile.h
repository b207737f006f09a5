#pragma once

#include "dropreduction.h"
#include "seriesfile.h"

#include <QString>

#include <atomic>

class QIODevice;

// A data file dropped onto the chart, read off the window's thread: in pieces, decoded as it
// comes (UTF-8 unless a byte order mark says otherwise), each line read as readSeriesFile reads
// it, and reduced to what the chart keeps (reduceDroppedSeries). No whole text is held, only the
// points read so far.
struct DroppedFile
{
    enum Status {
        Loaded, // file tells the name and titles, series what is kept of the points
        Refused, // file tells why (SeriesFile::NotAPair or NoPair)
        NotAFile,
        TooLarge, // more than maxBytes, also one that grew while it was read
        CannotRead, // error says why
        Cancelled,
    };
    Status status = CannotRead;
    SeriesFile file; // without points
    ReducedSeries series;
    QString error;
};

// What the window's thread and a read share: the read's progress, a request to stop.
struct DroppedFileControl
{
    std::atomic<qint64> bytesRead{0};
    std::atomic<qint64> bytesTotal{0};
    std::atomic<bool> cancelled{false};
};

// Reads the file at path; columns as reduceDroppedSeries takes them. Returns Cancelled soon
// after control.cancelled is set.
DroppedFile loadDroppedFile(const QString &path, qint64 maxBytes, int columns,
                            DroppedFileControl &control);

// The same from an open device, in pieces of chunkBytes; fileName names a series without a
// header.
DroppedFile loadDroppedSeries(QIODevice &device, const QString &fileName, qint64 maxBytes,
                              int columns, DroppedFileControl &control, int chunkBytes = 1 << 20);
