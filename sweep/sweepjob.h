#pragma once

#include "sweepoptions.h"
#include "sweepresult.h"

#include <QObject>
#include <QStringList>

class GeneratorClient;
class MeterControl;
class SweepRunner;

// One run of omx731-sweep: the meter opened (by its device, or the candidate whose identity
// carries the serial number), the generator connected, the through read, the resume state
// taken up, the sweep run, its state kept after each point, the result written. ended() tells
// the exit code and what to say; the generator's output is off by then.
class SweepJob : public QObject
{
    Q_OBJECT

public:
    SweepJob(const SweepOptions &options, const QStringList &meterCandidates,
             QObject *parent = nullptr);
    ~SweepJob() override;

    void start();
    // Stops whatever is under way (the output off first); ended(1, reason) follows.
    void stop(const QString &reason);

signals:
    void ended(int exitCode, const QString &message);
    void progress(const QString &line);

private:
    void openNextMeter();
    void meterOpened();
    void generatorConnected();
    void pointMeasured(int index, const SweepPoint &point);
    void sweepFinished(int end, const QString &reason);
    void fail(const QString &message);
    void finish(int exitCode, const QString &message);

    SweepOptions options;
    QStringList candidates;
    MeterControl *meter;
    GeneratorClient *generator;
    SweepRunner *runner = nullptr;
    SweepResult result;
    QVector<SweepPoint> resumed;
    bool ending = false;
};
