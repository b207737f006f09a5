/*
 * Runs one sweep from the checks to the result file, as a chain of callbacks. start() checks the
 * through and the resume state, openNextMeter() finds the meter, meterOpened() sets averaging if
 * asked and connects the generator, and generatorConnected() hands both to a SweepRunner whose
 * points come back to be saved and reported. Failures go through fail(), which asks for the output
 * off where it can, and finish() closes both instruments and emits ended(). The ending flag, set
 * during that close-down, keeps late callbacks from starting anything more.
 */
#include "sweepjob.h"

#include "generatorclient.h"
#include "metercontrol.h"
#include "meterstate.h"
#include "sweepstate.h"

#include <QFile>
#include <QTimer>

namespace {

constexpr int baudRate = 115200;

// The serial number is the identity's second field, as the logger reads it.
QString serialOf(const QString &identity)
{
    // From "A,B,C" this gives "B"; an identity without a comma gives an empty serial.
    return identity.section(QLatin1Char(','), 1, 1).trimmed();
}

} // namespace

SweepJob::SweepJob(const SweepOptions &options, const QStringList &meterCandidates, QObject *parent)
    : QObject(parent)
    , options(options)
    , candidates(options.serial.isEmpty() ? QStringList{options.device} : meterCandidates)
    , meter(new MeterControl(this))
    , generator(nullptr)
{
    GeneratorCommands commands;
    QString error;
    // Put off to the event loop: ended() has no listener yet during construction, and fail() needs
    // the generator made below.
    if (!options.commandsFile.isEmpty()
        && !GeneratorCommands::fromIniFile(options.commandsFile, QStringLiteral("generator"),
                                           commands, error))
        QTimer::singleShot(0, this, [this, error] { fail(error); });
    generator = new GeneratorClient(commands, this);
    result.plan = options.plan;
    result.isThrough = options.measureThrough;
}

SweepJob::~SweepJob() = default;

void SweepJob::start()
{
    if (!options.throughFile.isEmpty()) {
        const OffsetTableRead read = readOffsetTableFile(options.throughFile);
        if (!read.table) {
            fail(QStringLiteral("the through %1 cannot be read (line %2): %3")
                     .arg(options.throughFile)
                     .arg(read.line)
                     .arg(read.reason));
            return;
        }
        // Each planned frequency is checked before an instrument is opened, so that a sweep does
        // not run only to find a point without a through loss.
        for (double hz : options.plan.frequenciesHz) {
            if (read.table->lossAt(hz).outside) {
                fail(QStringLiteral("the through %1 covers %2 to %3, not %4")
                         .arg(options.throughFile, frequencyLabel(read.table->lowestHz()),
                              frequencyLabel(read.table->highestHz()), frequencyLabel(hz)));
                return;
            }
        }
        result.through = read.table;
        result.throughFile = read.table->path;
    }
    if (!options.stateFile.isEmpty() && QFile::exists(options.stateFile)) {
        SweepState state;
        QString error;
        if (!SweepState::load(options.stateFile, state, error)) {
            fail(error);
            return;
        }
        // Points of another plan would not match this one's frequencies, so they are refused
        // rather than mixed in.
        if (!state.plan.sameAs(options.plan)) {
            fail(QStringLiteral("%1 holds a sweep of another plan: remove it to start anew")
                     .arg(options.stateFile));
            return;
        }
        resumed = state.points;
        emit progress(QStringLiteral("resuming after %1 of %2 points")
                          .arg(resumed.size())
                          .arg(options.plan.frequenciesHz.size()));
    }
    connect(meter, &MeterControl::opened, this, &SweepJob::meterOpened);
    connect(
        meter, &MeterControl::openFailed, this,
        [this](MeterControl::OpenEnd, const QString &reason) {
            if (options.serial.isEmpty()) {
                fail(
                    QStringLiteral("the meter on %1 did not open: %2").arg(options.device, reason));
                return;
            }
            // With a serial asked for, a port that fails to open only means the next candidate.
            openNextMeter();
        });
    openNextMeter();
}

void SweepJob::openNextMeter()
{
    while (!candidates.isEmpty()) {
        // Taken off the list, so each candidate is tried once. When open() returns true the
        // outcome comes later by signal, and openFailed may bring the search back here.
        const QString port = candidates.takeFirst();
        const QString wanted = options.serial;
        const MeterControl::IdentityCheck check = [wanted](const QString &identity) {
            return wanted.isEmpty() || serialOf(identity) == wanted
                ? QString()
                : QStringLiteral("serial %1").arg(serialOf(identity));
        };
        if (meter->open(port, baudRate, check))
            return;
        if (options.serial.isEmpty()) {
            fail(QStringLiteral("the meter's port %1 did not open").arg(port));
            return;
        }
    }
    fail(options.serial.isEmpty()
             ? QStringLiteral("no meter")
             : QStringLiteral("no meter with serial number %1 answered").arg(options.serial));
}

void SweepJob::meterOpened()
{
    result.meterIdentity = meter->state().identity();
    emit progress(QStringLiteral("meter %1 on %2").arg(result.meterIdentity, meter->portName()));
    // Shared by both ways on: at once without averaging, or after the meter has confirmed it.
    const auto connectGenerator = [this] {
        generator->connectTo(*options.generator, [this](bool ok, const QString &text) {
            // finish() disconnects the generator, which ends a connect still under way with this
            // callback; by then there is nothing left to report.
            if (ending)
                return;
            if (!ok) {
                fail(
                    QStringLiteral("the generator at %1: %2").arg(options.generator->text(), text));
                return;
            }
            generatorConnected();
        });
    };
    if (!options.averaging) {
        connectGenerator();
        return;
    }
    meter->setAverageCount(*options.averaging, [this, connectGenerator](const LinkResult &done) {
        if (ending)
            return;
        if (!done.confirmed()) {
            fail(QStringLiteral("the meter did not take averaging %1").arg(*options.averaging));
            return;
        }
        connectGenerator();
    });
}

void SweepJob::generatorConnected()
{
    result.generatorIdentity = generator->identity();
    result.takenUtc = QDateTime::currentDateTimeUtc();
    emit progress(
        QStringLiteral("generator %1 at %2").arg(result.generatorIdentity, generator->address()));
    runner = new SweepRunner(meter, generator, options.plan, this);
    connect(runner, &SweepRunner::pointMeasured, this, &SweepJob::pointMeasured);
    connect(
        runner, &SweepRunner::finished, this,
        [this](SweepRunner::End end, const QString &reason) { sweepFinished(int(end), reason); });
    runner->start(resumed);
}

void SweepJob::pointMeasured(int index, const SweepPoint &point)
{
    if (!options.stateFile.isEmpty()) {
        QString error;
        // The points so far are saved anew after each one, so that an interrupted sweep can resume
        // behind the last; a save that fails stops the sweep.
        if (!SweepState{options.plan, runner->points()}.save(options.stateFile, error)) {
            stop(QStringLiteral("the resume state: %1").arg(error));
            return;
        }
    }
    if (!options.quiet)
        emit progress(QStringLiteral("point %1/%2 %3 %4 dBm%5")
                          .arg(index + 1)
                          .arg(options.plan.frequenciesHz.size())
                          .arg(frequencyLabel(point.hz))
                          .arg(point.dBm, 0, 'f', 2)
                          .arg(point.settled ? QString() : QStringLiteral(" unsettled")));
}

void SweepJob::sweepFinished(int end, const QString &reason)
{
    if (SweepRunner::End(end) != SweepRunner::End::Done) {
        finish(1, reason);
        return;
    }
    result.points = runner->points();
    QString error;
    if (!writeSweepResult(options.outFile, result, error)) {
        finish(1, error);
        return;
    }
    // Removed only once the result is written: a failed write leaves the state to resume from.
    if (!options.stateFile.isEmpty())
        QFile::remove(options.stateFile);
    finish(
        0,
        QStringLiteral("%1 points written to %2").arg(result.points.size()).arg(options.outFile));
}

void SweepJob::stop(const QString &reason)
{
    if (ending)
        return;
    // ending stays unset here: the runner's finished signal leads through sweepFinished() to
    // finish(), which would return at once if it were set.
    if (runner && runner->isRunning()) {
        runner->abort(reason);
        return;
    }
    fail(reason);
}

void SweepJob::fail(const QString &message)
{
    if (ending)
        return;
    if (runner && runner->isRunning()) {
        runner->abort(message);
        return;
    }
    ending = true;
    // Not started yet or already ended: the output off all the same, when it can be said.
    if (generator->isConnected()) {
        // Whether the off was confirmed does not matter here; a link that fails meanwhile also
        // calls back, so finish() is reached either way.
        generator->setOutput(false, [this, message](bool, const QString &) {
            // finish() returns at once while ending is set, and it was set above only to ignore a
            // second stop during the wait.
            ending = false;
            finish(1, message);
        });
        return;
    }
    ending = false;
    finish(1, message);
}

void SweepJob::finish(int exitCode, const QString &message)
{
    if (ending)
        return;
    // Stays set from here on, so ended() is emitted once and the callbacks that closing sets off
    // are ignored.
    ending = true;
    meter->close();
    generator->disconnectFromGenerator();
    emit ended(exitCode, message);
}
