#pragma once

#include <QHostAddress>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// Which clients may connect to the remote-control servers: a list of address ranges, each an
// address (one host) or ADDRESS/PREFIX, IPv4 or IPv6. An empty list is no rule: anyone who
// reaches the listening address may connect. Peers arriving as IPv4 in IPv6 (::ffff:a.b.c.d on
// a dual-stack socket) are taken as the IPv4 address they are, and so are such entries.
class PeerAllowList
{
public:
    // Each entry one range. Nothing for any entry that is not one, with that entry in bad.
    static std::optional<PeerAllowList> parse(const QStringList &entries, QString *bad = nullptr);
    // The entries separated by commas or white space, as an options field takes them; an empty
    // text is the empty list.
    static std::optional<PeerAllowList> parseText(const QString &text, QString *bad = nullptr);

    bool isEmpty() const { return ranges.isEmpty(); }
    bool allows(const QHostAddress &peer) const;
    // Each range as ADDRESS/PREFIX, its address the network's.
    QStringList entries() const;

private:
    QVector<QPair<QHostAddress, int>> ranges;
};
