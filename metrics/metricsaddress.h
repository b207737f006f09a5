#pragma once

#include <QString>

#include <optional>

// Where the metrics (or remote control) are served: an address and a port. Written
// "HOST:PORT", or a bare "PORT" for the loopback address 127.0.0.1; HOST is an IPv4 address in
// dotted form, "localhost", or an IPv6 address in brackets ("[::1]:5025", "[::]:5025"). Port 0
// lets the system choose a free one (the endpoint tells which).
struct MetricsAddress
{
    QString host; // without brackets: "::1"
    int port = 0;

    static std::optional<MetricsAddress> parse(const QString &text);
    // "HOST:PORT", the form it is written in (and named by in the log).
    QString text() const;
    bool operator==(const MetricsAddress &other) const
    {
        return host == other.host && port == other.port;
    }
};
