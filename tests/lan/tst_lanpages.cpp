// The pages and the announcement's records alone: whatever identity or display text an
// instrument sends, the identification document and the status page stay well-formed
// (xmllint), show it escaped and whole, and the DNS-SD strings stay within DNS's lengths on a
// whole character.
#include "lanidentity.h"
#include "lxiidentification.h"
#include "markup.h"
#include "mdnsrecords.h"
#include "statuspage.h"
#include "xmlcheck.h"

#include <QTest>

// Calls the page and record builders directly with made-up identities and states, so neither a
// logger nor a simulated instrument has to run.
class TestLanPages : public QObject
{
    Q_OBJECT

private slots:
    void hostileIdentityStaysText_data();
    void hostileIdentityStaysText();
    void statusPageShowsTheState();
    void identificationNamesWhatIsServed();
    void recordsFitDns_data();
    void recordsFitDns();
};

void TestLanPages::hostileIdentityStaysText_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("shown"); // the serial number as the markup must carry it

    QTest::newRow("tags") << "<script>alert(1)</script>"
                          << "<b>-3 dBm</b>"
                          << "&lt;script&gt;alert(1)&lt;/script&gt;";
    // Text that already looks escaped has to be escaped once more: "A&amp;B" becomes
    // "A&amp;amp;B", and a browser then shows the characters the instrument sent.
    QTest::newRow("entities") << "A&amp;B&#0;"
                              << "&nbsp;"
                              << "A&amp;amp;B&amp;#0;";
    QTest::newRow("quotes") << "x\"/><a href='y'>"
                            << "\"'"
                            << "x&quot;/&gt;&lt;a href=&#39;y&#39;&gt;";
    // XML forbids a bare "]]>" in text, even outside a CDATA section, so the ">" must be escaped.
    QTest::newRow("cdata end") << "]]><!--"
                               << "-->"
                               << "]]&gt;&lt;!--";
    // XML 1.0 has no way to carry these control characters, not even as a character reference.
    // Each becomes one U+FFFD, while the harmless rest of the escape sequence, "[0m", stays.
    QTest::newRow("control bytes") << QStringLiteral("S\x01N\x1b[0m") << QStringLiteral("\x7f\x0c")
                                   << QStringLiteral("S\uFFFDN\uFFFD[0m");
    QTest::newRow("lone surrogate")
        << QString(QChar(0xD800)) + "X" << QString(QChar(0xDC00)) << QStringLiteral("\uFFFDX");
    QTest::newRow("noncharacter") << QString(QChar(0xFFFE)) << QString(QChar(0xFFFF))
                                  << QStringLiteral("\uFFFD");
    // In UTF-16 this character is a pair of surrogates. It must pass whole, so replacing every
    // surrogate would be wrong.
    QTest::newRow("astral kept") << QStringLiteral("S\U0001F600N") << QStringLiteral("µW")
                                 << QStringLiteral("S\U0001F600N");
}

void TestLanPages::hostileIdentityStaysText()
{
    QFETCH(QString, serial);
    QFETCH(QString, display);
    QFETCH(QString, shown);
    // The serial number is given a second time as the firmware revision, so one row tests both
    // fields.
    LanIdentity identity{QStringLiteral("OMX"), QStringLiteral("OMX731"), serial, serial};
    StatusView view;
    view.identity = identity;
    view.state.open = true;
    view.state.reading.valid = true;
    view.state.reading.dBm = -3.0;
    view.state.reading.display = display;
    // The ports of raw SCPI, VXI-11 and HTTP, in this order; 0 stands for a server that is not
    // running.
    view.served = {5025, 0, 9731};

    // The display text is covered by the well-formedness check alone; the serial number is also
    // compared as written.
    const QByteArray page = statusPage(view, QStringLiteral("10.0.0.2"));
    QCOMPARE(xmllintComplaint(page), QString());
    QCOMPARE(elementText(QString::fromUtf8(page), QStringLiteral("<td id=\"serial\">"),
                         QStringLiteral("td")),
             shown);

    const QByteArray xml = lxiIdentification(identity, view.served, QStringLiteral("10.0.0.2"));
    QCOMPARE(xmllintComplaint(xml), QString());
    QCOMPARE(elementText(QString::fromUtf8(xml), QStringLiteral("<SerialNumber>"),
                         QStringLiteral("SerialNumber")),
             shown);
    QCOMPARE(elementText(QString::fromUtf8(xml), QStringLiteral("<FirmwareRevision>"),
                         QStringLiteral("FirmwareRevision")),
             shown);
}

void TestLanPages::statusPageShowsTheState()
{
    StatusView view;
    view.identity = LanIdentity::fromInstrument(QStringLiteral("OMX731 RF Power Meter,S1,FW 2"));
    view.state.open = true;
    view.state.frequencyHz = 2.4e9;
    view.state.offsetDb = -1.5;
    view.state.averaging = 64;
    view.state.relative = false;
    view.state.unit = RemotePowerUnit::Watt;
    // A level of 10 dBm is 10 mW, or 0.01 W, so with watts as the unit the reading cell must show
    // 1.0000E-02 W. The display cell keeps the instrument's own text.
    view.state.reading
        = {true, 10.0, QStringLiteral("10.00 mW"), 0, false, RemotePowerUnit::Watt, 0, 1};
    view.clients = 3;
    view.served = {5025, 1024, 0};
    // An IPv6 host is passed in brackets, as in a URL, and keeps them in the VXI-11 address.
    const QString page = QString::fromUtf8(statusPage(view, QStringLiteral("[fe80::1]")));
    const auto cell = [&](const char *id) {
        return elementText(page, QStringLiteral("<td id=\"%1\">").arg(QLatin1String(id)),
                           QStringLiteral("td"));
    };
    QCOMPARE(cell("model"), QStringLiteral("OMX731 RF Power Meter"));
    QCOMPARE(cell("reading"), QStringLiteral("1.0000E-02 W")); // as FETCh? answers it
    QCOMPARE(cell("display"), QStringLiteral("10.00 mW"));
    // Written out in whole hertz: 2.4e9 must not appear with an exponent.
    QCOMPARE(cell("frequency"), QStringLiteral("2400000000 Hz"));
    QCOMPARE(cell("offset"), QStringLiteral("-1.50 dB"));
    QCOMPARE(cell("averaging"), QStringLiteral("64"));
    QCOMPARE(cell("clients"), QStringLiteral("3"));
    QCOMPARE(cell("vxi11"), QStringLiteral("TCPIP::[fe80::1]::INSTR"));

    // Now an invalid reading: its level of 0.0 must not be shown as if it were 0 dBm. The rest of
    // the view is kept from above.
    view.state.reading = {false, 0.0, QStringLiteral("OVER"), 1, false, RemotePowerUnit::DBm, 0, 2};
    // A frequency not yet known is an empty value and not zero, and the page says so in words.
    view.state.frequencyHz.reset();
    const QString later = QString::fromUtf8(statusPage(view, QStringLiteral("10.0.0.2")));
    QCOMPARE(elementText(later, QStringLiteral("<td id=\"reading\">"), QStringLiteral("td")),
             QStringLiteral("over range"));
    QCOMPARE(elementText(later, QStringLiteral("<td id=\"frequency\">"), QStringLiteral("td")),
             QStringLiteral("unknown"));
}

void TestLanPages::identificationNamesWhatIsServed()
{
    const LanIdentity identity = LanIdentity::fromInstrument(QStringLiteral("OMX731,S1,FW 2"));
    const QString both = QString::fromUtf8(
        lxiIdentification(identity, {5025, 1024, 80}, QStringLiteral("10.0.0.2")));
    QVERIFY(both.contains(QLatin1String(lxiIdentificationNamespace)));
    // The VXI-11 address carries no port: 1024 only decides that the address is listed. The raw
    // socket's address below has to name its port.
    QVERIFY(both.contains(QLatin1String(
        "<InstrumentAddressString>TCPIP::10.0.0.2::INSTR</InstrumentAddressString>")));
    QVERIFY(both.contains(QLatin1String(
        "<InstrumentAddressString>TCPIP::10.0.0.2::5025::SOCKET</InstrumentAddressString>")));
    QVERIFY(both.contains(QLatin1String(
        "<IdentificationURL>http://10.0.0.2:80/lxi/identification</IdentificationURL>")));
    // A VXI-11 server not running is no address to give.
    const QString raw
        = QString::fromUtf8(lxiIdentification(identity, {5025, 0, 80}, QStringLiteral("[::1]")));
    // The brackets belong to URLs and resource strings. The document's own address element takes
    // "::1" without them and marks it as IPv6.
    QVERIFY(!raw.contains(QLatin1String("::INSTR")));
    QVERIFY(raw.contains(QLatin1String("IPType=\"IPv6\"")));
    QVERIFY(raw.contains(QLatin1String("<IPAddress>::1</IPAddress>")));
}

// The service name is the model's first word, a space and the serial number, with a serial number
// of 0 left out. DNS allows a label 63 bytes, counted in UTF-8: "OMX731 " takes 7, which leaves 56
// for the serial number, so 80 letters are cut to 56 and 40 two-byte characters to 28.
void TestLanPages::recordsFitDns_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << "OMX731 RF Power Meter"
                           << "SIM-000731"
                           << "OMX731 SIM-000731";
    QTest::newRow("no serial yet") << "OMX731"
                                   << "0"
                                   << "OMX731";
    QTest::newRow("long ascii") << "OMX731" << QString(80, QLatin1Char('x'))
                                << "OMX731 " + QString(56, QLatin1Char('x'));
    // 2-byte characters: the 63rd byte would split one.
    QTest::newRow("long utf-8") << "OMX731" << QString(40, QChar(0xE9))
                                << "OMX731 " + QString(28, QChar(0xE9));
}

void TestLanPages::recordsFitDns()
{
    QFETCH(QString, model);
    QFETCH(QString, serial);
    QFETCH(QString, name);
    // The firmware text is 300 characters of 3 bytes each, 900 bytes in all, so its record has to
    // be cut in every row. After the 16 bytes of "FirmwareVersion=" at most 79 such characters
    // fit, which makes 253 bytes.
    const LanIdentity identity{QStringLiteral("OMX"), model, serial, QString(300, QChar(0x4E2D))};
    QCOMPARE(QString::fromUtf8(MdnsRecords::serviceName(identity)), name);
    const QList<QByteArray> lxi = MdnsRecords::txt(identity, "_lxi._tcp");
    QVERIFY(lxi.contains("txtvers=1"));
    QVERIFY(lxi.contains("Manufacturer=OMX"));
    QVERIFY(lxi.contains("path=/lxi/identification"));
    for (const QByteArray &string : lxi) {
        // A DNS TXT string has a one-byte length in front, hence 255.
        QVERIFY2(string.size() <= 255, string.constData());
        // A character cut in half would decode to U+FFFD and come back as other bytes.
        QCOMPARE(QString::fromUtf8(string).toUtf8(), string); // cut on a whole character
    }
    // The path leads to the identification document, so only the LXI service gives it. Joining the
    // strings searches them in one go.
    QVERIFY(!MdnsRecords::txt(identity, "_scpi-raw._tcp").join(' ').contains("path="));
}

QTEST_GUILESS_MAIN(TestLanPages)
#include "tst_lanpages.moc"
