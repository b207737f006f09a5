#pragma once

#include <algorithm>
#include <cctype>
#include <string>

// The text without the blanks around it, as both command languages read their lines.
inline std::string trimmed(const std::string &text)
{
    const auto isSpace = [](unsigned char c) {
        return std::isspace(c) != 0;
    };
    auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace);
    return std::string(begin, end.base());
}
