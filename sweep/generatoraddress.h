#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Where the generator is and how it is reached, from the text an operator gives:
//   HOST[:PORT]                     SCPI on a raw TCP socket (port 5025 unless given)
//   vxi11://HOST[/DEVICE]           VXI-11 through liblxi (device inst0 unless given)
//   TCPIP[0]::HOST[::DEVICE]::INSTR the same in VISA's form
//   lxi-raw://HOST:PORT             the raw socket through liblxi (for the tests)
struct GeneratorAddress
{
    enum class Transport { RawSocket, Vxi11, LxiRaw };

    static constexpr quint16 rawPort = 5025;

    Transport transport = Transport::RawSocket;
    QString host;
    quint16 port = rawPort; // RawSocket and LxiRaw
    QString device = QStringLiteral("inst0"); // Vxi11

    bool usesLxi() const { return transport != Transport::RawSocket; }
    // As an operator would write it again: "192.168.1.20:5025", "vxi11://192.168.1.20/inst0".
    QString text() const;

    static std::optional<GeneratorAddress> parse(const QString &text);
};
