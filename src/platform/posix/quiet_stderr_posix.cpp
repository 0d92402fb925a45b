// Silencing standard error on POSIX: descriptor 2 is pointed at /dev/null with dup2 and given
// back afterwards; stdio's buffer is flushed on both sides so nothing crosses over.
#include "platform/quiet_stderr.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int silenceStandardError()
{
    std::fflush(stderr);
    int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved < 0 || null < 0 || dup2(null, STDERR_FILENO) < 0) {
        if (null >= 0)
            close(null);
        if (saved >= 0)
            close(saved);
        return -1;
    }
    close(null);
    return saved;
}

void restoreStandardError(int saved)
{
    if (saved < 0)
        return;
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
}
