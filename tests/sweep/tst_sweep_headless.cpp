// omx731-sweep as a program: its command line, SIGTERM and the resume state, on the simulated
// bench.
#include "offsettable.h"
#include "simbench.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <csignal>

namespace {

// The tests edit this list by place and by name, so its order is a contract: entry 3 is the
// generator's address, and "--from", "--to" and "--points" with their values are six entries in a
// row. An option added before "--generator", or between those three, must be followed up in
// generatorThroughLiblxi().
QStringList sweepArguments(const SimBench &bench, const QString &out)
{
    return {
        QStringLiteral("--meter"),     bench.device(),
        QStringLiteral("--generator"), QStringLiteral("127.0.0.1:%1").arg(bench.generatorPort()),
        QStringLiteral("--from"),      QStringLiteral("1GHz"),
        QStringLiteral("--to"),        QStringLiteral("18GHz"),
        QStringLiteral("--points"),    QStringLiteral("35"),
        QStringLiteral("--level"),     QStringLiteral("-10"),
        QStringLiteral("--average"),   QStringLiteral("1024"),
        QStringLiteral("--out"),       out};
}

// True means only that the program started and ended within 120 seconds, not that it succeeded;
// callers check exitCode() themselves. Both output channels stay buffered in process, so they can
// be read after the return.
bool runToEnd(QProcess &process, const QStringList &arguments)
{
    process.start(QStringLiteral(OMX_SWEEP_PATH), arguments);
    return process.waitForFinished(120000);
}

} // namespace

// Every test here that needs a bench starts its own SimBench and keeps its files in its own
// temporary folder, so no test depends on what another left behind.
class TestSweepHeadless : public QObject
{
    Q_OBJECT

private slots:
    void refusesABadCommandLine_data()
    {
        // Each row spoils one thing in a complete command line, so a refusal can be laid to that
        // one thing. The cuts count entries: mid(2) drops "--meter" and its value, mid(0, 10) +
        // mid(12) drops entries 10 and 11, "--level" and "-10". A new option in good shifts these
        // numbers.
        QTest::addColumn<QStringList>("arguments");
        const QStringList good
            = {"--meter", "/dev/null", "--generator", "127.0.0.1:5025", "--from", "1GHz",  "--to",
               "2GHz",    "--points",  "3",           "--level",        "-10",    "--out", "x.csv"};
        QTest::newRow("no meter") << QStringList(good.mid(2));
        QTest::newRow("meter twice") << (QStringList{"--serial", "S"} + good);
        QTest::newRow("no level") << QStringList(good.mid(0, 10) + good.mid(12));
        QTest::newRow("no output") << QStringList(good.mid(0, 12));
        QTest::newRow("frequency word") << (good + QStringList{"--from", "high"});
        QTest::newRow("settle form") << (good + QStringList{"--settle", "3"});
        QTest::newRow("list with range") << (good + QStringList{"--list", "1GHz,2GHz"});
        QTest::newRow("through twice")
            << (good + QStringList{"--through", "t.csv", "--measure-through", "t.csv"});
        // 99999 is above 65535, the highest TCP port.
        QTest::newRow("port") << (good + QStringList{"--generator", "h:99999"});
        QTest::newRow("vxi11 without host")
            << (good + QStringList{"--generator", "vxi11:///inst0"});
    }
    void refusesABadCommandLine()
    {
        QFETCH(QStringList, arguments);
        QProcess process;
        QVERIFY(runToEnd(process, arguments));
        // Status 2 with the usage text stands for a command line refused; a run that fails or is
        // stopped later ends with 1.
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("usage: omx731-sweep"));
    }

    // A meter that is not there ends the program with status 1 and the reason, at once.
    void missingMeterEnds()
    {
        QProcess process;
        QVERIFY(runToEnd(process,
                         {"--meter", "/dev/omx731-not-there", "--generator", "127.0.0.1:1",
                          "--list", "1GHz", "--level", "-10", "--out", "x.csv"}));
        QCOMPARE(process.exitCode(), 1);
        // The text is checked as well because a sweep stopped by a signal also ends with status 1.
        QVERIFY(process.readAllStandardError().contains("did not open"));
    }

    // --generator's liblxi form reaches the generator through liblxi: the sweep runs to its
    // table, the generator told each frequency and left with its output off.
    void generatorThroughLiblxi()
    {
        SimBench bench;
        QVERIFY(bench.start());
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("loss.csv"));
        QStringList arguments = sweepArguments(bench, out);
        arguments[3] = QStringLiteral("lxi-raw://127.0.0.1:%1").arg(bench.generatorPort());
        const int from = arguments.indexOf(QStringLiteral("--from"));
        // Takes out "--from 1GHz --to 18GHz --points 35", six entries, since a list given together
        // with a range is refused.
        arguments.erase(arguments.begin() + from, arguments.begin() + from + 6);
        arguments << QStringLiteral("--list") << QStringLiteral("2GHz,8GHz,16GHz");
        QProcess process;
        QVERIFY(runToEnd(process, arguments));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        const OffsetTableRead read = readOffsetTableFile(out);
        QVERIFY2(read.table, qPrintable(read.reason));
        QCOMPARE(read.table->points().size(), 3);
        const QStringList log = bench.generatorLog();
        // The frequencies are looked for in whole hertz, so 2GHz must arrive as 2000000000. Only
        // their presence is checked, not their order.
        for (const char *line : {"FREQ 2000000000", "FREQ 8000000000", "FREQ 16000000000"})
            QVERIFY2(log.contains(QLatin1String(line)), line);
        QCOMPARE(bench.lastGeneratorSetting(), QStringLiteral("OUTP OFF"));
    }

    // A through written by one run, given to the next: the cable's loss in the file. A SIGTERM
    // part-way turns the output off and keeps the state; the same command then finishes the
    // sweep with the table of an unbroken run.
    void throughThenPathStoppedAndResumed()
    {
        SimBench bench;
        QVERIFY(bench.start({QStringLiteral("--seed"), QStringLiteral("11")}));
        QTemporaryDir dir;
        const QString through = dir.filePath(QStringLiteral("through.csv"));
        QProcess first;
        // The same plan as the later sweeps, with only the option's name changed: the path after
        // "--out" becomes the value of "--measure-through". The through so covers the very
        // frequencies the path is measured at.
        QStringList arguments = sweepArguments(bench, through);
        arguments.replace(arguments.indexOf(QStringLiteral("--out")),
                          QStringLiteral("--measure-through"));
        QVERIFY(runToEnd(first, arguments));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(bench.lastGeneratorSetting(), QStringLiteral("OUTP OFF"));

        // The cable goes in only after the through is measured. Were it there before, the
        // reference would hold the cable's loss too and the sweeps after it would come out near 0
        // dB.
        QVERIFY(bench.control(QStringLiteral("path ")
                              + SimBench::writeCable(dir.filePath(QStringLiteral("cable.s2p")))));
        const QString unbroken = dir.filePath(QStringLiteral("unbroken.s2p"));
        QProcess whole;
        QVERIFY(
            runToEnd(whole, sweepArguments(bench, unbroken) + QStringList{"--through", through}));
        QCOMPARE(whole.exitCode(), 0);

        const QString resumed = dir.filePath(QStringLiteral("resumed.s2p"));
        const QString state = dir.filePath(QStringLiteral("state.json"));
        // One list serves both the stopped run and the one that resumes, so the state file meets
        // the same plan again.
        const QStringList resumable = sweepArguments(bench, resumed)
            + QStringList{"--through", through, "--state", state, "--gap", "100"};
        QProcess stopped;
        stopped.start(QStringLiteral(OMX_SWEEP_PATH), resumable);
        // Stopped once its tenth point is out.
        QByteArray seen;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Output is gathered in seen because a read can end in the middle of a line:
                // "point 1" and "0/35" in two reads would match in neither alone.
                seen += stopped.readAllStandardOutput();
                return seen.contains("point 10/35") || stopped.state() == QProcess::NotRunning;
            },
            60000));
        ::kill(pid_t(stopped.processId()), SIGTERM);
        QVERIFY(stopped.waitForFinished(10000));
        QCOMPARE(stopped.exitCode(), 1);
        // The message shows that the program caught SIGTERM, which is 15, and ended by its own
        // path; a process killed outright could not have written it or turned the output off.
        QVERIFY(stopped.readAllStandardError().contains("stopped by signal 15"));
        QCOMPARE(bench.lastGeneratorSetting(), QStringLiteral("OUTP OFF"));
        // A stopped sweep leaves its points in the state file only, so nobody can take a part
        // table for a whole one.
        QVERIFY(!QFile::exists(resumed));
        QVERIFY(QFile::exists(state));

        QProcess rest;
        QVERIFY(runToEnd(rest, resumable));
        QCOMPARE(rest.exitCode(), 0);
        QVERIFY(rest.readAllStandardOutput().contains("resuming after"));
        // The state goes once the table is complete; left behind, it would be there for the next
        // run of the same command to find.
        QVERIFY(!QFile::exists(state));

        const OffsetTableRead a = readOffsetTableFile(unbroken);
        const OffsetTableRead b = readOffsetTableFile(resumed);
        QVERIFY(a.table && b.table);
        QCOMPARE(b.table->points().size(), 35);
        // The loop crosses the place of the stop, so points from before and after it are held to
        // the same 0.05 dB, against both the unbroken run and the cable's own loss.
        for (int i = 0; i < 35; ++i) {
            const OffsetPoint &p = a.table->points()[i];
            const OffsetPoint &q = b.table->points()[i];
            QCOMPARE(q.hz, p.hz);
            QVERIFY(std::fabs(q.lossDb - p.lossDb) <= 0.05);
            QVERIFY2(std::fabs(q.lossDb - SimBench::cableLossDb(q.hz)) <= 0.05,
                     qPrintable(frequencyText(q.hz)));
        }
        QFile file(resumed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Lines that begin with "!" are comments in a Touchstone file, so these notes travel with
        // the table without changing its data.
        QVERIFY(text.contains("! Reference: the through in "));
        QVERIFY(text.contains("! S11, S12, S22 not measured"));
        QVERIFY(text.contains("! Generator: OMX,SG731"));
    }
};

// The program under test is a separate process, so a QCoreApplication is enough and the test needs
// no display.
QTEST_GUILESS_MAIN(TestSweepHeadless)
#include "tst_sweep_headless.moc"
