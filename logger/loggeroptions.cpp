/*
 * Reads the logger's command line into a LoggerOptions and words the reason when it is refused.
 * parse() goes in stages and ends at the first fault: option names, stray arguments, empty values,
 * then the values themselves, and last the combinations. A request for help or the version returns
 * before the combinations, and an export has checks of its own. Those checks rely on an empty text
 * or an empty optional standing for an option that was not given. usage() is a separate text that
 * takes nothing from the parser.
 */
#include "loggeroptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {

// The value name is what makes QCommandLineOption expect a value. The description stays empty,
// since usage() is written by hand.
QCommandLineOption valued(const char *name)
{
    return QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value"));
}

// The argument that named an option the parser does not know, as it was written.
QString writtenAs(const QStringList &arguments, const QString &name)
{
    // Drops the "=value" part and the leading dashes to compare names: "--foo=3" is compared as
    // "foo" and returned whole.
    for (const QString &argument : arguments) {
        QString bare = argument.section(QLatin1Char('='), 0, 0);
        while (bare.startsWith(QLatin1Char('-')))
            bare.remove(0, 1);
        if (bare == name)
            return argument;
    }
    // Reached, for one, when the name came out of a group of short options: "-xy" is reported as
    // "-x".
    return QLatin1Char('-') + name;
}

// A whole number from 1 to most, written without spaces around it.
bool wholeNumber(const QString &value, int most, int &number)
{
    // toInt() puts up with blanks around the digits, so the trimmed comparison has to turn them
    // down: " 5" is refused. number is written even when the result is false.
    bool ok = false;
    number = value.toInt(&ok, 10);
    return ok && number >= 1 && number <= most && value.trimmed() == value;
}

} // namespace

bool LoggerOptions::parse(const QStringList &arguments, LoggerOptions &options, QString &error)
{
    // Starts from the defaults, so nothing of an earlier call survives. After a false return the
    // fields may be partly filled and are not to be used.
    options = LoggerOptions();
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption verbose(QStringLiteral("verbose"));
    const QCommandLineOption numeric(QStringLiteral("numeric"));
    const QCommandLineOption device = valued("device");
    const QCommandLineOption serial = valued("serial");
    const QCommandLineOption record = valued("record");
    const QCommandLineOption every = valued("every");
    const QCommandLineOption metrics = valued("metrics");
    const QCommandLineOption keepLogs = valued("keep-logs");
    const QCommandLineOption scpi = valued("scpi");
    const QCommandLineOption vxi11(QStringLiteral("vxi11"));
    const QCommandLineOption scpiIdle = valued("scpi-idle");
    const QCommandLineOption scpiAllow = valued("scpi-allow");
    // Used through parse(), which hands the fault back as text; process() would print it and end
    // the program by itself.
    QCommandLineParser parser;
    parser.addOptions({help, version, verbose, numeric, device, serial, record, every, metrics,
                       keepLogs, scpi, vxi11, scpiIdle, scpiAllow});
    const QCommandLineOption sdFile = valued("sd-file");
    const QCommandLineOption exportOpenMetrics = valued("export-openmetrics");
    parser.addOptions({sdFile, exportOpenMetrics});
    // Qt takes the first entry for the program name and skips it. arguments comes without one, so
    // a name is put in front; otherwise the first real argument would be lost.
    if (!parser.parse(QStringList(QStringLiteral("omx731-logger")) + arguments)) {
        // With no unknown name the failure is of another kind, such as an option at the end of the
        // line without its value, and Qt's own text tells it.
        const QStringList unknown = parser.unknownOptionNames();
        error = unknown.isEmpty()
            ? parser.errorText()
            : QStringLiteral("unknown argument: %1").arg(writtenAs(arguments, unknown.first()));
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unknown argument: %1").arg(parser.positionalArguments().first());
        return false;
    }
    // Each valued option given takes a value that is not empty; the last one given counts.
    for (const QCommandLineOption *option :
         {&device, &serial, &record, &every, &metrics, &keepLogs, &scpi, &scpiIdle}) {
        // "--device=" gets past the parser with an empty value. Let through, it would look like an
        // option not given in the checks further down.
        if (parser.isSet(*option) && parser.value(*option).isEmpty()) {
            error = QStringLiteral("--%1 needs a value").arg(option->names().first());
            return false;
        }
    }
    for (const QCommandLineOption *option : {&sdFile, &exportOpenMetrics}) {
        if (parser.isSet(*option) && parser.value(*option).isEmpty()) {
            error = QStringLiteral("--%1 needs a value").arg(option->names().first());
            return false;
        }
    }
    // value() gives an empty text for an option that was not given, which is how the later checks
    // see it as absent.
    options.sdFile = parser.value(sdFile);
    options.exportOpenMetrics = parser.value(exportOpenMetrics);
    options.help = parser.isSet(help);
    options.version = parser.isSet(version);
    options.verbose = parser.isSet(verbose);
    options.numeric = parser.isSet(numeric);
    options.device = parser.value(device);
    options.serial = parser.value(serial);
    options.recordFolder = parser.value(record);
    // Converted only when given, since wholeNumber() overwrites its target; otherwise the default
    // of 60 stays. 86400 passes, 86401 does not.
    if (parser.isSet(every)
        && !wholeNumber(parser.value(every), longestInterval, options.everySeconds)) {
        error = QStringLiteral("--every takes whole seconds from 1 to %1: %2")
                    .arg(longestInterval)
                    .arg(parser.value(every));
        return false;
    }
    // The same pattern in days: 1 to 3650, or the default of 14 when the option is absent.
    if (parser.isSet(keepLogs)
        && !wholeNumber(parser.value(keepLogs), longestLogKeep, options.keepLogDays)) {
        error = QStringLiteral("--keep-logs takes whole days from 1 to %1: %2")
                    .arg(longestLogKeep)
                    .arg(parser.value(keepLogs));
        return false;
    }
    if (parser.isSet(scpiIdle)) {
        // 0 is allowed here: no idle limit.
        const QString value = parser.value(scpiIdle);
        // wholeNumber() starts at 1, so its checks are repeated here with 0 as the lower bound.
        // The sign test turns down "+5", which toInt() would read as 5.
        bool ok = false;
        options.scpiIdleSeconds = value.toInt(&ok, 10);
        if (!ok || options.scpiIdleSeconds < 0 || options.scpiIdleSeconds > longestIdle
            || value.trimmed() != value || value.startsWith(QLatin1Char('+'))) {
            error = QStringLiteral("--scpi-idle takes whole seconds from 0 to %1: %2")
                        .arg(longestIdle)
                        .arg(value);
            return false;
        }
    }
    // The metrics and the SCPI server take an address alike.
    for (const auto &[option, address] :
         {std::make_pair(&metrics, &options.metrics), std::make_pair(&scpi, &options.scpi)}) {
        // address points into options, so the field is filled in place. Without the option it
        // stays an empty optional, which the combination checks read as not asked for.
        if (!parser.isSet(*option))
            continue;
        *address = MetricsAddress::parse(parser.value(*option));
        if (!*address) {
            error = QStringLiteral("--%1 takes HOST:PORT or PORT: %2")
                        .arg(option->names().first(), parser.value(*option));
            return false;
        }
    }
    options.vxi11 = parser.isSet(vxi11);
    // Every one given counts, each a single address or range.
    QString badRange;
    // values() returns the value of each use of the option, where value() would give the last one
    // alone. An empty result refuses the whole command line, with badRange going into the message.
    const std::optional<PeerAllowList> allowed
        = PeerAllowList::parse(parser.values(scpiAllow), &badRange);
    if (!allowed) {
        error = QStringLiteral("--scpi-allow takes an address or ADDRESS/PREFIX: %1").arg(badRange);
        return false;
    }
    options.scpiAllow = *allowed;
    // Comes before the combination checks, so "--help" alone passes without an instrument, while a
    // bad value beside it has already failed. The caller has to look at both flags before it
    // relies on device or serial.
    if (options.help || options.version)
        return true;
    // An export reads a record and names its series by the serial number; it runs no logger.
    if (!options.exportOpenMetrics.isEmpty()) {
        if (options.serial.isEmpty()) {
            error = QStringLiteral("--export-openmetrics needs --serial SERIAL: the record does "
                                   "not name its instrument");
            return false;
        }
        if (!options.device.isEmpty() || options.metrics || options.scpi
            || !options.sdFile.isEmpty()) {
            error = QStringLiteral("--export-openmetrics takes only --serial beside it");
            return false;
        }
        // Leaves before the checks below, which are for a logger that runs.
        return true;
    }
    // The pairs are checked once all options are stored, so the order in which they were typed
    // plays no part.
    if (!options.sdFile.isEmpty() && !options.metrics) {
        error = QStringLiteral("--sd-file names the metrics address: give --metrics HOST:PORT too");
        return false;
    }
    if (options.vxi11 && !options.scpi) {
        error = QStringLiteral("--vxi11 serves beside --scpi: give --scpi HOST:PORT too");
        return false;
    }
    if (!options.scpiAllow.isEmpty() && !options.scpi) {
        error = QStringLiteral("--scpi-allow limits --scpi: give --scpi HOST:PORT too");
        return false;
    }
    // Equal means both empty or both given, and the one message serves both cases.
    if (options.device.isEmpty() == options.serial.isEmpty()) {
        error = QStringLiteral("give either --device or --serial");
        return false;
    }
    return true;
}

// Kept in step by hand: an option added to parse(), or a default changed in the struct (60 s
// interval, 14 days of logs, 60 s idle), has to be changed in this text too.
QString LoggerOptions::usage()
{
    return QStringLiteral(
        "usage: omx731-logger (--device PATH | --serial SERIAL) [--record DIR] [--every SECONDS]\n"
        "                     [--numeric] [--metrics HOST:PORT] [--scpi HOST:PORT [--vxi11]]\n"
        "                     [--scpi-idle SECONDS] [--scpi-allow CIDR]... [--keep-logs DAYS]\n"
        "                     [--verbose] [--help] [--version] [--sd-file PATH]\n"
        "       omx731-logger --export-openmetrics DAYFILE --serial SERIAL\n"
        "\n"
        "Records an OMX731 power meter without a screen: one CSV row every interval into a file\n"
        "per day, the readings for Prometheus if asked, and the instrument opened again by\n"
        "itself after an unplug or a silence.\n"
        "\n"
        "  --device PATH        the serial port to open\n"
        "  --serial SERIAL      find the port whose instrument has this serial number, and find\n"
        "                       it again after a re-plug (candidates: OMX731_LOGGER_PORTS, a\n"
        "                       ':'-separated list of paths or globs; default the system's\n"
        "                       serial ports and /dev/serial/by-id/*)\n"
        "  --record DIR         the record folder (default: the panel's)\n"
        "  --every SECONDS      one row each interval (default 60, at least 1)\n"
        "  --numeric            also write DAY-numeric.csv beside each day file: UTC time with\n"
        "                       seconds, power in dBm and W as plain numbers, every setting\n"
        "  --metrics HOST:PORT  serve GET /metrics there (a bare PORT means 127.0.0.1)\n"
        "  --sd-file PATH       keep a Prometheus file_sd target file there naming the metrics\n"
        "                       address and the serial number; removed at a stop\n"
        "  --export-openmetrics DAYFILE\n"
        "                       print the day's record (DAY.csv, or DAY-numeric.csv given or\n"
        "                       found beside it) as OpenMetrics text for promtool's backfill,\n"
        "                       its series labelled with --serial SERIAL, and exit\n"
        "  --scpi HOST:PORT     serve remote control over SCPI there, on a raw socket (a bare\n"
        "                       PORT means 127.0.0.1; [::1]:PORT for IPv6; LXI instruments\n"
        "                       use 5025)\n"
        "  --vxi11              serve the same over VXI-11 too, on the --scpi host, registered\n"
        "                       with the portmapper (rpcbind): VISA's TCPIP::HOST::INSTR\n"
        "  --scpi-idle SECONDS  close a remote client silent that long (default 60, 0 never)\n"
        "  --scpi-allow CIDR    serve only clients from there (SCPI and VXI-11): an address or\n"
        "                       ADDRESS/PREFIX, IPv4 or IPv6, repeatable; others are closed at\n"
        "                       connect. Loopback is not let in by itself: list 127.0.0.1 (and\n"
        "                       ::1) to keep local clients. Default: anyone who reaches --scpi\n"
        "  --keep-logs DAYS     remove the log's day folders older than that (default 14)\n"
        "  --verbose            log every exchange with the instrument (default: notices only;\n"
        "                       under systemd standard error carries warnings and above)\n"
        "  --help, --version\n");
}
