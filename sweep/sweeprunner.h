#pragma once

#include "settling.h"
#include "sweepplan.h"

#include <QElapsedTimer>
#include <QObject>
#include <QVector>

#include <optional>

class GeneratorClient;
class MeterControl;
struct LinkResult;
class QTimer;

// One measured point: the meter's reading at the generator's level and frequency.
struct SweepPoint
{
    double hz = 0.0;
    double dBm = 0.0; // the settled readings' mean, or the last reading when unsettled
    bool settled = false;
    int readings = 0;
};

// Runs a plan over a generator and the meter: the generator's level, then for each frequency
// the generator and the meter set to it (the meter through its control, so the sensor's
// correction for it applies), then readings until they settle or the dwell ends. The
// generator's output goes on after its first frequency and off on every way out: the end, an
// abort, a failed setting, a meter or generator lost, and the runner destroyed while it runs
// (the last as a bare "output off" that cannot wait for its completion).
class SweepRunner : public QObject
{
    Q_OBJECT

public:
    enum class End { Done, Aborted, Failed };
    Q_ENUM(End)

    SweepRunner(MeterControl *meter, GeneratorClient *generator, const SweepPlan &plan,
                QObject *parent = nullptr);
    ~SweepRunner() override;

    // Starts with the points of a stopped sweep of the same plan already measured (none: from
    // the first); a finished sweep ends at once, its output off all the same. The meter must be
    // open and the generator connected.
    void start(const QVector<SweepPoint> &finished = {});
    // Ends the sweep: output off, then finished(Aborted, reason).
    void abort(const QString &reason);
    bool isRunning() const { return phase != Phase::Idle; }
    const QVector<SweepPoint> &points() const { return measured; }
    const SweepPlan &plan() const { return sweepPlan; }

signals:
    void pointMeasured(int index, const SweepPoint &point);
    // After the generator confirmed its output off (or could not be told any more).
    void finished(SweepRunner::End end, const QString &reason);

private:
    enum class Phase { Idle, Preparing, Setting, Settling, Stopping };

    void prepare();
    void setPoint();
    void startSettling();
    void askReading();
    void polled(const LinkResult &result);
    void dwellEnded();
    void finishPoint(bool settled);
    // Output off, then finished(end, reason).
    void stop(End end, const QString &reason);
    void linkLost(const QString &reason);
    // A callback that counts only while the same run is in the same phase.
    bool stale(quint64 run) const
    {
        return run != runNumber || phase == Phase::Idle || phase == Phase::Stopping;
    }

    MeterControl *meter;
    GeneratorClient *generator;
    SweepPlan sweepPlan;
    QVector<SweepPoint> measured;
    Phase phase = Phase::Idle;
    quint64 runNumber = 0;
    bool outputOn = false;
    bool awaitingReading = false;
    // The latest reading counted: a poll that brought no new one adds nothing to the settling.
    quint64 countedReading = 0;
    std::optional<Settling> settling;
    QTimer *dwellTimer;
    QTimer *gapTimer;
};
