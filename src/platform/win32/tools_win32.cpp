// Windows services of the command-line tools: whether a person sits at the console, and
// pushing a written file to the disk before it replaces another.
#include "platform/platform.h"

#include <io.h>
#include <stdio.h>

bool standardStreamsAreTerminal()
{
    return _isatty(_fileno(stdin)) != 0 && _isatty(_fileno(stdout)) != 0;
}

bool standardInputIsTerminal()
{
    return _isatty(_fileno(stdin)) != 0;
}

bool flushFileToDisk(FILE* file)
{
    return fflush(file) == 0 && _commit(_fileno(file)) == 0;
}
