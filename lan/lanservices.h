#pragma once

// The ports the instrument is served on; 0 for a service that is not served.
struct LanServices
{
    int scpiPort = 0; // the raw SCPI socket
    int vxi11Port = 0; // the VXI-11 core channel
    int httpPort = 0; // the HTTP endpoint: metrics, identification, status page

    bool operator==(const LanServices &other) const
    {
        return scpiPort == other.scpiPort && vxi11Port == other.vxi11Port
            && httpPort == other.httpPort;
    }
    bool operator!=(const LanServices &other) const { return !(*this == other); }
};
