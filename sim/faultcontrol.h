#pragma once

#include <cstddef>
#include <deque>
#include <string>

// The control language read from standard input: the faults and surprises a test asks of the
// meter. Holds the state that shapes the coming replies; the caller carries out the instructions
// that act at once (send, stream, trickle, vanish, release, dtr).
class FaultControl
{
public:
    enum class Outcome { Ok, Fail, Silent };

    struct Instruction
    {
        enum class Action { None, Send, Stream, Trickle, Vanish, Restart, Release, Dtr, Invalid };
        Action action = Action::None;
        std::string bytes; // for Send and Trickle; for Dtr, the banner (empty: off)
        // For Stream and Trickle (0 ends a trickle); for Release, how many held replies go out
        // (0: all of them, as "hold off" does).
        std::size_t count = 0;
        int intervalMs = 0; // for Trickle; for Restart and Dtr, how long the meter stays silent
    };

    // How the meter's own lines are written: letter case, bytes before the line, blanks and
    // carriage return before the line end, the frequency in bare hertz.
    enum class LetterCase { AsSpecified, Lower, Upper };
    struct Dialect
    {
        bool carriageReturn = false;
        std::size_t trailingSpaces = 0;
        LetterCase letterCase = LetterCase::AsSpecified;
        bool hertz = false;
        std::string lead;
    };

    // How GET? is answered while the input lies beyond the sensor's range ("range").
    enum class Range { Off, Scpi, Over, Dashes, Under };

    // A status line written every intervalMs while a procedure runs; none while 0.
    struct Progress
    {
        int intervalMs = 0;
        std::string text;
    };

    // Bytes written delayMs after each reply, in a write of their own; none while empty.
    struct Prompt
    {
        int delayMs = 0;
        std::string text;
    };

    struct Split
    {
        std::size_t at = 0;
        int delayMs = 0;
        // Cut after the first byte of the first multi-byte character instead of at a count.
        bool insideCharacter = false;
    };

    // The next zeroing or calibration: its outcome and, when not negative, its duration.
    struct Procedure
    {
        Outcome outcome = Outcome::Ok;
        int durationMs = -1;
    };

    static constexpr int maxDelayMs = 600000;
    static constexpr std::size_t maxStreamBytes = std::size_t(1) << 30;

    Instruction apply(const std::string &line);

    bool muted() const { return m_muted; }
    // Whether the meter answers a request that has just come in; counts it against
    // "mute after N".
    bool takeAnswer();
    int delayMs() const { return m_delayMs; }
    bool settingsConfirmed() const { return !m_unconfirmed; }
    bool deaf() const { return m_deaf; }
    // "hold on": replies are kept back until released.
    bool holding() const { return m_holding; }
    bool micro() const { return m_micro; }
    const Dialect &dialect() const { return m_dialect; }
    // "twice MS": every "OK" is sent again MS later, and zeroing and calibration are
    // acknowledged "OK" at once; 0 when off.
    int twiceMs() const { return m_twiceMs; }
    // "echo on": every line heard goes back as received, before its reply.
    bool echo() const { return m_echo; }
    const Progress &progress(bool zeroing) const
    {
        return zeroing ? m_zeroProgress : m_calibrationProgress;
    }
    const Prompt &prompt() const { return m_prompt; }
    Range range() const { return m_range; }
    // "slow MS": how long each averaged sample of a reading takes; 0 when off.
    int slowMs() const { return m_slowMs; }

    // One-shot settings: each is used by the next reply (or procedure) and then forgotten.
    bool takeReply(std::string &bytes);
    bool takeSplit(Split &split);
    bool takeDouble();
    int takeLateMs();
    // The line to write before the next reply ("stray"), without its line end.
    bool takeStray(std::string &line);
    Procedure takeZero() { return take(m_zero); }
    Procedure takeCalibration() { return take(m_calibration); }

private:
    static Procedure take(Procedure &procedure);

    bool m_muted = false;
    int m_answersBeforeMute = 0; // "mute after N": requests still answered
    bool m_unconfirmed = false;
    bool m_deaf = false;
    bool m_holding = false;
    bool m_micro = false;
    Dialect m_dialect;
    int m_twiceMs = 0;
    int m_delayMs = 0;
    std::deque<std::string> m_replies;
    bool m_hasSplit = false;
    Split m_split;
    bool m_double = false;
    int m_lateMs = 0;
    Procedure m_zero;
    Procedure m_calibration;
    bool m_echo = false;
    std::deque<std::string> m_strays;
    Progress m_zeroProgress;
    Progress m_calibrationProgress;
    Prompt m_prompt;
    Range m_range = Range::Off;
    int m_slowMs = 0;
};
