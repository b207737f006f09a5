/*
 * Turns a generator address between its written form and its parts: transport, host, and device or
 * port. Parsing trims the text and tries the forms from most to least specific: a VISA resource
 * string, the two schemes, then a bare host with an optional port. The first form that fits
 * decides the outcome, so a bad host or port there yields nullopt and no later form is tried.
 */
#include "generatoraddress.h"

#include <QRegularExpression>

namespace {

std::optional<quint16> portNumber(const QString &text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    // Checked before narrowing: 65536 would otherwise wrap to 0 in the cast.
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

// A host name or an IPv4 address: no spaces, separators or scheme left in it.
bool plausibleHost(const QString &host)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return form.match(host).hasMatch();
}

} // namespace

QString GeneratorAddress::text() const
{
    switch (transport) {
    case Transport::Vxi11:
        // The two-argument arg() fills both places in one pass, so a "%1" inside the device text
        // stays as it is.
        return QStringLiteral("vxi11://%1/%2").arg(host, device);
    case Transport::LxiRaw:
        return QStringLiteral("lxi-raw://%1:%2").arg(host).arg(port);
    case Transport::RawSocket:
        break;
    }
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

std::optional<GeneratorAddress> GeneratorAddress::parse(const QString &given)
{
    const QString text = given.trimmed();
    GeneratorAddress address;

    // The board number and the device are optional: "TCPIP0::gen::inst0::INSTR" gives host "gen"
    // and device "inst0", while "TCPIP::gen::INSTR" leaves the device at its default.
    static const QRegularExpression visa(
        QStringLiteral("^TCPIP\\d*::([^:]+)(?:::([^:]+))?::INSTR$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = visa.match(text); match.hasMatch()) {
        address.transport = Transport::Vxi11;
        address.host = match.captured(1);
        if (!match.captured(2).isEmpty())
            address.device = match.captured(2);
        if (!plausibleHost(address.host))
            return std::nullopt;
        return address;
    }

    const auto scheme = [&](const char *prefix) {
        return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
    };
    if (scheme("vxi11://")) {
        const QString rest = text.mid(8);
        const int slash = rest.indexOf(QLatin1Char('/'));
        address.transport = Transport::Vxi11;
        address.host = slash < 0 ? rest : rest.left(slash);
        if (slash >= 0) {
            address.device = rest.mid(slash + 1);
            // Leaving out the slash keeps the default device, but a slash with nothing behind it
            // is refused.
            if (address.device.isEmpty() || address.device.contains(QLatin1Char('/')))
                return std::nullopt;
        }
        if (!plausibleHost(address.host))
            return std::nullopt;
        return address;
    }
    if (scheme("lxi-raw://")) {
        const QString rest = text.mid(10);
        // The port is mandatory here. Splitting at the last colon leaves any earlier one in the
        // host, which plausibleHost() then refuses.
        const int colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return std::nullopt;
        const std::optional<quint16> port = portNumber(rest.mid(colon + 1));
        address.transport = Transport::LxiRaw;
        address.host = rest.left(colon);
        if (!port || !plausibleHost(address.host))
            return std::nullopt;
        address.port = *port;
        return address;
    }
    // Other schemes and VISA forms, such as "TCPIP::gen::5025::SOCKET", end here.
    if (text.contains(QLatin1String("://")) || text.contains(QLatin1String("::")))
        return std::nullopt;

    const int colon = text.lastIndexOf(QLatin1Char(':'));
    address.host = colon < 0 ? text : text.left(colon);
    if (colon >= 0) {
        // "gen" keeps the default port; "gen:" fails, as its port text is empty.
        const std::optional<quint16> port = portNumber(text.mid(colon + 1));
        if (!port)
            return std::nullopt;
        address.port = *port;
    }
    // "a:b:80" splits into "a:b" and 80, and is refused for the colon left over.
    if (address.host.isEmpty() || address.host.contains(QLatin1Char(':')))
        return std::nullopt;
    return address;
}
