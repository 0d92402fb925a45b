// Silencing standard error on Windows: the C runtime's descriptor 2 is pointed at NUL with
// _dup2 and given back afterwards.
#include "platform/quiet_stderr.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

int silenceStandardError()
{
    fflush(stderr);
    int saved = _dup(2);
    int null = _open("NUL", _O_WRONLY);
    if (saved < 0 || null < 0 || _dup2(null, 2) != 0) {
        if (null >= 0)
            _close(null);
        if (saved >= 0)
            _close(saved);
        return -1;
    }
    _close(null);
    return saved;
}

void restoreStandardError(int saved)
{
    if (saved < 0)
        return;
    fflush(stderr);
    _dup2(saved, 2);
    _close(saved);
}
