#pragma once

#include <csignal>
#include <sys/resource.h>

// The process's file size limit for the length of a case, with SIGXFSZ ignored meanwhile: a
// write beyond it fails with EFBIG ("File too large") instead of ending the process.
class FileSizeLimit
{
public:
    FileSizeLimit()
        : saved()
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousSignal);
    }
    bool set(rlim_t bytes)
    {
        struct rlimit limit = saved;
        limit.rlim_cur = bytes;
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    bool lift() { return ::setrlimit(RLIMIT_FSIZE, &saved) == 0; }

private:
    struct rlimit saved;
    void (*previousSignal)(int) = SIG_DFL;
};
