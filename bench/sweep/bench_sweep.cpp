// The sweep's own cost a point, beyond the reading it settles on, with a prompt meter and
// generator (the simulated bench), and the memory a 401-point sweep takes. Goal: 10 ms a point.
#include "generatorclient.h"
#include "metercontrol.h"
#include "simbench.h"
#include "sweeprunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

namespace {

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qRegisterMetaType<SweepRunner::End>();
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    SimBench bench;
    if (!bench.start())
        return 1;
    MeterControl meter;
    QSignalSpy opened(&meter, &MeterControl::opened);
    if (!meter.open(bench.device(), 115200) || !opened.wait(10000))
        return 1;
    GeneratorClient generator;
    bool connected = false;
    generator.connectTo(QStringLiteral("127.0.0.1"), bench.generatorPort(),
                        [&](bool ok, const QString &) { connected = ok; });
    if (!QTest::qWaitFor([&] { return connected; }, 10000))
        return 1;

    // A sweep whose every point settles on its first reading, and one that takes three: the
    // difference is two readings, the settling itself.
    const auto run = [&](int settleCount, long *grownKb) -> double {
        SweepPlan plan = SweepPlan::fromRange(1e9, 18e9, 401, false);
        plan.settleCount = settleCount;
        plan.settleToleranceDb = 100.0;
        plan.readingGapMs = 0;
        const long before = residentKb();
        SweepRunner runner(&meter, &generator, plan);
        QSignalSpy finished(&runner, &SweepRunner::finished);
        QElapsedTimer clock;
        clock.start();
        runner.start();
        if (!finished.wait(120000) || runner.points().size() != plan.frequenciesHz.size())
            return -1;
        const double ms = clock.nsecsElapsed() / 1e6 / plan.frequenciesHz.size();
        if (grownKb)
            *grownKb = residentKb() - before;
        return ms;
    };
    long grownKb = 0;
    const double pointMs = run(1, &grownKb);
    const double threeMs = run(3, nullptr);
    if (pointMs < 0 || threeMs < 0)
        return 1;
    const double readingMs = (threeMs - pointMs) / 2;

    std::printf("one reading of the settling:    %.2f ms\n", readingMs);
    std::printf("sweep point, settled at once:   %.2f ms\n", pointMs);
    std::printf("beyond the settling:            %.2f ms a point (goal: 10 ms)\n",
                pointMs - readingMs);
    std::printf("401-point sweep, resident:      +%ld kB\n", grownKb);
    return 0;
}
