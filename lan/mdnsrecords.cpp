/*
 * Turns the identity into the byte strings of an announcement, with utf8Within() keeping each
 * value inside its limit.
 */
#include "mdnsrecords.h"

namespace MdnsRecords {

QByteArray utf8Within(const QString &text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    // The byte at end is the first one dropped. "abcé" is 5 bytes; with maxBytes 4 that byte is
    // the second half of é, so end steps back to 3 and "abc" remains.
    int end = maxBytes;
    // Back to the first byte of a character (continuation bytes are 10xxxxxx).
    while (end > 0 && (uchar(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

QByteArray serviceName(const LanIdentity &identity)
{
    return utf8Within(identity.serviceName(), 63);
}

QList<QByteArray> txt(const LanIdentity &identity, const QByteArray &type)
{
    const auto pair = [](const char *key, const QString &value) {
        // The limit covers key and value together: "Model=" takes 6 bytes and leaves 249 for the
        // value.
        const QByteArray head = QByteArray(key) + '=';
        return head + utf8Within(value, 255 - head.size());
    };
    QList<QByteArray> strings{
        "txtvers=1", pair("Manufacturer", identity.manufacturer), pair("Model", identity.model),
        pair("SerialNumber", identity.serialNumber), pair("FirmwareVersion", identity.firmware)};
    if (type == "_lxi._tcp")
        strings << "path=/lxi/identification";
    else if (type == "_http._tcp")
        strings << "path=/";
    return strings;
}

} // namespace MdnsRecords
