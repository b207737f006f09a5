/*
 * Reads a series file in pieces on a worker thread and reduces it to what the chart draws. Bytes
 * go through a decoder to a line splitter, from there line by line to the series reader, which
 * fills one list of points, and that list is reduced at the end. The control block is the only
 * state shared with the window's thread: progress goes out through it and the request to stop
 * comes in. The result starts as CannotRead, so a return that sets just the error text reports a
 * failed read.
 */
#include "droppedfile.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QTextDecoder>

#include <memory>

DroppedFile loadDroppedFile(const QString &path, qint64 maxBytes, int columns,
                            DroppedFileControl &control)
{
    DroppedFile result;
    const QFileInfo info(path);
    // A missing path passes this test and the size test, and fails at open, which supplies the
    // system's reason.
    if (info.exists() && !info.isFile()) {
        result.status = DroppedFile::NotAFile;
        return result;
    }
    if (info.size() > maxBytes) {
        result.status = DroppedFile::TooLarge;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    // Set before the read starts, since loadDroppedSeries sizes its list from it.
    control.bytesTotal = info.size();
    return loadDroppedSeries(file, info.completeBaseName(), maxBytes, columns, control);
}

DroppedFile loadDroppedSeries(QIODevice &device, const QString &fileName, qint64 maxBytes,
                              int columns, DroppedFileControl &control, int chunkBytes)
{
    DroppedFile result;
    QVector<QPointF> points;
    // Room for the shortest lines a file of this size can hold ("1,2" and its end); what is
    // never written to takes no memory.
    const qint64 expected = control.bytesTotal.load();
    // Four bytes to a point: a file of 1000 bytes reserves 251. An unknown size of 0 reserves
    // nothing, and the list grows as it fills.
    if (expected > 0)
        points.reserve(int(std::min<qint64>(expected / 4 + 1, maxBytes / 4 + 1)));
    SeriesFileLines lines(points, fileName);
    bool reading = true;
    LineSplitter splitter([&](const QChar *units, int size) {
        // Once a line is refused, the rest of the piece in hand is passed over, and the loop below
        // ends.
        if (reading)
            reading = lines.addLine(units, size);
    });

    std::unique_ptr<QTextDecoder> decoder;
    QByteArray head; // the first bytes, until they can tell a byte order mark
    const auto decode = [&](const QByteArray &bytes) {
        // One decoder serves the whole file, because it remembers a character cut in two by the
        // end of a piece.
        if (!decoder) {
            decoder.reset(QTextCodec::codecForUtfText(bytes, QTextCodec::codecForName("UTF-8"))
                              ->makeDecoder());
        }
        const QString text = decoder->toUnicode(bytes);
        splitter.feed(text.constData(), text.size());
    };
    qint64 total = 0;
    QByteArray chunk;
    while (reading) {
        if (control.cancelled) {
            result.status = DroppedFile::Cancelled;
            return result;
        }
        // One byte past the bound at most: a file may grow, or report no size at all.
        chunk = device.read(std::min<qint64>(chunkBytes, maxBytes + 1 - total));
        if (chunk.isEmpty())
            break;
        total += chunk.size();
        if (total > maxBytes) {
            result.status = DroppedFile::TooLarge;
            return result;
        }
        // The longest byte order mark takes four bytes, so shorter pieces are gathered first: of
        // two pieces of 2 bytes, the first waits in head and the second completes it.
        if (!decoder && head.size() + chunk.size() < 4) {
            head += chunk;
            continue;
        }
        decode(head.isEmpty() ? chunk : head + chunk);
        head.clear();
        control.bytesRead = total;
    }
    // A file of fewer than four bytes, such as "1,2" without a line end, is still waiting here.
    if (!head.isEmpty())
        decode(head);
    // An empty read means the end or a failure; only a file device can tell which. Asked before
    // the lines are finished, so that a file read in part is not taken for a whole one.
    if (auto *file = qobject_cast<QFileDevice *>(&device);
        file && file->error() != QFileDevice::NoError) {
        result.error = file->errorString();
        return result;
    }
    splitter.finish();
    result.file = lines.finish();
    if (result.file.status != SeriesFile::Read) {
        result.status = DroppedFile::Refused;
        return result;
    }
    // The reduction does not look at the request to stop, so it is checked before that work and
    // again after it.
    if (control.cancelled) {
        result.status = DroppedFile::Cancelled;
        return result;
    }
    result.series = reduceDroppedSeries(std::move(points), columns);
    result.status = control.cancelled ? DroppedFile::Cancelled : DroppedFile::Loaded;
    return result;
}
