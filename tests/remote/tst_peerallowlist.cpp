// Which peers an allow list lets in: IPv4 and IPv6 ranges, bare addresses, IPv4 in IPv6 on
// either side, the empty list as no rule, and the forms refused.
#include "peerallowlist.h"

#include <QTest>

// Checks PeerAllowList from both ends: how it reads address ranges and which peers it then lets
// in. Accepted lists go through parseText(), as a whole field's text, and on to allows(); refused
// entries go through parse(), which takes a list of single entries and reports the offending one.
// The last test reads entries() back to see the normal form the ranges are kept in. Addresses are
// only parsed and compared, so no test opens a connection.
class TestPeerAllowList : public QObject
{
    Q_OBJECT

private slots:
    void matchesPeers_data();
    void matchesPeers();
    void refusesBadForms_data();
    void refusesBadForms();
    void namesEachRangeByItsNetwork();
};

void TestPeerAllowList::matchesPeers_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("empty list: anyone") << ""
                                        << "203.0.113.9" << true;
    // Separators alone make no entry, so this counts as the empty list and not as a bad form.
    QTest::newRow("empty list: IPv6 too") << " , "
                                          << "2001:db8::1" << true;
    QTest::newRow("v4 range, inside") << "192.168.10.0/24"
                                      << "192.168.10.77" << true;
    QTest::newRow("v4 range, last") << "192.168.10.0/24"
                                    << "192.168.10.255" << true;
    QTest::newRow("v4 range, next one out") << "192.168.10.0/24"
                                            << "192.168.11.0" << false;
    // The entry's own host bits do not count: /24 keeps 192.168.10, and .200 is inside although
    // the entry says .5.
    QTest::newRow("v4 host bits in the entry") << "192.168.10.5/24"
                                               << "192.168.10.200" << true;
    QTest::newRow("v4 /0") << "0.0.0.0/0"
                           << "8.8.8.8" << true;
    QTest::newRow("bare v4 is that host") << "127.0.0.1"
                                          << "127.0.0.1" << true;
    QTest::newRow("bare v4, its neighbour") << "127.0.0.1"
                                            << "127.0.0.2" << false;
    QTest::newRow("/32 keeps loopback's other") << "127.0.0.1/32"
                                                << "127.0.0.2" << false;
    // Loopback has no exemption; a list that should admit the local machine must name it.
    QTest::newRow("loopback not let in by itself") << "192.168.10.0/24"
                                                   << "127.0.0.1" << false;
    // A socket listening on both families reports an IPv4 peer in this form, so it has to match
    // the plain IPv4 range.
    QTest::newRow("mapped peer, v4 range") << "127.0.0.1/32"
                                           << "::ffff:127.0.0.1" << true;
    QTest::newRow("mapped peer, out of the range") << "10.0.0.0/8"
                                                   << "::ffff:11.0.0.1" << false;
    QTest::newRow("mapped entry, v4 peer") << "::ffff:10.0.0.0/104"
                                           << "10.9.8.7" << true;
    QTest::newRow("mapped entry, v4 peer out") << "::ffff:10.0.0.0/104"
                                               << "11.0.0.1" << false;
    QTest::newRow("bare v6") << "::1"
                             << "::1" << true;
    QTest::newRow("bare v6 is no v4 loopback") << "::1"
                                               << "127.0.0.1" << false;
    QTest::newRow("v4 loopback is no v6 one") << "127.0.0.1"
                                              << "::1" << false;
    QTest::newRow("v6 range, inside") << "2001:db8:10::/48"
                                      << "2001:db8:10:ffff::5" << true;
    QTest::newRow("v6 range, out") << "2001:db8:10::/48"
                                   << "2001:db8:11::5" << false;
    // The scope of a peer is no obstacle to a match, whereas an entry written with one is refused.
    QTest::newRow("v6 peer with a scope") << "fe80::/10"
                                          << "fe80::1%lo" << true;
    QTest::newRow("several, commas and spaces") << "10.0.0.0/8,  192.168.1.7 ::1"
                                                << "192.168.1.7" << true;
    QTest::newRow("several, none") << "10.0.0.0/8, ::1"
                                   << "192.168.1.7" << false;
    // Even a range that covers all of IPv4 does not admit an address that is null.
    QTest::newRow("a peer with no address") << "0.0.0.0/0"
                                            << "" << false;
}

void TestPeerAllowList::matchesPeers()
{
    QFETCH(QString, list);
    QFETCH(QString, peer);
    const std::optional<PeerAllowList> parsed = PeerAllowList::parseText(list);
    QVERIFY(parsed);
    QTEST(parsed->allows(QHostAddress(peer)), "allowed");
}

void TestPeerAllowList::refusesBadForms_data()
{
    QTest::addColumn<QString>("entry");
    // parse() refuses an empty entry, while parseText() drops the empty pieces between separators.
    QTest::newRow("empty") << "";
    QTest::newRow("host name") << "lab-pc";
    QTest::newRow("short v4") << "10.1";
    QTest::newRow("leading zero") << "010.0.0.1";
    QTest::newRow("hex part") << "0x7f.0.0.1";
    QTest::newRow("part past 255") << "192.168.10.256";
    QTest::newRow("v4 prefix past 32") << "10.0.0.0/33";
    QTest::newRow("v6 prefix past 128") << "::1/129";
    QTest::newRow("no prefix after the slash") << "10.0.0.0/";
    QTest::newRow("prefix with a sign") << "10.0.0.0/+8";
    QTest::newRow("prefix with a leading zero") << "10.0.0.0/08";
    QTest::newRow("netmask for a prefix") << "10.0.0.0/255.0.0.0";
    QTest::newRow("two slashes") << "10.0.0.0/8/8";
    QTest::newRow("bracketed v6") << "[::1]";
    QTest::newRow("with a port") << "127.0.0.1:5025";
    QTest::newRow("v6 with a scope") << "fe80::1%eth0";
    QTest::newRow("bad v6") << "2001:db8:::1";
}

void TestPeerAllowList::refusesBadForms()
{
    QFETCH(QString, entry);
    // A marker value, so the comparison below proves that parse() wrote the offending entry, the
    // second and not the valid first.
    QString bad = QStringLiteral("untouched");
    QVERIFY(!PeerAllowList::parse({QStringLiteral("127.0.0.1"), entry}, &bad));
    QCOMPARE(bad, entry);
    // Among others in a field's text, too: one bad entry spoils the list.
    if (!entry.isEmpty())
        QVERIFY(!PeerAllowList::parseText(QStringLiteral("127.0.0.1, ") + entry));
}

void TestPeerAllowList::namesEachRangeByItsNetwork()
{
    const std::optional<PeerAllowList> list = PeerAllowList::parse(
        {"192.168.10.5/24", "::1", "::ffff:10.1.2.3/104", "2001:db8:10:1::/48", "127.0.0.1"});
    QVERIFY(list);
    QCOMPARE(list->entries(),
             QStringList(
                 {"192.168.10.0/24", "::1/128", "10.0.0.0/8", "2001:db8:10::/48", "127.0.0.1/32"}));
}

QTEST_GUILESS_MAIN(TestPeerAllowList)
#include "tst_peerallowlist.moc"
