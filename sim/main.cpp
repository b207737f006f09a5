// omx731-sim: a simulated OMX731 power meter on a pseudo-terminal (see README.md).

#include "pseudoterminal.h"
#include "simulator.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Carries a stop request out of the signal handler: requestStop() writes to [1], and main() passes
// [0] to the Simulator.
int stopPipe[2] = {-1, -1};

// Runs in signal context, so it does no more than a write(), which POSIX permits there. If the
// pipe is full the write fails and can be ignored, since stop bytes are already waiting in it.
void requestStop(int)
{
    const char byte = 's';
    const ssize_t ignored = ::write(stopPipe[1], &byte, 1);
    (void)ignored;
}

// The pipe is made before the handlers go in, because a signal handled earlier would write to
// descriptor -1. On false, errno still tells main() the reason.
bool installStopSignals()
{
    if (pipe(stopPipe) != 0)
        return false;
    // O_NONBLOCK keeps the handler from hanging on a full pipe; it is or-ed into the present flags
    // so that the others stay. FD_CLOEXEC closes both ends across an exec.
    for (int fd : stopPipe) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    struct sigaction action
    {
    };
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGTERM, &action, nullptr) != 0 || sigaction(SIGINT, &action, nullptr) != 0)
        return false;
    // A reader of standard output that went away must not kill us mid-reply.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

const char *const usageLine
    = "usage: omx731-sim [--record FILE] [--sent FILE] [--states FILE] [--seed N] "
      "[--zero-ms MS] [--cal-ms MS] [--serial-number S]\n"
      "                  [--generator PORT [--generator-log FILE] [--path FILE]] [--help] "
      "[--version]\n";

// Writes to standard error, since standard output is where the device path is expected. Status 2
// tells a bad command line from the 1 that main() returns when startup fails.
int usage()
{
    std::fputs(usageLine, stderr);
    return 2;
}

int help()
{
    std::fputs(usageLine, stdout);
    std::fputs("\n"
               "A simulated OMX731 RF power meter on a pseudo-terminal: prints the device path\n"
               "to open as its first line, then answers the instrument's command language there.\n"
               "Standard input takes control commands (faults, front-panel changes); the\n"
               "program ends at the end of standard input or on SIGINT or SIGTERM.\n"
               "\n"
               "  --record FILE         append every byte received to FILE\n"
               "  --sent FILE           append every byte sent to FILE\n"
               "  --states FILE         one line per reply with what the meter held for it\n"
               "  --seed N              the seed of the reading noise\n"
               "  --zero-ms MS          how long a zero takes (default 3000)\n"
               "  --cal-ms MS           how long a calibration takes (default 4000)\n"
               "  --serial-number S     the serial number in the identity\n"
               "  --generator PORT      a simulated generator on 127.0.0.1:PORT (0: a free port,\n"
               "                        printed on the second line); the meter then reads its\n"
               "                        level less the path's loss\n"
               "  --generator-log FILE  append every line the generator received to FILE\n"
               "  --path FILE           the path's loss from a Touchstone .s2p file (S21);\n"
               "                        without it the through, no loss\n"
               "  --help, --version\n",
               stdout);
    return 0;
}

// Takes a whole decimal number from 0 to limit. Null or empty text, trailing characters ("12x")
// and overflow, which strtoull() reports through errno, are refused. A leading "-" is tested for
// because strtoull() would wrap the value round instead of failing. With limit 65535, "65535"
// passes and "70000" does not. value may be overwritten even when the result is false.
bool parseNumber(const char *text, unsigned long long limit, unsigned long long &value)
{
    if (!text || !*text)
        return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0' && text[0] != '-' && value <= limit;
}

} // namespace

int main(int argc, char **argv)
{
    Simulator::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // Null when the option is the last argument; the branches below then fail their test, as
        // parseNumber() refuses null too, and the chain ends in usage().
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long long number = 0;
        if (name == "--help")
            return help();
        if (name == "--version") {
            std::fputs("omx731-sim " OMX_VERSION "\n", stdout);
            return 0;
        }
        if (name == "--record" && value)
            options.recordPath = value;
        else if (name == "--sent" && value)
            options.sentPath = value;
        else if (name == "--states" && value)
            options.statesPath = value;
        else if (name == "--seed" && parseNumber(value, ~0ULL, number))
            options.seed = number;
        else if (name == "--zero-ms" && parseNumber(value, 3600000, number))
            options.zeroMs = int(number);
        else if (name == "--cal-ms" && parseNumber(value, 3600000, number))
            options.calibrationMs = int(number);
        else if (name == "--generator" && parseNumber(value, 65535, number))
            options.generatorPort = int(number);
        else if (name == "--generator-log" && value && *value)
            options.generatorLogPath = value;
        else if (name == "--path" && value && *value)
            options.pathFile = value;
        else if (name == "--serial-number" && value && *value && !std::strpbrk(value, ",\r\n"))
            options.serialNumber = value;
        else
            return usage();
        // Steps over the value just used; the options without one have returned before this point.
        ++i;
    }

    // Installed before the pseudo-terminal is opened, so a stop signal from here on leaves a byte
    // in the pipe for the simulator instead of killing the process.
    if (!installStopSignals()) {
        std::fprintf(stderr, "omx731-sim: cannot install signal handlers: %s\n",
                     std::strerror(errno));
        return 1;
    }
    // parseNumber() yields no negative port, so a negative one means that --generator was not
    // given, and its log and path options have nothing to act on. Testing after the loop lets the
    // options come in any order.
    if (options.generatorPort < 0 && (!options.generatorLogPath.empty() || !options.pathFile.empty()))
        return usage();
    // Declared before the simulator that uses it, so it is destroyed after it.
    PseudoTerminal line;
    if (!line.open()) {
        std::fprintf(stderr, "omx731-sim: cannot open a pseudo-terminal: %s\n",
                     line.error().c_str());
        return 1;
    }
    Simulator simulator(options, line, stopPipe[0]);
    return simulator.run();
}
