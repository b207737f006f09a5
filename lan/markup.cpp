/*
 * Copies the text one character at a time, replacing what markup cannot hold or would misread.
 */
#include "markup.h"

QString markupEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const QChar replacement(0xFFFD);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Whole pairs must be taken first: the next test replaces any surrogate it meets, and
        // would turn a character beyond U+FFFF into two replacements.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF
            || (u < 0x20 && u != '\t' && u != '\n' && u != '\r')) {
            out += replacement;
            continue;
        }
        switch (u) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        // The numeric form is understood by XML and HTML alike; HTML 4 does not define &apos;.
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}
