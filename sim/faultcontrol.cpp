/*
 * Turns control lines into stored state or into an Instruction for the caller. apply takes the
 * first word as the name; names with free text come first and work on the raw rest of the line,
 * the others on at most two words. Most state lasts until another line changes it, while the take
 * methods hand out queued and one-shot values and forget them. Values are checked before they
 * reach a member, so a refused line gives Invalid and leaves the state as it was.
 */
#include "faultcontrol.h"

#include "escapes.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {

using Instruction = FaultControl::Instruction;

// Twelve digits at most, so strtoull cannot overflow before the limit is compared. The value is
// written even when it exceeds the limit, so callers pass a local variable and copy it only on
// success.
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

// Writes to the switch only for a valid word, which lets apply pass its members in directly.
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

// "OUTCOME [MS]".
bool parseProcedure(const std::string &outcome, const std::string &duration,
                    FaultControl::Procedure &procedure)
{
    // Filled as a local copy, so "fail 12x" leaves the earlier procedure whole instead of changing
    // its outcome alone. Without a duration, durationMs stays at -1.
    FaultControl::Procedure parsed;
    unsigned long long ms = 0;
    if (!parseOutcome(outcome, parsed.outcome))
        return false;
    if (!duration.empty()) {
        if (!parseCount(duration, FaultControl::maxDelayMs, ms))
            return false;
        parsed.durationMs = int(ms);
    }
    procedure = parsed;
    return true;
}

Instruction invalid()
{
    return {Instruction::Action::Invalid, {}, 0, 0};
}

// "MS COUNT TEXT": the two numbers, then the text as it stands after the second space.
Instruction parseTrickle(const std::string &rest)
{
    if (rest == "off")
        return {Instruction::Action::Trickle, {}, 0, 0};
    // For "100 5 a b" the spaces found are at 3 and 5, giving interval 100, count 5 and the text
    // "a b". A missing first space is passed on as npos, so one check covers both.
    const std::size_t first = rest.find(' ');
    const std::size_t second = first == std::string::npos ? first : rest.find(' ', first + 1);
    if (second == std::string::npos)
        return invalid();
    unsigned long long interval = 0;
    unsigned long long count = 0;
    std::string bytes;
    // A count of 0 is refused because in the Instruction it means that the trickle ends, which is
    // written "off" here.
    if (!parseCount(rest.substr(0, first), FaultControl::maxDelayMs, interval) || interval == 0
        || !parseCount(rest.substr(first + 1, second - first - 1), FaultControl::maxStreamBytes,
                       count)
        || count == 0 || !decodeEscapes(rest.substr(second + 1), bytes) || bytes.empty())
        return invalid();
    return {Instruction::Action::Trickle, bytes, std::size_t(count), int(interval)};
}

// "MS TEXT": the number, then the text as it stands after the space, not empty.
bool parseTimedText(const std::string &rest, unsigned long long &ms, std::string &bytes)
{
    // Only the first space separates, so "500 a b" gives 500 ms and "a b". A time of 0 passes; a
    // caller that cannot use it must check for itself.
    const std::size_t space = rest.find(' ');
    return space != std::string::npos
        && parseCount(rest.substr(0, space), FaultControl::maxDelayMs, ms)
        && decodeEscapes(rest.substr(space + 1), bytes) && !bytes.empty();
}

bool parseRange(const std::string &text, FaultControl::Range &range)
{
    using Range = FaultControl::Range;
    if (text == "off")
        range = Range::Off;
    else if (text == "scpi")
        range = Range::Scpi;
    else if (text == "over")
        range = Range::Over;
    else if (text == "dashes")
        range = Range::Dashes;
    else if (text == "under")
        range = Range::Under;
    else
        return false;
    return true;
}

} // namespace

FaultControl::Instruction FaultControl::apply(const std::string &line)
{
    // Names are matched exactly, in lower case. A line that starts with a space has an empty name
    // and ends as invalid.
    const std::size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    // The text of reply and send is taken as it stands, spaces included.
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);

    if (name == "reply" || name == "send") {
        std::string bytes;
        if (!decodeEscapes(rest, bytes))
            return invalid();
        if (name == "send")
            return {Instruction::Action::Send, bytes, 0, 0};
        // Each line adds one entry, handed out in the order given. The default Instruction
        // returned has the action None: nothing for the caller to do.
        m_replies.push_back(bytes);
        return {};
    }
    if (name == "trickle")
        return parseTrickle(rest);
    if (name == "stray") {
        std::string bytes;
        if (!decodeEscapes(rest, bytes))
            return invalid();
        m_strays.push_back(bytes);
        return {};
    }
    if (name == "lead") {
        std::string bytes;
        // "off" is compared before decoding, so it is read as the switch and not as bytes.
        // Decoding goes to a local string, which keeps the old lead when the escape is bad.
        if (rest == "off")
            m_dialect.lead.clear();
        else if (decodeEscapes(rest, bytes) && !bytes.empty())
            m_dialect.lead = bytes;
        else
            return invalid();
        return {};
    }
    if (name == "prompt") {
        unsigned long long ms = 0;
        std::string bytes;
        // Assigning a fresh Prompt empties the text, and an empty text is what turns the prompt
        // off.
        if (rest == "off")
            m_prompt = Prompt();
        else if (parseTimedText(rest, ms, bytes))
            m_prompt = {int(ms), bytes};
        else
            return invalid();
        return {};
    }
    if (name == "progress") {
        // "zero|cal MS TEXT" or "zero|cal off".
        const std::size_t space = rest.find(' ');
        const std::string which = rest.substr(0, space);
        const std::string how = space == std::string::npos ? "" : rest.substr(space + 1);
        if (which != "zero" && which != "cal")
            return invalid();
        // A reference, so the branches below change whichever of the two the line named. In "zero
        // 500 busy" the name is "zero" and the remainder "500 busy".
        Progress &progress = which == "zero" ? m_zeroProgress : m_calibrationProgress;
        unsigned long long ms = 0;
        std::string bytes;
        // An interval of 0 is refused because it already stands for no progress line.
        if (how == "off")
            progress = Progress();
        else if (parseTimedText(how, ms, bytes) && ms > 0)
            progress = {int(ms), bytes};
        else
            return invalid();
        return {};
    }
    if (name == "dtr") {
        unsigned long long ms = 0;
        std::string bytes;
        if (rest == "off")
            return {Instruction::Action::Dtr, {}, 0, 0};
        // The text must not be empty: empty bytes tell the caller that the banner is off.
        if (!parseTimedText(rest, ms, bytes))
            return invalid();
        return {Instruction::Action::Dtr, bytes, 0, int(ms)};
    }

    // Words that are missing leave their strings empty, so emptiness alone gives the count. A
    // third word makes the line invalid. Unlike the free text above, extra spaces between words do
    // no harm.
    std::istringstream words(rest);
    std::string first, second, extra;
    words >> first >> second >> extra;
    if (!extra.empty())
        return invalid();
    const bool none = first.empty();
    const bool one = !none && second.empty();
    const bool two = !second.empty();
    unsigned long long number = 0;

    // From here on a condition joins name, word count and parsing, so a bad argument matches
    // nothing and falls through to invalid() at the end. Clearing the countdown stops an earlier
    // "mute after" from muting the meter after "mute off".
    if (name == "mute" && one && parseSwitch(first, m_muted)) {
        m_answersBeforeMute = 0;
        return {};
    }
    if (name == "mute" && two && first == "after" && parseCount(second, 1 << 20, number)
        && number > 0) {
        // Unmutes first, as takeAnswer looks at m_muted before it counts.
        m_muted = false;
        m_answersBeforeMute = int(number);
        return {};
    }
    if (name == "unconfirmed" && one && parseSwitch(first, m_unconfirmed))
        return {};
    if (name == "deaf" && one && parseSwitch(first, m_deaf))
        return {};
    // The switch is already stored when the body runs. Turning it off releases the replies kept
    // back, with count 0 for all of them.
    if (name == "hold" && one && parseSwitch(first, m_holding)) {
        if (m_holding)
            return {};
        return {Instruction::Action::Release, {}, 0, 0};
    }
    // Zero is refused, since a count of 0 would release everything.
    if (name == "release" && one && parseCount(first, 1 << 20, number) && number > 0)
        return {Instruction::Action::Release, {}, std::size_t(number), 0};
    if (name == "micro" && one && parseSwitch(first, m_micro))
        return {};
    // Stays in force for later replies, while the "late" value below is used up by takeLateMs.
    if (name == "delay" && one && parseCount(first, maxDelayMs, number)) {
        m_delayMs = int(number);
        return {};
    }
    if (name == "late" && one && parseCount(first, maxDelayMs, number)) {
        m_lateMs = int(number);
        return {};
    }
    if (name == "split" && two) {
        // "split 5 100" cuts at 5 with a delay of 100 ms. "split utf8 100" sets insideCharacter
        // instead and leaves the position at 0.
        const bool insideCharacter = first == "utf8";
        unsigned long long at = 0;
        if ((!insideCharacter && !parseCount(first, 1 << 20, at))
            || !parseCount(second, maxDelayMs, number))
            return invalid();
        m_hasSplit = true;
        m_split = {std::size_t(at), int(number), insideCharacter};
        return {};
    }
    if (name == "double" && none) {
        m_double = true;
        return {};
    }
    if (name == "stream" && one && parseCount(first, maxStreamBytes, number))
        return {Instruction::Action::Stream, {}, std::size_t(number), 0};
    // The second word may be empty, which parseProcedure takes as no duration given.
    if (name == "zero" && !none && parseProcedure(first, second, m_zero))
        return {};
    if (name == "cal" && !none && parseProcedure(first, second, m_calibration))
        return {};
    if (name == "crlf" && one && parseSwitch(first, m_dialect.carriageReturn))
        return {};
    if (name == "hertz" && one && parseSwitch(first, m_dialect.hertz))
        return {};
    if (name == "pad" && one && parseCount(first, 64, number)) {
        m_dialect.trailingSpaces = std::size_t(number);
        return {};
    }
    if (name == "case" && one && (first == "lower" || first == "upper" || first == "off")) {
        m_dialect.letterCase = first == "lower" ? LetterCase::Lower
            : first == "upper"                  ? LetterCase::Upper
                                                : LetterCase::AsSpecified;
        return {};
    }
    // "off" skips parseCount and stores 0, the same as "twice 0".
    if (name == "twice" && one && (first == "off" || parseCount(first, maxDelayMs, number))) {
        m_twiceMs = first == "off" ? 0 : int(number);
        return {};
    }
    if (name == "echo" && one && parseSwitch(first, m_echo))
        return {};
    if (name == "range" && one && parseRange(first, m_range))
        return {};
    if (name == "slow" && one && parseCount(first, 10000, number)) {
        m_slowMs = int(number);
        return {};
    }
    if (name == "restart" && one && parseCount(first, maxDelayMs, number))
        return {Instruction::Action::Restart, {}, 0, int(number)};
    if (name == "vanish" && none)
        return {Instruction::Action::Vanish, {}, 0, 0};
    return invalid();
}

// Call it once for each request, as it counts down. After "mute after 2" the first call leaves 1
// and the second reaches 0 and sets m_muted, yet both return true; the third returns false.
bool FaultControl::takeAnswer()
{
    if (m_muted)
        return false;
    if (m_answersBeforeMute > 0 && --m_answersBeforeMute == 0)
        m_muted = true;
    return true;
}

// The result tells an empty queue from a queued reply that is itself empty. When the queue is
// empty, bytes is left as it was.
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
    // A separate flag is needed because a position of 0 with no delay is a valid split. A second
    // "split" before this call replaces the first.
    if (!m_hasSplit)
        return false;
    split = m_split;
    m_hasSplit = false;
    return true;
}

bool FaultControl::takeDouble()
{
    // It is a flag and not a count: two "double" lines before one reply act as one.
    const bool wanted = m_double;
    m_double = false;
    return wanted;
}

int FaultControl::takeLateMs()
{
    const int late = m_lateMs;
    m_lateMs = 0;
    return late;
}

bool FaultControl::takeStray(std::string &line)
{
    if (m_strays.empty())
        return false;
    line = std::move(m_strays.front());
    m_strays.pop_front();
    return true;
}

// Copies before resetting, so the next procedure is back to Ok with a duration of -1 unless
// another line sets it.
FaultControl::Procedure FaultControl::take(Procedure &procedure)
{
    const Procedure taken = procedure;
    procedure = Procedure();
    return taken;
}
