/*
 * Writes the document by appending to one string: the addresses are first put together from the
 * host and the served ports, then each value passes through the element lambda, which escapes it.
 */
#include "lxiidentification.h"

#include "markup.h"

#include <QStringList>

QByteArray lxiIdentification(const LanIdentity &identity, const LanServices &served,
                             const QString &host)
{
    const QString http = QStringLiteral("http://%1:%2").arg(host).arg(served.httpPort);
    QStringList addresses;
    // The VXI-11 address carries no port because clients ask the port mapper for it; the raw
    // socket's address must name its own.
    if (served.vxi11Port > 0)
        addresses << QStringLiteral("TCPIP::%1::INSTR").arg(host);
    if (served.scpiPort > 0)
        addresses << QStringLiteral("TCPIP::%1::%2::SOCKET").arg(host).arg(served.scpiPort);
    // The bare address for IPAddress: "[::1]" has 5 characters, so the 3 from index 1 are kept,
    // "::1".
    const QString plainHost
        = host.startsWith(QLatin1Char('[')) ? host.mid(1, host.size() - 2) : host;

    QString xml;
    const auto element = [&xml](const char *name, const QString &text, const char *indent) {
        // The three arguments are filled in together, so a "%1" inside the text stays as it is.
        xml += QStringLiteral("%1<%2>%3</%2>\n")
                   .arg(QLatin1String(indent), QLatin1String(name), markupEscaped(text));
    };
    xml += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<LXIDevice xmlns=\"%1\"\n"
                          "           xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n")
               .arg(QLatin1String(lxiIdentificationNamespace));
    element("Manufacturer", identity.manufacturer, "  ");
    element("Model", identity.model, "  ");
    element("SerialNumber", identity.serialNumber, "  ");
    element("FirmwareRevision", identity.firmware, "  ");
    element("ManufacturerDescription", QStringLiteral("RF power meter"), "  ");
    element("HomepageURL", http + QLatin1Char('/'), "  ");
    element("UserDescription", identity.serviceName(), "  ");
    element("IdentificationURL", http + QStringLiteral("/lxi/identification"), "  ");
    // A colon in the bare host marks IPv6; a host name has none and is given as IPv4.
    xml += QStringLiteral("  <Interface xsi:type=\"NetworkInformation\" InterfaceType=\"LXI\" "
                          "IPType=\"%1\" InterfaceName=\"LAN\">\n")
               .arg(plainHost.contains(QLatin1Char(':')) ? QStringLiteral("IPv6")
                                                         : QStringLiteral("IPv4"));
    for (const QString &address : qAsConst(addresses))
        element("InstrumentAddressString", address, "    ");
    element("IPAddress", plainHost, "    ");
    xml += QStringLiteral("  </Interface>\n");
    element("LXIVersion", QStringLiteral("1.5"), "  ");
    xml += QStringLiteral("</LXIDevice>\n");
    return xml.toUtf8();
}
