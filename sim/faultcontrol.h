#pragma once

#include <cstddef>
#include <deque>
#include <string>

// The control language read from standard input: the faults and surprises a test asks of the
// meter. Holds the state that shapes the coming replies; the caller carries out the instructions
// that act at once (send, stream, vanish).
class FaultControl
{
public:
    enum class Outcome { Ok, Fail, Silent };

    struct Instruction
    {
        enum class Action { None, Send, Stream, Vanish, Invalid };
        Action action = Action::None;
        std::string bytes; // for Send
        std::size_t count = 0; // for Stream
    };

    struct Split
    {
        std::size_t at = 0;
        int delayMs = 0;
    };

    static constexpr int maxDelayMs = 600000;
    static constexpr std::size_t maxStreamBytes = std::size_t(1) << 30;

    Instruction apply(const std::string &line);

    bool muted() const { return m_muted; }
    int delayMs() const { return m_delayMs; }
    bool settingsConfirmed() const { return !m_unconfirmed; }

    // One-shot settings: each is used by the next reply (or procedure) and then forgotten.
    bool takeReply(std::string &bytes);
    bool takeSplit(Split &split);
    bool takeDouble();
    Outcome takeZeroOutcome() { return take(m_zeroOutcome); }
    Outcome takeCalibrationOutcome() { return take(m_calibrationOutcome); }

private:
    static Outcome take(Outcome &outcome);

    bool m_muted = false;
    bool m_unconfirmed = false;
    int m_delayMs = 0;
    std::deque<std::string> m_replies;
    bool m_hasSplit = false;
    Split m_split;
    bool m_double = false;
    Outcome m_zeroOutcome = Outcome::Ok;
    Outcome m_calibrationOutcome = Outcome::Ok;
};
