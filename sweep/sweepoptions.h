#pragma once

#include "generatoraddress.h"
#include "sweepplan.h"

#include <QString>
#include <QStringList>

#include <optional>

// omx731-sweep's command line.
struct SweepOptions
{
    QString device; // --meter DEV
    QString serial; // --serial SN: the meter whose identity carries it
    // --generator HOST[:PORT], vxi11://HOST[/DEVICE] or TCPIP::HOST[::DEVICE]::INSTR
    std::optional<GeneratorAddress> generator;
    QString commandsFile; // --commands INI: the generator's command forms, group [generator]
    SweepPlan plan; // --from/--to/--points [--log] or --list, --level, --settle, --dwell, --gap
    std::optional<int> averaging; // --average N: the meter's averaging count for the sweep
    QString throughFile; // --through FILE
    QString outFile; // --out FILE
    bool measureThrough = false; // --measure-through FILE (then outFile)
    QString stateFile; // --state FILE: the resume state
    bool quiet = false; // --quiet: no line a point
    bool help = false;
    bool version = false;

    static constexpr int longestDwellSeconds = 3600;

    // arguments without the program name; false, with the reason in error, for anything it
    // does not take.
    static bool parse(const QStringList &arguments, SweepOptions &options, QString &error);
    static QString usage();
};
