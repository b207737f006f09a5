#include "loggerservice.h"

#include "metercontrol.h"
#include "meterstate.h"
#include "metricspublisher.h"
#include "numericsample.h"
#include "statesample.h"

#include <QDebug>
#include <QTimer>

LoggerService::LoggerService(const Settings &settings, const PortCandidates &candidates,
                             QObject *parent, DataRecorder::Clock clock, MonotonicClock monotonic)
    : QObject(parent)
    , settings(settings)
    , clock(clock)
    , monotonic(std::move(monotonic))
    , schedule(settings.everySeconds,
               QLatin1String(settings.everySeconds < 60 ? DataRecorder::secondTime
                                                        : DataRecorder::minuteTime))
    , meter(new MeterConnection(settings.target, candidates, this))
    , publisher(new MetricsPublisher(settings.version, this))
    , rows(new DataRecorder(this, clock))
    , rowTimer(new QTimer(this))
{
    if (settings.everySeconds < 60)
        rows->setTimeFormat(QLatin1String(DataRecorder::secondTime));
    rows->setRowInterval(settings.everySeconds);
    rowTimer->setTimerType(Qt::PreciseTimer);
    rowTimer->setInterval(settings.everySeconds * 1000);
    connect(rowTimer, SIGNAL(timeout()), this, SLOT(rowTick()));

    connect(meter, &MeterConnection::opened, this, &LoggerService::openedSlot);
    connect(meter, &MeterConnection::openFailed, this, &LoggerService::openFailedSlot);
    connect(meter, &MeterConnection::lost, this, &LoggerService::lostSlot);
    connect(meter, &MeterConnection::reading, this, &LoggerService::readingSlot);
    connect(meter, &MeterConnection::noReading, this, &LoggerService::readingGone);
    publisher->follow(meter->control()->session());
    // A zero's age counts from the instrument's confirmation, a remote client's zero too; an open
    // knows of none.
    connect(meter->control(), &MeterControl::procedureEnded, this,
            [this](bool zeroing, const LinkResult &result) {
                if (zeroing && result.confirmed())
                    zeroedAt = this->clock();
            });
    connect(meter, &MeterConnection::opened, this, [this] { zeroedAt = QDateTime(); });

    // The series are named by what the instrument was asked for, from the start.
    if (!settings.target.serial.isEmpty()) {
        publisher->setSerial(settings.target.serial);
    } else {
        publisher->setDevice(settings.target.device);
        publisher->setPort(candidates.stableName(settings.target.device));
    }
}

LoggerService::~LoggerService()
{
    // The session, recorder and publisher are child objects, deleted only after this body, so
    // stop() can still use them.
    stop();
}

void LoggerService::setNumericRecord(bool on)
{
    if (!on) {
        delete numericRows; // a last attempt at what waits
        numericRows = nullptr;
        return;
    }
    if (numericRows)
        return;
    numericRows = new NumericRecorder(this, clock);
    numericRows->setRowInterval(settings.everySeconds);
}

bool LoggerService::start()
{
    if (settings.metrics) {
        if (!publisher->serve(*settings.metrics)) {
            qCritical().noquote() << QStringLiteral("cannot serve metrics on %1: %2")
                                         .arg(settings.metrics->text(), publisher->errorString());
            return false;
        }
        qInfo().noquote() << QStringLiteral("metrics on http://%1:%2/metrics")
                                 .arg(settings.metrics->host)
                                 .arg(publisher->servingPort());
    }
    stopped = false;
    schedule.start(now().monotonicMs);
    rowTimer->start();
    meter->start();
    return true;
}

void LoggerService::stop()
{
    if (stopped)
        return;
    stopped = true;
    rowTimer->stop();
    meter->stop();
    const QString gap = gaps.readingBack(now());
    if (!gap.isNull())
        qInfo().noquote() << gap + QStringLiteral(" (stopped)");
    if (rows->pendingRows() > 0 && !rows->writePending(settings.recordFolder))
        qWarning().noquote() << QStringLiteral("%1 record rows could not be written to %2")
                                    .arg(rows->pendingRows())
                                    .arg(settings.recordFolder);
    if (numericRows && numericRows->pendingRows() > 0
        && !numericRows->writePending(settings.recordFolder))
        qWarning().noquote() << QStringLiteral("%1 numeric record rows could not be written to %2")
                                    .arg(numericRows->pendingRows())
                                    .arg(settings.recordFolder);
    publisher->stopServing();
}

void LoggerService::rowTick()
{
    // The row is taken when the instrument has been asked once for what it holds; a tick while
    // that read-back is under way leaves it to that one.
    if (rowReadBackPending || !schedule.due(monotonic()))
        return;
    rowReadBackPending = true;
    meter->readBackForRow([this] {
        rowReadBackPending = false;
        if (!stopped)
            takeRow();
    });
}

void LoggerService::takeRow()
{
    // A timer held up past several rows, or a read-back that outlasted an interval, sampled
    // once: one row, and the moments in between are a gap.
    const RowSchedule::Row row = schedule.take(now());
    if (!row.gap.isNull())
        qInfo().noquote() << row.gap;
    if (!row.take)
        return;
    // A row carries only what the instrument confirmed since the previous one, and its reading
    // only while that is current.
    const RecordSample sample = sampleOf(meter->instrument());
    rows->record(settings.recordFolder, sample, row.time);
    if (numericRows) {
        // The logger applies no offset table.
        const bool open = meter->control()->isOpen();
        numericRows->record(
            settings.recordFolder,
            numericSampleOf(meter->instrument(), QString(), open ? zeroedAt : QDateTime()),
            row.time);
    }
    publisher->rowRecorded(sample.readingCurrent, rows->pendingRows());
}

void LoggerService::openedSlot(const QString &port, const QString &identity)
{
    qInfo().noquote() << QStringLiteral("instrument open on %1: %2").arg(port, identity);
    // Forgotten, so that the next failure is a warning again even if its reason is an old one.
    lastFailure.clear();
    publisher->setPort(port);
    publisher->setIdentity(identity);
}

void LoggerService::openFailedSlot(const QString &reason, int retryMs)
{
    // Tries follow each other every second or two while the instrument is silent: the first
    // of a kind is a warning, the same again only a debug line, and a summary now and then.
    const QString text = QStringLiteral("cannot open the instrument: %1; next try in %2 s")
                             .arg(reason)
                             .arg(retryMs / 1000.0);
    // Counted before the choice below, so a summary includes the try that triggers it; the try
    // that gave the warning is not counted.
    ++failedTries;
    if (reason != lastFailure) {
        qWarning().noquote() << text;
        lastFailure = reason;
        failedTries = 0;
        failureNotice.start();
    } else if (failureNotice.elapsed() >= failureSummaryMs) {
        qInfo().noquote() << QStringLiteral("still cannot open the instrument: %1 (%2 tries in %3 "
                                            "min)")
                                 .arg(reason)
                                 .arg(failedTries)
                                 .arg(failureNotice.elapsed() / 60000);
        failedTries = 0;
        failureNotice.start();
    } else {
        qDebug().noquote() << text;
    }
    // Runs on each failed try, so the gap journal hears of the same gap repeatedly.
    readingGone();
}

void LoggerService::lostSlot(const QString &reason, int retryMs)
{
    qWarning().noquote() << QStringLiteral("link lost on %1: %2; next try in %3 s")
                                .arg(meter->port(), reason)
                                .arg(retryMs / 1000.0);
    publisher->linkLost();
    readingGone();
}

void LoggerService::readingSlot()
{
    const QString back = gaps.readingBack(now());
    if (!back.isNull())
        qInfo().noquote() << back;
}

void LoggerService::readingGone()
{
    gaps.readingMissing(now());
}

ClockMoment LoggerService::now()
{
    const ClockMoment moment{clock(), monotonic()};
    const QString jump = clockWatch.look(moment);
    if (!jump.isNull())
        qWarning().noquote() << jump;
    return moment;
}
