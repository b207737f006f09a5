#include "droppedfilequeue.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

DroppedFileQueue::DroppedFileQueue(qint64 maxBytes, int columns, QObject *parent)
    : QObject(parent)
    , maxBytes(maxBytes)
    , columns(columns)
    , watcher(std::make_unique<QFutureWatcher<DroppedFile>>())
{
    connect(watcher.get(), &QFutureWatcher<DroppedFile>::finished, this,
            &DroppedFileQueue::readFinished);
    ticker = new QTimer(this);
    ticker->setInterval(50);
    connect(ticker, &QTimer::timeout, this, &DroppedFileQueue::reportProgress);
}

DroppedFileQueue::~DroppedFileQueue()
{
    waiting.clear();
    if (control)
        control->cancelled = true;
    watcher->disconnect(this);
    watcher->waitForFinished();
}

void DroppedFileQueue::append(const QStringList &files)
{
    waiting.append(files);
    if (!control && !handing)
        readNext();
}

void DroppedFileQueue::cancel()
{
    waiting.clear();
    if (control)
        control->cancelled = true;
}

bool DroppedFileQueue::isBusy() const
{
    // A read stays under way until its result is handed on: the worker may have finished while
    // the watcher's report of it still waits in the event queue.
    return control != nullptr || handing || !waiting.isEmpty();
}

void DroppedFileQueue::readNext()
{
    if (waiting.isEmpty()) {
        emit idle();
        return;
    }
    readPath = waiting.takeFirst();
    control = std::make_shared<DroppedFileControl>();
    const std::shared_ptr<DroppedFileControl> shared = control;
    const QString path = readPath;
    const qint64 bound = maxBytes;
    const int width = columns;
    watcher->setFuture(QtConcurrent::run(
        [path, bound, width, shared] { return loadDroppedFile(path, bound, width, *shared); }));
    ticker->start();
}

void DroppedFileQueue::reportProgress()
{
    if (!control || !watcher->isRunning())
        return;
    const qint64 total = control->bytesTotal;
    const qint64 done = control->bytesRead;
    // The last step is the series shown, not the last byte read.
    const int step = total > 0 ? int(std::min<qint64>(ReadSteps - 1, done * ReadSteps / total)) : 0;
    emit readProgress(QFileInfo(readPath).completeBaseName(), step, ReadSteps);
}

void DroppedFileQueue::readFinished()
{
    // The empty future that releases a result reports its end too.
    if (!control)
        return;
    ticker->stop();
    const DroppedFile read = watcher->result();
    // The future lets go of its copy of the result.
    watcher->setFuture(QFuture<DroppedFile>());
    control.reset();
    // Whoever takes the file may go, and take the queue along, while it is handed on.
    const QPointer<DroppedFileQueue> alive(this);
    handing = true;
    emit fileRead(readPath, read);
    if (!alive)
        return;
    handing = false;
    readNext();
}
