/*
 * Steps the generator and the meter through the plan's frequencies, one point at a time, driven by
 * callbacks, polls and two timers. prepare() sets what holds for the whole run; then setPoint(),
 * startSettling(), askReading(), polled() and finishPoint() form a loop that ends when measured is
 * as long as the plan. phase decides which events count, and the run number lets an answer from an
 * earlier run be dropped. Once a run has begun, success, failure and abort all go through stop(),
 * which asks for the output off before finished() is emitted.
 */
#include "sweeprunner.h"

#include "generatorclient.h"
#include "instrumentfrequency.h"
#include "metercontrol.h"
#include "meterstate.h"

#include <QTimer>

SweepRunner::SweepRunner(MeterControl *meter, GeneratorClient *generator, const SweepPlan &plan,
                         QObject *parent)
    : QObject(parent)
    , meter(meter)
    , generator(generator)
    , sweepPlan(plan)
    , dwellTimer(new QTimer(this))
    , gapTimer(new QTimer(this))
{
    dwellTimer->setSingleShot(true);
    // The dwell is a promise to the operator: never ended early, as a coarse timer may.
    dwellTimer->setTimerType(Qt::PreciseTimer);
    gapTimer->setSingleShot(true);
    connect(dwellTimer, &QTimer::timeout, this, &SweepRunner::dwellEnded);
    connect(gapTimer, &QTimer::timeout, this, &SweepRunner::askReading);
    connect(meter, &MeterControl::polled, this, &SweepRunner::polled);
    connect(meter, &MeterControl::lost, this, [this](const QString &reason) {
        linkLost(QStringLiteral("meter lost: %1").arg(reason));
    });
    connect(meter, &MeterControl::silent, this,
            [this] { linkLost(QStringLiteral("meter lost: the meter does not answer")); });
    connect(generator, &GeneratorClient::lost, this, [this](const QString &reason) {
        linkLost(QStringLiteral("generator lost: %1").arg(reason));
    });
}

SweepRunner::~SweepRunner()
{
    // Closing while the output may be on: the one command that cannot wait for its answer.
    if (phase != Phase::Idle)
        generator->outputOffNow();
}

void SweepRunner::start(const QVector<SweepPoint> &finished)
{
    if (phase != Phase::Idle)
        return;
    ++runNumber;
    // Points from an earlier sweep take the first places, and the length of measured is the index
    // of the next point: with 12 finished, the run goes on at index 12. mid() drops those beyond
    // the plan.
    measured = finished.mid(0, sweepPlan.frequenciesHz.size());
    outputOn = false;
    // Set before the first check, so that even an early failure leaves through stop() and is
    // reported by finished().
    phase = Phase::Preparing;
    if (!meter->isOpen()) {
        stop(End::Failed, QStringLiteral("the meter is not open"));
        return;
    }
    if (!meter->isPolling())
        meter->startPolling();
    prepare();
}

void SweepRunner::abort(const QString &reason)
{
    // While stopping, a second reason is dropped; the first one is reported.
    if (phase == Phase::Idle || phase == Phase::Stopping)
        return;
    stop(End::Aborted, reason);
}

void SweepRunner::prepare()
{
    // Captured by the callbacks, which may be answered after this run has ended.
    const quint64 run = runNumber;
    // The readings are the sensor's own: no offset of the meter's adds to them.
    meter->setOffset(0.0, [this, run](const LinkResult &result) {
        if (stale(run))
            return;
        if (!result.confirmed()) {
            stop(End::Failed,
                 QStringLiteral("the meter did not take offset 0: %1")
                     .arg(result.answer.isEmpty() ? QStringLiteral("no answer") : result.answer));
            return;
        }
        // The level is sent only after the meter took its offset, and the output is still off, so
        // the path never gets power at a level left from before.
        generator->setLevel(sweepPlan.levelDbm, [this, run](bool ok, const QString &text) {
            if (stale(run))
                return;
            if (!ok) {
                stop(End::Failed, QStringLiteral("the generator's level: %1").arg(text));
                return;
            }
            setPoint();
        });
    });
}

void SweepRunner::setPoint()
{
    const int index = measured.size();
    // Also true at once when the resumed points already cover the plan; the output is then never
    // switched on.
    if (index >= sweepPlan.frequenciesHz.size()) {
        stop(End::Done, QString());
        return;
    }
    phase = Phase::Setting;
    const double hz = sweepPlan.frequenciesHz[index];
    const quint64 run = runNumber;
    generator->setFrequency(hz, [this, run, hz](bool ok, const QString &text) {
        if (stale(run))
            return;
        if (!ok) {
            stop(End::Failed,
                 QStringLiteral("the generator's frequency %1: %2").arg(frequencyLabel(hz), text));
            return;
        }
        // Held back as a step of its own because it follows either straight on the generator's
        // frequency or, at the first point of a run, on the output being switched on.
        const auto meterStep = [this, run, hz] {
            const std::optional<InstrumentFrequency> frequency
                = InstrumentFrequency::fromHertz(hz, InstrumentFrequency::Unit::KHz);
            const InstrumentFrequency setting = frequency->inSettingUnit();
            meter->setFrequency(
                setting.valueText(), setting.unitText(), [this, run, hz](const LinkResult &result) {
                    if (stale(run))
                        return;
                    if (!result.confirmed()) {
                        stop(End::Failed,
                             QStringLiteral("the meter's frequency %1: %2")
                                 .arg(frequencyLabel(hz),
                                      result.answer.isEmpty() ? QStringLiteral("no answer")
                                                              : result.answer));
                        return;
                    }
                    startSettling();
                });
        };
        // The output stays on between points, so later ones change only the two frequencies.
        if (outputOn) {
            meterStep();
            return;
        }
        generator->setOutput(true, [this, run, meterStep](bool ok, const QString &text) {
            if (stale(run))
                return;
            if (!ok) {
                stop(End::Failed, QStringLiteral("the generator's output: %1").arg(text));
                return;
            }
            outputOn = true;
            meterStep();
        });
    });
}

void SweepRunner::startSettling()
{
    phase = Phase::Settling;
    // A fresh window for each point: readings taken at the last frequency must not count towards
    // this one.
    settling.emplace(sweepPlan.settleCount, sweepPlan.settleToleranceDb);
    dwellTimer->start(sweepPlan.dwellMs);
    askReading();
}

void SweepRunner::askReading()
{
    if (phase != Phase::Settling)
        return;
    awaitingReading = true;
    // A poll already under way was asked after the settings went out: its reading counts.
    meter->pollNow();
}

void SweepRunner::polled(const LinkResult &result)
{
    // Polls that end during the gap were not asked for here and are passed over, which keeps the
    // counted readings apart.
    if (phase != Phase::Settling || !awaitingReading)
        return;
    awaitingReading = false;
    const std::optional<MeterReading> &reading = meter->state().reading();
    // The sequence number keeps one reading from being counted twice, also across points, as
    // countedReading is not reset. A failed poll adds nothing and does not end the point; the
    // dwell limits how long that can go on.
    if (result.confirmed() && reading && reading->sequence != countedReading) {
        countedReading = reading->sequence;
        settling->add(reading->dBm);
        if (settling->settled()) {
            finishPoint(true);
            return;
        }
    }
    if (!dwellTimer->isActive()) {
        dwellEnded();
        return;
    }
    if (sweepPlan.readingGapMs > 0)
        gapTimer->start(sweepPlan.readingGapMs);
    else
        askReading();
}

void SweepRunner::dwellEnded()
{
    if (phase != Phase::Settling)
        return;
    // A point that has readings but never settled is kept and marked as such; only a point with
    // none at all fails the sweep.
    if (settling->readings() > 0) {
        finishPoint(false);
        return;
    }
    stop(End::Failed,
         QStringLiteral("no reading at %1 within the dwell of %2 ms")
             .arg(frequencyLabel(sweepPlan.frequenciesHz[measured.size()]))
             .arg(sweepPlan.dwellMs));
}

void SweepRunner::finishPoint(bool settled)
{
    dwellTimer->stop();
    gapTimer->stop();
    awaitingReading = false;
    SweepPoint point;
    point.hz = sweepPlan.frequenciesHz[measured.size()];
    point.dBm = settling->value();
    point.settled = settled;
    point.readings = settling->readings();
    measured.append(point);
    emit pointMeasured(measured.size() - 1, point);
    // A slot on pointMeasured() may have called abort(), which moves phase to Stopping; going on
    // would set the next frequency during the shutdown.
    if (phase == Phase::Settling)
        setPoint();
}

void SweepRunner::stop(End end, const QString &reason)
{
    dwellTimer->stop();
    gapTimer->stop();
    awaitingReading = false;
    phase = Phase::Stopping;
    const quint64 run = runNumber;
    // Emits finished() at most once a run, as phase is Idle afterwards. It is set before the
    // signal, so a slot may call start() again.
    const auto ended = [this, run, end, reason](const QString &more) {
        if (run != runNumber || phase != Phase::Stopping)
            return;
        phase = Phase::Idle;
        outputOn = false;
        emit finished(end,
                      more.isEmpty()         ? reason
                          : reason.isEmpty() ? more
                                             : reason + QStringLiteral("; ") + more);
    };
    // With no link there is no answer to wait for. The zero timer still delivers finished() from
    // the event loop, not from inside the call that led here.
    if (!generator->isConnected()) {
        QTimer::singleShot(0, this, [ended] { ended(QString()); });
        return;
    }
    // An unconfirmed switch-off does not change end: even a Done run can carry this text as its
    // reason.
    generator->setOutput(false, [ended](bool ok, const QString &text) {
        ended(ok ? QString()
                 : QStringLiteral("the generator's output off was not confirmed: %1").arg(text));
    });
}

void SweepRunner::linkLost(const QString &reason)
{
    // Once stopping, a lost link must not replace the reason already being reported.
    if (phase == Phase::Idle || phase == Phase::Stopping)
        return;
    stop(End::Failed, reason);
}
