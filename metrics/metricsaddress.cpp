/*
 * Reads a listening address from its written form and writes it back. parse() takes one of two
 * paths, bracketed IPv6 or IPv4 with an optional host, and both share the same port check; any
 * part that does not fit makes the whole result empty. The host is kept without brackets, and
 * text() puts them back.
 */
#include "metricsaddress.h"

#include <QHostAddress>
#include <QStringList>

namespace {

const int highestPort = 65535;

bool isDottedIPv4(const QString &host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        // Digits only: toInt also takes a sign and surrounding blanks.
        if (!ok || part.isEmpty() || part.size() > 3 || value > 255)
            return false;
        for (const QChar c : part) {
            if (!c.isDigit())
                return false;
        }
    }
    return true;
}

// The limit of five characters keeps toInt() from overflowing, so only the range is left to check:
// "70000" is refused, "0" is accepted.
std::optional<int> portNumber(const QString &text)
{
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int port = text.toInt();
    if (port > highestPort)
        return std::nullopt;
    return port;
}

} // namespace

std::optional<MetricsAddress> MetricsAddress::parse(const QString &text)
{
    if (text.startsWith(QLatin1Char('['))) {
        // The address has colons of its own, so the closing "]:" is what separates the port. In
        // "[::1]:5025" close is 4, which gives "::1" and "5025".
        const int close = text.indexOf(QStringLiteral("]:"));
        if (close < 0)
            return std::nullopt;
        const std::optional<int> port = portNumber(text.mid(close + 2));
        QHostAddress address;
        // A literal address only: no zone, no name, nothing the resolver would look up.
        if (!port || !address.setAddress(text.mid(1, close - 1))
            || address.protocol() != QAbstractSocket::IPv6Protocol || !address.scopeId().isEmpty())
            return std::nullopt;
        return MetricsAddress{address.toString(), *port};
    }
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    // A bare "5025" has no colon and gets the loopback host. ":5025" has an empty host, which
    // isDottedIPv4() refuses, as it does the ":" left of an unbracketed "::1".
    const QString host = colon < 0 ? QStringLiteral("127.0.0.1") : text.left(colon);
    const std::optional<int> port = portNumber(colon < 0 ? text : text.mid(colon + 1));
    if (!port)
        return std::nullopt;
    if (host == QLatin1String("localhost"))
        return MetricsAddress{QStringLiteral("127.0.0.1"), *port};
    if (!isDottedIPv4(host))
        return std::nullopt;
    return MetricsAddress{host, *port};
}

QString MetricsAddress::text() const
{
    const QString shown = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(shown).arg(port);
}
