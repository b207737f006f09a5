/*
 * Turns what the meter session reports into one record row per interval, log lines and published
 * figures. The session's signals update a shared sample and the publisher as they arrive, while
 * the row timer has the session read back missing settings and then records the sample as it
 * stands. start() serves the metrics before the timer and the session run; stop() halts both
 * before it writes the waiting rows. Failed opens, lost links and polls without a value all end in
 * readingGone(), which empties the reading and notes the gap.
 */
#include "loggerservice.h"

#include "metricspublisher.h"

#include <QDebug>
#include <QTimer>

LoggerService::LoggerService(const Settings &settings, const PortCandidates &candidates,
                             QObject *parent, DataRecorder::Clock clock)
    : QObject(parent)
    , settings(settings)
    , clock(clock)
    , meter(new MeterSession(settings.target, candidates, this))
    , publisher(new MetricsPublisher(settings.version, this))
    , rows(new DataRecorder(this, clock))
    , rowTimer(new QTimer(this))
{
    if (settings.everySeconds < 60)
        rows->setTimeFormat(QLatin1String(DataRecorder::secondTime));
    // Qt's default coarse timer may be off by 5 percent, which is 3 s in a minute.
    rowTimer->setTimerType(Qt::PreciseTimer);
    // rowTick() divides by this interval, so everySeconds must be at least 1.
    rowTimer->setInterval(settings.everySeconds * 1000);
    connect(rowTimer, SIGNAL(timeout()), this, SLOT(rowTick()));

    // Connections by string are checked at run time: a slot whose signature changes still
    // compiles, but is no longer called.
    connect(meter, SIGNAL(opened(QString, QString)), this, SLOT(openedSlot(QString, QString)));
    connect(meter, SIGNAL(openFailed(QString, int)), this, SLOT(openFailedSlot(QString, int)));
    connect(meter, SIGNAL(lost(QString, int)), this, SLOT(lostSlot(QString, int)));
    connect(meter, SIGNAL(reading(double, QString)), this, SLOT(readingSlot(double, QString)));
    connect(meter, SIGNAL(noReading()), this, SLOT(noReadingSlot()));
    connect(meter, SIGNAL(frequencyReported(double, QString)), this,
            SLOT(frequencySlot(double, QString)));
    connect(meter, SIGNAL(offsetReported(double)), this, SLOT(offsetSlot(double)));
    // A row carries only what the instrument confirmed since the previous one.
    // The metrics serve them only while they are known, too.
    connect(meter, &MeterSession::frequencyUnknown, this, [this] {
        // Only the unit is emptied and the old number stays, so the unit tells whether the
        // frequency is known.
        sample.frequencyUnit.clear();
        publisher->setConfirmedFrequency(std::nullopt);
    });
    connect(meter, &MeterSession::offsetUnknown, this, [this] {
        sample.offset.reset();
        publisher->setConfirmedOffset(std::nullopt);
    });
    connect(meter, SIGNAL(readTimedOut(QString)), this, SLOT(readTimedOutSlot(QString)));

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

bool LoggerService::start()
{
    if (settings.metrics) {
        // Comes first, so that a refused address returns before the timer or the session has
        // started.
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
    // Reset together with rowsTaken: rowTick() compares the intervals since this moment with the
    // rows since this moment.
    runTime.start();
    rowsTaken = 0;
    rowTimer->start();
    meter->start();
    return true;
}

void LoggerService::stop()
{
    if (stopped)
        return;
    // Set before the work, so that a second call, as from the destructor, returns at once.
    stopped = true;
    rowTimer->stop();
    meter->stop();
    const QString gap = gaps.readingBack(clock());
    if (!gap.isNull())
        qInfo().noquote() << gap + QStringLiteral(" (stopped)");
    // After a failed write the warning counts the rows the recorder still holds.
    if (rows->pendingRows() > 0 && !rows->writePending(settings.recordFolder))
        qWarning().noquote() << QStringLiteral("%1 record rows could not be written to %2")
                                    .arg(rows->pendingRows())
                                    .arg(settings.recordFolder);
    publisher->stopServing();
}

void LoggerService::rowTick()
{
    // A timer held up by an exchange fires once for all the intervals it missed: each one
    // still gets its row.
    const qint64 due = runTime.elapsed() / rowTimer->interval();
    // With 10 s rows, 35 s elapsed and one row taken, due is 35000 / 10000 = 3 and two rows
    // follow. A tick just early, 9999 / 10000 = 0, takes none, and the next tick makes it up.
    while (rowsTaken < due) {
        takeRow();
        ++rowsTaken;
    }
}

void LoggerService::takeRow()
{
    // Must precede the recording: its signals refresh or clear frequency and offset in the sample
    // during the call. If the link is lost here, lostSlot() empties the reading before the row is
    // taken.
    meter->readBackForRow();
    rows->record(settings.recordFolder, sample);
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

void LoggerService::readingSlot(double dBm, const QString &text)
{
    const QString back = gaps.readingBack(clock());
    if (!back.isNull())
        qInfo().noquote() << back;
    sample.readingCurrent = true;
    // The row gets two decimals, -12.346 as -12.35; the publisher gets the value unrounded.
    sample.power = QString::number(dBm, 'f', 2);
    sample.convertedPower = text;
    publisher->readingReceived(dBm);
}

void LoggerService::noReadingSlot()
{
    readingGone();
}

void LoggerService::readingGone()
{
    gaps.readingMissing(clock());
    // Frequency and offset stay: they are cleared by the session's own unknown signals.
    sample.readingCurrent = false;
    sample.power.clear();
    sample.convertedPower.clear();
    publisher->noReading();
}

void LoggerService::frequencySlot(double value, const QString &unit)
{
    sample.frequency = value;
    sample.frequencyUnit = unit;
    publisher->setFrequency(value, unit);
}

void LoggerService::offsetSlot(double dB)
{
    sample.offset = dB;
    publisher->setOffset(dB);
}

void LoggerService::readTimedOutSlot(const QString &)
{
    // Only passed on as a figure; the session itself judges when silence means a lost link.
    publisher->readTimedOut();
}
