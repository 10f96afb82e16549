#pragma once

#include <csignal>
#include <sys/resource.h>

namespace ormo::test
{
/** Files of this process may grow no further than the given size while it lives, as
    on a disk that fills up; works for root, which no read-only folder stops. A write
    beyond the limit fails (the signal it raises is ignored meanwhile). */
struct ScopedFileSizeLimit
{
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &_before);
        _old_handler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit = _before;
        limit.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &_before);
        std::signal (SIGXFSZ, _old_handler);
    }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    rlimit _before {};
    void (*_old_handler) (int) = nullptr;
};
} // namespace ormo::test
