#pragma once

#include "metricsaddress.h"
#include "peerallowlist.h"

#include <QString>
#include <QStringList>

#include <optional>

// The logger's command line. Exactly one of --device and --serial names the instrument.
struct LoggerOptions
{
    QString device; // --device PATH
    QString serial; // --serial SERIAL
    QString recordFolder; // --record DIR; empty: the default folder
    int everySeconds = 60; // --every SECONDS, at least 1
    std::optional<MetricsAddress> metrics; // --metrics HOST:PORT
    int keepLogDays = 14; // --keep-logs DAYS, at least 1
    bool verbose = false; // --verbose: every exchange in the log
    bool numeric = false; // --numeric: the numeric record beside each day file
    std::optional<MetricsAddress> scpi; // --scpi HOST:PORT, remote control
    bool vxi11 = false; // --vxi11: the same over VXI-11, on the --scpi host
    int scpiIdleSeconds = 60; // --scpi-idle SECONDS: a silent client is closed; 0 never
    PeerAllowList scpiAllow; // --scpi-allow CIDR, repeatable: the only clients; empty: any
    QString sdFile; // --sd-file PATH: a Prometheus file_sd target file, beside --metrics
    QString exportOpenMetrics; // --export-openmetrics FILE: a day's record as OpenMetrics
    bool help = false;
    bool version = false;

    static constexpr int longestInterval = 24 * 60 * 60;
    static constexpr int longestLogKeep = 3650;
    static constexpr int longestIdle = 24 * 60 * 60;

    // arguments without the program name. False, with the reason in error, for anything it does
    // not take: an unknown option, a missing or bad value, a stray argument, no instrument or two.
    static bool parse(const QStringList &arguments, LoggerOptions &options, QString &error);
    static QString usage();
};
