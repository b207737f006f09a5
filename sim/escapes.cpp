/*
 * Converts between raw bytes and a printable one-line form, in both directions. Whatever
 * encodeEscapes() writes, decodeEscapes() turns back into the same bytes, so an escape added to
 * one needs its counterpart in the other.
 */
#include "escapes.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

bool decodeEscapes(const std::string &text, std::string &bytes)
{
    // Cleared first, so text and bytes must be different strings. After a false return, bytes
    // holds what was decoded before the bad escape.
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 't':
            bytes += '\t';
            break;
        // A single digit, not an octal number: "\012" gives a zero byte followed by "12".
        case '0':
            bytes += '\0';
            break;
        case '\\':
            bytes += '\\';
            break;
        case 'x': {
            // Near the end of the text substr returns fewer than two characters, which the size
            // check refuses.
            const std::string hex = text.substr(i + 1, 2);
            if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0]))
                || !std::isxdigit(static_cast<unsigned char>(hex[1])))
                return false;
            bytes += char(std::strtol(hex.c_str(), nullptr, 16));
            // Moves to the second digit; the loop's own step then passes it.
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

std::string encodeEscapes(const std::string &bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and end up
        // escaped.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\0':
            text += "\\0";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\\':
            text += "\\\\";
            break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                // Room for the backslash, the "x", two digits and the closing zero, as in "\x1b".
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", byte);
                text += hex;
            } else {
                text += c;
            }
        }
    }
    return text;
}
