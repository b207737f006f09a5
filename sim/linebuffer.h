#pragma once

#include <cstddef>
#include <string>

// Collects bytes into "\n"-terminated lines. A line that grows past the bound is cut short, so a
// sender that never ends its line cannot make the program grow without limit.
class LineBuffer
{
public:
    static constexpr std::size_t maxLineLength = 64 * 1024;

    void append(const char *data, std::size_t size) { m_pending.append(data, size); }

    // Takes the next complete line without its "\n" and without a "\r" before it; raw, when
    // given, gets the line as received, its line end included.
    bool takeLine(std::string &line, std::string *raw = nullptr)
    {
        const std::size_t end = m_pending.find('\n');
        if (end == std::string::npos) {
            if (m_pending.size() > maxLineLength)
                m_pending.resize(maxLineLength);
            return false;
        }
        if (raw)
            raw->assign(m_pending, 0, end + 1);
        line.assign(m_pending, 0, end);
        m_pending.erase(0, end + 1);
        if (line.size() > maxLineLength)
            line.resize(maxLineLength);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }

    // Forgets a line begun but not ended.
    void clear() { m_pending.clear(); }

private:
    std::string m_pending;
};
