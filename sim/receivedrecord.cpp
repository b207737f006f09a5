/*
 * Holds one append-only descriptor and writes each block to it until the block is complete or a
 * write fails.
 */
#include "receivedrecord.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

ReceivedRecord::~ReceivedRecord()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ReceivedRecord::open(const std::string &path)
{
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return m_fd >= 0;
}

void ReceivedRecord::append(const char *data, std::size_t size)
{
    while (m_fd >= 0 && size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A write may take only part of the block, so the loop continues with the rest.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}
