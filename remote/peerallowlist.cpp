#include "peerallowlist.h"

#include <QRegularExpression>

namespace {

// IPv4 in IPv6 (::ffff:0:0/96) as the IPv4 address itself; anything else as it is.
QHostAddress unmapped(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped && address.protocol() == QAbstractSocket::IPv6Protocol)
        return QHostAddress(v4);
    return address;
}

// Four decimal parts from 0 to 255, none with a leading zero: the only IPv4 form taken, so that
// "10.1" or "010.0.0.1" (which the system's parsers read as something else) are refused.
bool strictIPv4(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(?:(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}"
                       "(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])$"));
    return form.match(text).hasMatch();
}

std::optional<QPair<QHostAddress, int>> parseRange(const QString &entry)
{
    const int slash = entry.indexOf(QLatin1Char('/'));
    const QString addressText = slash < 0 ? entry : entry.left(slash);
    QHostAddress address;
    const bool v6 = addressText.contains(QLatin1Char(':'));
    // A scope (fe80::1%eth0) names an interface, not a client.
    if (v6 ? addressText.contains(QLatin1Char('%')) : !strictIPv4(addressText))
        return std::nullopt;
    if (!address.setAddress(addressText))
        return std::nullopt;
    const int width = v6 ? 128 : 32;
    int prefix = width;
    if (slash >= 0) {
        static const QRegularExpression digits(QStringLiteral("^(?:0|[1-9][0-9]{0,2})$"));
        const QString prefixText = entry.mid(slash + 1);
        if (!digits.match(prefixText).hasMatch())
            return std::nullopt;
        prefix = prefixText.toInt();
        if (prefix > width)
            return std::nullopt;
    }
    const QHostAddress plain = unmapped(address);
    if (v6 && plain.protocol() == QAbstractSocket::IPv4Protocol) {
        // ::ffff:10.0.0.0/104 is 10.0.0.0/8; wider than the mapped block it stays IPv6.
        if (prefix >= 96)
            return qMakePair(plain, prefix - 96);
    }
    return qMakePair(address, prefix);
}

} // namespace

std::optional<PeerAllowList> PeerAllowList::parse(const QStringList &entries, QString *bad)
{
    PeerAllowList list;
    for (const QString &entry : entries) {
        const std::optional<QPair<QHostAddress, int>> range = parseRange(entry);
        if (!range) {
            if (bad)
                *bad = entry;
            return std::nullopt;
        }
        list.ranges << *range;
    }
    return list;
}

std::optional<PeerAllowList> PeerAllowList::parseText(const QString &text, QString *bad)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return parse(text.split(separators, Qt::SkipEmptyParts), bad);
}

bool PeerAllowList::allows(const QHostAddress &peer) const
{
    if (ranges.isEmpty())
        return true;
    // The peer's scope (the interface it came in on) plays no part.
    QHostAddress address = unmapped(peer);
    address.setScopeId(QString());
    for (const auto &range : ranges) {
        if (address.isInSubnet(range))
            return true;
    }
    return false;
}

QStringList PeerAllowList::entries() const
{
    QStringList result;
    for (const auto &range : ranges) {
        const QHostAddress network
            = QHostAddress::parseSubnet(
                  QStringLiteral("%1/%2").arg(range.first.toString()).arg(range.second))
                  .first;
        result << QStringLiteral("%1/%2").arg(network.toString()).arg(range.second);
    }
    return result;
}
