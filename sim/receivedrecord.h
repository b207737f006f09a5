#pragma once

#include <cstddef>
#include <string>

// The --record file: every byte received from the serial side, appended as it arrives and written
// straight to the file (no user-space buffer), so it is on disk before any reply goes out. The
// --sent file is one too, for the bytes the line took.
class ReceivedRecord
{
public:
    ReceivedRecord() = default;
    ~ReceivedRecord();
    ReceivedRecord(const ReceivedRecord &) = delete;
    ReceivedRecord &operator=(const ReceivedRecord &) = delete;

    bool open(const std::string &path);
    // Does nothing when no file was given.
    void append(const char *data, std::size_t size);

private:
    int m_fd = -1;
};
