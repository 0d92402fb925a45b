// POSIX services of the command-line tools: whether a person sits at the terminal, and
// pushing a written file to the disk before it replaces another.
#include "platform/platform.h"

#include <unistd.h>

bool standardStreamsAreTerminal()
{
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

bool systemCommandTail(std::string&)
{
    return false;
}

bool standardInputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

bool flushFileToDisk(FILE* file)
{
    return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}
