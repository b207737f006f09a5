/*
 * Moves bytes to the line through two queues. schedule() fills the first with timed pieces, and
 * service() moves those that are due to the second, which sendNow() and streamNow() feed directly.
 * write() drains the second until it is empty or the line is full. Nothing here runs by itself, so
 * the owner must call service() when nextDue() arrives and when the line becomes writable.
 */
#include "serialwriter.h"

#include "receivedrecord.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

void SerialWriter::schedule(Clock::time_point due, std::string bytes, std::string note)
{
    if (bytes.empty())
        return;
    // Keeps the queue sorted, so service() need only look at its front. A piece due at 100 ms that
    // follows one due at 300 ms also leaves at 300 ms.
    m_lastDue = std::max(due, m_lastDue);
    m_scheduled.push_back({m_lastDue, std::move(bytes), std::move(note)});
}

void SerialWriter::sendNow(std::string bytes)
{
    if (!bytes.empty())
        enqueue({std::move(bytes), 0, 0, {}});
    write();
}

void SerialWriter::streamNow(std::size_t count)
{
    // Only the count is stored, so a stream adds nothing to m_waitingBytes.
    if (count > 0)
        enqueue({{}, count, 0, {}});
    write();
}

void SerialWriter::service(Clock::time_point now)
{
    while (!m_scheduled.empty() && m_scheduled.front().due <= now) {
        Scheduled &next = m_scheduled.front();
        enqueue({std::move(next.bytes), 0, 0, std::move(next.note)});
        m_scheduled.pop_front();
    }
    write();
}

std::optional<SerialWriter::Clock::time_point> SerialWriter::nextDue() const
{
    if (m_scheduled.empty())
        return std::nullopt;
    return m_scheduled.front().due;
}

void SerialWriter::enqueue(Chunk chunk)
{
    // A chunk is dropped whole, together with its note, so no partial reply is queued.
    if (m_waitingBytes + chunk.bytes.size() > maxWaitingBytes) {
        std::fprintf(stderr, "omx731-sim: nobody reads the line, %zu bytes dropped\n",
                     chunk.bytes.size());
        return;
    }
    m_waitingBytes += chunk.bytes.size();
    m_waiting.push_back(std::move(chunk));
}

void SerialWriter::write()
{
    static const std::string fill(4096, 'x');
    while (m_fd >= 0 && !m_waiting.empty()) {
        Chunk &chunk = m_waiting.front();
        const char *data = nullptr;
        std::size_t size = 0;
        if (chunk.bytes.empty()) {
            data = fill.data();
            // A count of 10000 goes out as 4096, 4096 and 1808 when the line takes each block
            // whole.
            size = std::min(chunk.fill, fill.size());
        } else {
            data = chunk.bytes.data() + chunk.offset;
            size = chunk.bytes.size() - chunk.offset;
        }
        // Taken before the write: the client may read the bytes before the write returns here.
        const Clock::time_point attempt = Clock::now();
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return; // the line is full: wait until it is writable
            std::fprintf(stderr, "omx731-sim: write: %s\n", std::strerror(errno));
            // Emptying the queue also makes wantsWritable() false; scheduled pieces stay.
            m_waiting.clear();
            m_waitingBytes = 0;
            return;
        }
        const std::size_t done = std::size_t(written);
        if (m_sent)
            m_sent->append(data, done);
        bool finished = false;
        if (chunk.bytes.empty()) {
            chunk.fill -= done;
            finished = chunk.fill == 0;
        } else {
            chunk.offset += done;
            finished = chunk.offset == chunk.bytes.size();
        }
        if (finished) {
            if (!chunk.note.empty())
                recordNote(chunk.note, attempt);
            m_waitingBytes -= chunk.bytes.size();
            m_waiting.pop_front();
        }
    }
}

void SerialWriter::recordNote(const std::string &note, Clock::time_point sentAt)
{
    if (!m_states)
        return;
    // steady_clock has no fixed relation to the time of day, so only differences between these
    // values mean something.
    const auto sent
        = std::chrono::duration_cast<std::chrono::microseconds>(sentAt.time_since_epoch()).count();
    const std::string line = "sent=" + std::to_string(sent) + "\t" + note + "\n";
    m_states->append(line.data(), line.size());
}
