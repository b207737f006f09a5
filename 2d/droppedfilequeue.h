#pragma once

#include "droppedfile.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QTimer;
template<typename T> class QFutureWatcher;

// The dropped files waiting to be read and the one being read, off the caller's thread, one at a
// time in the order they came. Each read file is handed to `fileRead` on the caller's thread,
// which may take its time (ask a question); the next read starts once it returns.
class DroppedFileQueue : public QObject
{
    Q_OBJECT
public:
    // A file larger than maxBytes is refused rather than read; columns as reduceDroppedSeries
    // takes them.
    DroppedFileQueue(qint64 maxBytes, int columns, QObject *parent = nullptr);
    // A file being read is given up; its read ends at its next piece.
    ~DroppedFileQueue() override;

    static constexpr int ReadSteps = 1000;

    void append(const QStringList &files);
    // Drops the files waiting and stops the one being read: none of them is handed on.
    void cancel();
    // Whether files are being read, handed on, or wait to be.
    bool isBusy() const;

signals:
    // The file being read (named as its base name) has reached step of ReadSteps.
    void readProgress(const QString &name, int step, int steps);
    void fileRead(const QString &path, const DroppedFile &read);
    // The last file waiting was handed on (or the queue was cancelled).
    void idle();

private:
    void readNext();
    void readFinished();
    void reportProgress();

    qint64 maxBytes;
    int columns;
    QStringList waiting;
    QString readPath;
    std::shared_ptr<DroppedFileControl> control;
    std::unique_ptr<QFutureWatcher<DroppedFile>> watcher;
    QTimer *ticker = nullptr;
    bool handing = false;
};
