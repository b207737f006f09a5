#include "faultcontrol.h"

#include "escapes.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {

using Instruction = FaultControl::Instruction;

bool parseCount(const std::string &text, unsigned long long limit, unsigned long long &value)
{
    if (text.empty() || text.size() > 12)
        return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    value = std::strtoull(text.c_str(), nullptr, 10);
    return value <= limit;
}

bool parseSwitch(const std::string &text, bool &on)
{
    if (text != "on" && text != "off")
        return false;
    on = text == "on";
    return true;
}

bool parseOutcome(const std::string &text, FaultControl::Outcome &outcome)
{
    if (text == "ok")
        outcome = FaultControl::Outcome::Ok;
    else if (text == "fail")
        outcome = FaultControl::Outcome::Fail;
    else if (text == "silent")
        outcome = FaultControl::Outcome::Silent;
    else
        return false;
    return true;
}

Instruction invalid()
{
    return {Instruction::Action::Invalid, {}, 0};
}

} // namespace

FaultControl::Instruction FaultControl::apply(const std::string &line)
{
    const std::size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    // The text of reply and send is taken as it stands, spaces included.
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);

    if (name == "reply" || name == "send") {
        std::string bytes;
        if (!decodeEscapes(rest, bytes))
            return invalid();
        if (name == "send")
            return {Instruction::Action::Send, bytes, 0};
        m_replies.push_back(bytes);
        return {};
    }

    std::istringstream words(rest);
    std::string first, second, extra;
    words >> first >> second >> extra;
    if (!extra.empty())
        return invalid();
    const bool none = first.empty();
    const bool one = !none && second.empty();
    const bool two = !second.empty();
    unsigned long long number = 0;

    if (name == "mute" && one && parseSwitch(first, m_muted))
        return {};
    if (name == "unconfirmed" && one && parseSwitch(first, m_unconfirmed))
        return {};
    if (name == "delay" && one && parseCount(first, maxDelayMs, number)) {
        m_delayMs = int(number);
        return {};
    }
    if (name == "split" && two) {
        unsigned long long at = 0;
        if (!parseCount(first, 1 << 20, at) || !parseCount(second, maxDelayMs, number))
            return invalid();
        m_hasSplit = true;
        m_split = {std::size_t(at), int(number)};
        return {};
    }
    if (name == "double" && none) {
        m_double = true;
        return {};
    }
    if (name == "stream" && one && parseCount(first, maxStreamBytes, number))
        return {Instruction::Action::Stream, {}, std::size_t(number)};
    if (name == "zero" && one && parseOutcome(first, m_zeroOutcome))
        return {};
    if (name == "cal" && one && parseOutcome(first, m_calibrationOutcome))
        return {};
    if (name == "vanish" && none)
        return {Instruction::Action::Vanish, {}, 0};
    return invalid();
}

bool FaultControl::takeReply(std::string &bytes)
{
    if (m_replies.empty())
        return false;
    bytes = std::move(m_replies.front());
    m_replies.pop_front();
    return true;
}

bool FaultControl::takeSplit(Split &split)
{
    if (!m_hasSplit)
        return false;
    split = m_split;
    m_hasSplit = false;
    return true;
}

bool FaultControl::takeDouble()
{
    const bool wanted = m_double;
    m_double = false;
    return wanted;
}

FaultControl::Outcome FaultControl::take(Outcome &outcome)
{
    const Outcome taken = outcome;
    outcome = Outcome::Ok;
    return taken;
}
