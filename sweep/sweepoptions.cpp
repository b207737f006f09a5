/*
 * Turns the command line into a SweepOptions in two stages: a loop takes the arguments in turn and
 * checks each value by itself, then a series of tests looks at how the options go together.
 * Everything is gathered in a local copy, so the caller's options change only when parse() returns
 * true. The frequencies stay apart until the end, when a range or a list becomes the SweepPlan and
 * the level and timing are copied into it.
 */
#include "sweepoptions.h"

#include "generatorclient.h"

#include <cmath>

namespace {

std::optional<double> finiteNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

bool SweepOptions::parse(const QStringList &arguments, SweepOptions &options, QString &error)
{
    // The plan inside read only holds the settle, dwell and gap values, or SweepPlan's defaults
    // for those not given; a new plan replaces it near the end.
    SweepOptions read;
    // Optional, so that the tests after the loop can tell "not given" from any value. The level
    // must be given even though SweepPlan has a default for it.
    std::optional<double> from;
    std::optional<double> to;
    std::optional<int> points;
    std::optional<double> level;
    QVector<double> list;
    bool logarithmic = false;
    QString through;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &name = arguments[i];
        // Flags continue before the next argument is taken as a value. --help does not end the
        // loop: a bad argument after it still makes the parse fail.
        if (name == QLatin1String("--help")) {
            read.help = true;
            continue;
        }
        if (name == QLatin1String("--version")) {
            read.version = true;
            continue;
        }
        if (name == QLatin1String("--log")) {
            logarithmic = true;
            continue;
        }
        if (name == QLatin1String("--quiet")) {
            read.quiet = true;
            continue;
        }
        // A value is consumed together with its option, so the "-10" of "--level -10" never gets
        // here; a stray word does.
        if (!name.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unexpected argument %1").arg(name);
            return false;
        }
        // Tested before the name is looked up, so an unknown option in last place is reported as
        // needing a value.
        if (i + 1 >= arguments.size()) {
            error = QStringLiteral("%1 needs a value").arg(name);
            return false;
        }
        // Moves i past the value, which is taken as it stands: "--meter --quiet" makes "--quiet"
        // the device and sets no flag. Giving --list twice appends to the frequencies, where other
        // values are overwritten.
        const QString value = arguments[++i];
        const auto bad = [&] {
            error = QStringLiteral("%1: cannot take %2").arg(name, value);
            return false;
        };
        if (name == QLatin1String("--meter")) {
            read.device = value;
        } else if (name == QLatin1String("--serial")) {
            read.serial = value;
        } else if (name == QLatin1String("--generator")) {
            // Stored and tested in one step: an empty optional means the text was not taken.
            // --from, --to and --level do the same.
            if (!(read.generator = GeneratorAddress::parse(value)))
                return bad();
        } else if (name == QLatin1String("--commands")) {
            read.commandsFile = value;
        } else if (name == QLatin1String("--from")) {
            if (!(from = parseFrequencyHz(value)))
                return bad();
        } else if (name == QLatin1String("--to")) {
            if (!(to = parseFrequencyHz(value)))
                return bad();
        } else if (name == QLatin1String("--points")) {
            bool ok = false;
            const int count = value.toInt(&ok);
            // ok is already false for "1e3", "10.5" and numbers beyond int.
            if (!ok || count < 1 || count > 100000)
                return bad();
            points = count;
        } else if (name == QLatin1String("--list")) {
            // split() keeps empty parts and parseFrequencyHz() refuses them, so "1GHz,,2GHz"
            // fails, as does a trailing comma. A list that gets through has at least one
            // frequency, so list.isEmpty() further down means that --list was not given.
            for (const QString &item : value.split(QLatin1Char(','))) {
                const std::optional<double> hz = parseFrequencyHz(item);
                if (!hz)
                    return bad();
                list.append(*hz);
            }
        } else if (name == QLatin1String("--level")) {
            if (!(level = finiteNumber(value)))
                return bad();
        } else if (name == QLatin1String("--settle")) {
            const QStringList parts = value.split(QLatin1Char(':'));
            bool ok = false;
            // value() gives an empty string for a part that is not there, where an index would go
            // out of range. "3:0.05" gives count 3 and tolerance 0.05 dB; "3" alone is refused.
            const int count = parts.value(0).toInt(&ok);
            const std::optional<double> tolerance = finiteNumber(parts.value(1));
            if (parts.size() != 2 || !ok || count < 1 || count > 1000 || !tolerance
                || *tolerance < 0)
                return bad();
            read.plan.settleCount = count;
            read.plan.settleToleranceDb = *tolerance;
        } else if (name == QLatin1String("--dwell")) {
            const std::optional<double> seconds = finiteNumber(value);
            // The upper limit also keeps the milliseconds within int: 3600 s is 3600000 ms. 2.5
            // becomes 2500.
            if (!seconds || *seconds <= 0 || *seconds > longestDwellSeconds)
                return bad();
            read.plan.dwellMs = int(std::lround(*seconds * 1000));
        } else if (name == QLatin1String("--gap")) {
            bool ok = false;
            const int ms = value.toInt(&ok);
            // 0 is allowed: SweepRunner then asks for the next reading without its gap timer.
            if (!ok || ms < 0 || ms > 60000)
                return bad();
            read.plan.readingGapMs = ms;
        } else if (name == QLatin1String("--average")) {
            bool ok = false;
            const int count = value.toInt(&ok);
            if (!ok || count < 1 || count > 1024)
                return bad();
            read.averaging = count;
        } else if (name == QLatin1String("--through")) {
            through = value;
        } else if (name == QLatin1String("--out")) {
            read.outFile = value;
        } else if (name == QLatin1String("--measure-through")) {
            // Shares outFile with --out; measureThrough tells which kind of sweep was asked for.
            read.outFile = value;
            read.measureThrough = true;
        } else if (name == QLatin1String("--state")) {
            read.stateFile = value;
        } else {
            error = QStringLiteral("unknown option %1").arg(name);
            return false;
        }
    }
    // Leaves before the tests for needed options, so "--help" alone is accepted. The options may
    // then lack a meter, a generator or a plan, so help and version must be looked at first.
    if (read.help || read.version) {
        options = read;
        return true;
    }
    // Equal emptiness means neither or both were given, so one test refuses both cases. An empty
    // value counts as not given.
    if (read.device.isEmpty() == read.serial.isEmpty()) {
        error = QStringLiteral("name the meter with exactly one of --meter and --serial");
        return false;
    }
    if (!read.generator) {
        error = QStringLiteral("--generator HOST:PORT is needed");
        return false;
    }
    if (!level) {
        error = QStringLiteral("--level DBM is needed");
        return false;
    }
    if (!list.isEmpty() && (from || to || points || logarithmic)) {
        error = QStringLiteral("--list goes without --from, --to, --points and --log");
        return false;
    }
    // Past this test, an empty list guarantees that from, to and points hold values, which the
    // dereferences below rely on.
    if (list.isEmpty() && !(from && to && points)) {
        error = QStringLiteral("--from, --to and --points, or --list, are needed");
        return false;
    }
    if (read.outFile.isEmpty()) {
        error = QStringLiteral("--out FILE or --measure-through FILE is needed");
        return false;
    }
    if (read.measureThrough && !through.isEmpty()) {
        error = QStringLiteral("--measure-through takes a through: it goes without --through");
        return false;
    }
    // Both makers return a plan with default level and timing, so the values read are copied over
    // before it replaces read.plan. A new plan setting with an option of its own needs a line here
    // too, or its value is lost without an error.
    SweepPlan plan = list.isEmpty() ? SweepPlan::fromRange(*from, *to, *points, logarithmic)
                                    : SweepPlan::fromList(list);
    plan.levelDbm = *level;
    plan.settleCount = read.plan.settleCount;
    plan.settleToleranceDb = read.plan.settleToleranceDb;
    plan.dwellMs = read.plan.dwellMs;
    plan.readingGapMs = read.plan.readingGapMs;
    read.plan = plan;
    read.throughFile = through;
    options = read;
    return true;
}

// The defaults in the text (3:0.05, 5 s, 50 ms) repeat SweepPlan's initialisers by hand, so a
// change to one needs the other changed too.
QString SweepOptions::usage()
{
    return QStringLiteral(
        "usage: omx731-sweep (--meter DEV | --serial SN) --generator ADDRESS\n"
        "                    (--from F --to F --points N [--log] | --list F,F,...) --level DBM\n"
        "                    [--through FILE] [--settle N:DB] [--dwell SEC] [--gap MS]\n"
        "                    [--average N] [--commands INI] [--state FILE] [--quiet]\n"
        "                    (--out FILE | --measure-through FILE)\n"
        "\n"
        "Measures the loss of a path against frequency with a signal generator and the meter,\n"
        "and writes it as an offset table: FILE ending .s2p as Touchstone, any other as CSV.\n"
        "\n"
        "  --meter DEV            the meter's serial device\n"
        "  --serial SN            the meter whose identity carries serial number SN\n"
        "  --generator ADDRESS    the generator: HOST[:PORT], its SCPI raw socket (port 5025\n"
        "                         by default); vxi11://HOST[/DEVICE] or\n"
        "                         TCPIP::HOST[::DEVICE]::INSTR, VXI-11 (device inst0 by\n"
        "                         default)\n"
        "  --from, --to F         the first and last frequency: 1GHz, 500MHz, 2400000000\n"
        "  --points N             how many, evenly spaced (--log: in equal ratios)\n"
        "  --list F,F,...         the frequencies, in the order measured\n"
        "  --level DBM            the generator's level\n"
        "  --through FILE         a through taken earlier (--measure-through): the loss is the\n"
        "                         through's reading less the path's; without it, the\n"
        "                         generator's level less the path's reading\n"
        "  --measure-through FILE take the through and write it to FILE\n"
        "  --settle N:DB          settled: N readings in a row within DB (default 3:0.05)\n"
        "  --dwell SEC            the longest a point waits to settle (default 5)\n"
        "  --gap MS               the wait between a point's readings (default 50)\n"
        "  --average N            the meter's averaging count for the sweep\n"
        "  --commands INI         the generator's command forms, group [generator]\n"
        "  --state FILE           keep the finished points in FILE; a sweep of the same plan\n"
        "                         continues after them\n"
        "  --quiet                no line for each point\n"
        "\n"
        "Exit status: 0 written, 1 failed or stopped (SIGTERM, SIGINT), 2 bad command line.\n"
        "The generator's output is off on every way out.\n");
}
