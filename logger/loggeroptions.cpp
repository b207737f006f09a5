/*
 * Turns the argument list into a LoggerOptions in a single pass and stops at the first argument it
 * can't take, with the reason in error. Flags are matched whole; an option with a value is split
 * at its first '=' or takes the following argument, and its value is checked on the spot. The rule
 * that ties options together, one instrument and not two, is tested after the loop, when
 * everything has been seen.
 */
#include "loggeroptions.h"

namespace {

// "--name value" or "--name=value"; value is null when the option has none.
bool takeValue(const QStringList &arguments, int &i, const QString &name, QString &value)
{
    const QString &argument = arguments.at(i);
    if (argument == name) {
        if (i + 1 >= arguments.size())
            return false;
        // Moves the caller's index too, so that its loop doesn't read the value again as an
        // option. The next argument is taken whatever it looks like, even with leading dashes.
        value = arguments.at(++i);
        return true;
    }
    // The caller cut name at the first '=', so what follows that sign is the value: "--record=a=b"
    // gives "a=b".
    value = argument.mid(name.size() + 1);
    return true;
}

} // namespace

bool LoggerOptions::parse(const QStringList &arguments, LoggerOptions &options, QString &error)
{
    // Starts from the defaults, so nothing is left from an earlier call. After a failure options
    // holds what was read up to the bad argument.
    options = LoggerOptions();
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
            continue;
        }
        if (argument == QLatin1String("--version")) {
            options.version = true;
            continue;
        }
        if (argument == QLatin1String("--verbose")) {
            options.verbose = true;
            continue;
        }
        // Without a '=' this is the whole argument. A flag given a value, such as "--help=x",
        // matches nothing above and is reported below as unknown.
        const QString name = argument.section(QLatin1Char('='), 0, 0);
        static const QStringList valued{QStringLiteral("--device"),  QStringLiteral("--serial"),
                                        QStringLiteral("--record"),  QStringLiteral("--every"),
                                        QStringLiteral("--metrics"), QStringLiteral("--keep-logs"),
                                        QStringLiteral("--scpi")};
        if (!valued.contains(name)) {
            error = QStringLiteral("unknown argument: %1").arg(argument);
            return false;
        }
        QString value;
        // An empty value is refused like a missing one, so an empty device or serial after the
        // loop means that the option wasn't given.
        if (!takeValue(arguments, i, name, value) || value.isEmpty()) {
            error = QStringLiteral("%1 needs a value").arg(name);
            return false;
        }
        if (name == QLatin1String("--device")) {
            options.device = value;
        } else if (name == QLatin1String("--serial")) {
            options.serial = value;
        } else if (name == QLatin1String("--record")) {
            options.recordFolder = value;
        } else if (name == QLatin1String("--every")) {
            bool ok = false;
            const int seconds = value.toInt(&ok, 10);
            // toInt() skips white space around a number, so the comparison with the trimmed text
            // is what refuses " 60". A number too large for an int leaves ok false.
            if (!ok || seconds < 1 || seconds > longestInterval || value.trimmed() != value) {
                error = QStringLiteral("--every takes whole seconds from 1 to %1: %2")
                            .arg(longestInterval)
                            .arg(value);
                return false;
            }
            // An option given twice keeps its last value.
            options.everySeconds = seconds;
        } else if (name == QLatin1String("--keep-logs")) {
            bool ok = false;
            const int days = value.toInt(&ok, 10);
            if (!ok || days < 1 || days > longestLogKeep || value.trimmed() != value) {
                error = QStringLiteral("--keep-logs takes whole days from 1 to %1: %2")
                            .arg(longestLogKeep)
                            .arg(value);
                return false;
            }
            options.keepLogDays = days;
        } else {
            // The metrics and the SCPI server take an address alike.
            std::optional<MetricsAddress> &address
                = name == QLatin1String("--scpi") ? options.scpi : options.metrics;
            address = MetricsAddress::parse(value);
            if (!address) {
                error = QStringLiteral("%1 takes HOST:PORT or PORT: %2").arg(name, value);
                return false;
            }
        }
    }
    // Help and version need no instrument, but a bad argument anywhere on the line has already
    // failed by now.
    if (options.help || options.version)
        return true;
    // Equal emptiness means that both were given or neither was.
    if (options.device.isEmpty() == options.serial.isEmpty()) {
        error = QStringLiteral("give either --device or --serial");
        return false;
    }
    return true;
}

QString LoggerOptions::usage()
{
    // The defaults 60 and 14 are written out here by hand and must follow the members' initial
    // values.
    return QStringLiteral(
        "usage: omx731-logger (--device PATH | --serial SERIAL) [--record DIR] [--every SECONDS]\n"
        "                     [--metrics HOST:PORT] [--scpi HOST:PORT] [--keep-logs DAYS]\n"
        "                     [--verbose] [--help] [--version]\n"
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
        "  --metrics HOST:PORT  serve GET /metrics there (a bare PORT means 127.0.0.1)\n"
        "  --scpi HOST:PORT     serve remote control over SCPI there, on a raw socket (a bare\n"
        "                       PORT means 127.0.0.1; LXI instruments use 5025)\n"
        "  --keep-logs DAYS     remove the log's day folders older than that (default 14)\n"
        "  --verbose            log every exchange with the instrument (default: notices only;\n"
        "                       under systemd standard error carries warnings and above)\n"
        "  --help, --version\n");
}
