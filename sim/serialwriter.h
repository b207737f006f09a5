#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

class ReceivedRecord;

// Everything the meter sends on the master side of the pseudo-terminal. Replies are scheduled for
// a moment (delays, split pieces) and always leave in the order they were scheduled; bytes that
// the line does not take at once (no client reading) wait here until it is writable again.
class SerialWriter
{
public:
    using Clock = std::chrono::steady_clock;

    // Bytes beyond this wait-bound are dropped: a meter whose line is not read loses output.
    static constexpr std::size_t maxWaitingBytes = 16 * 1024 * 1024;

    void setFd(int fd) { m_fd = fd; }
    // Every byte the line took is appended there too (the --sent file); null for none.
    void setSentRecord(ReceivedRecord *record) { m_sent = record; }
    // Once the line has taken the last byte of a scheduled piece that carries a note, the note
    // is appended there, after the moment of that last write (the --states file); null for
    // none.
    void setStatesRecord(ReceivedRecord *record) { m_states = record; }

    // Queues bytes to go out at due, but never before bytes scheduled earlier. A note, when not
    // empty, is one line without its line end.
    void schedule(Clock::time_point due, std::string bytes, std::string note = {});
    // Sends bytes at once, ahead of scheduled replies not yet due.
    void sendNow(std::string bytes);
    // Sends count bytes of 'x' at once, produced as the line takes them.
    void streamNow(std::size_t count);

    // Hands the due pieces to the line and writes as much as it takes.
    void service(Clock::time_point now);
    bool wantsWritable() const { return !m_waiting.empty(); }
    std::optional<Clock::time_point> nextDue() const;

private:
    struct Chunk
    {
        std::string bytes;
        std::size_t fill = 0; // count of 'x' still to send, when bytes is empty
        std::size_t offset = 0; // bytes already written
        std::string note; // for the states record, once the last byte is written
    };
    struct Scheduled
    {
        Clock::time_point due;
        std::string bytes;
        std::string note;
    };

    void enqueue(Chunk chunk);
    void write();
    void recordNote(const std::string &note, Clock::time_point sentAt);

    int m_fd = -1;
    ReceivedRecord *m_sent = nullptr;
    ReceivedRecord *m_states = nullptr;
    std::deque<Scheduled> m_scheduled;
    Clock::time_point m_lastDue{};
    std::deque<Chunk> m_waiting;
    std::size_t m_waitingBytes = 0;
};
