// Windows services of the command-line tools: whether a person sits at the console, and
// pushing a written file to the disk before it replaces another.
#include "platform/platform.h"

#include <windows.h>

#include <io.h>
#include <stdio.h>

// A console, not merely a character device: _isatty also says yes for NUL (and Wine maps a
// Unix /dev/null to such a device), which would make a launcher wait with nobody to answer.
static bool isConsole(DWORD standardHandle)
{
    DWORD mode = 0;
    HANDLE handle = GetStdHandle(standardHandle);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool standardStreamsAreTerminal()
{
    return isConsole(STD_INPUT_HANDLE) && isConsole(STD_OUTPUT_HANDLE);
}

bool standardInputIsTerminal()
{
    return isConsole(STD_INPUT_HANDLE);
}

bool flushFileToDisk(FILE* file)
{
    return fflush(file) == 0 && _commit(_fileno(file)) == 0;
}
