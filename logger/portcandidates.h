#pragma once

#include <QString>
#include <QStringList>

// The serial ports a logger looking for one instrument by its serial number tries, and the
// stable name of a port for the log and the metrics.
//
// By default the candidates are the system's serial ports and the links in /dev/serial/by-id/.
// Pseudo-terminals (the simulated instrument) are no serial ports to the system, so a list of
// device paths or globs can be given instead (OMX731_LOGGER_PORTS, ':'-separated). Each device
// is tried once, under its stable name: a link to it (a by-id name, or a link that was given)
// rather than the kernel's name, which can change at the next plug.
class PortCandidates
{
public:
    static constexpr const char *environmentVariable = "OMX731_LOGGER_PORTS";

    explicit PortCandidates(const QStringList &patterns = {},
                            const QString &byIdFolder = QStringLiteral("/dev/serial/by-id"));
    // The patterns from OMX731_LOGGER_PORTS, or the system's ports when it is unset or empty.
    static PortCandidates fromEnvironment();

    // The candidates present now, each device once, sorted by name.
    QStringList list() const;
    // A link in the by-id folder to device, or device itself when it is such a link or none
    // exists.
    QString stableName(const QString &device) const;

private:
    QStringList presentPaths() const;

    QStringList patterns;
    QString byIdFolder;
};
