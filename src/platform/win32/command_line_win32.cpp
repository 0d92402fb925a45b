/*
 * Returns what follows the program's name on a Windows command line. A leading ownPath is skipped
 * whole; otherwise a quoted name, or the text up to the first blank, is skipped. The blanks after
 * the name are dropped too.
 */
#include "platform/win32/command_line_win32.h"

#include <cctype>

namespace {

// commandLine starts with path (letters compared without case) followed by a blank or its end.
bool startsWithPath(const char* commandLine, const std::string& path)
{
    // An empty ownPath never matches, so the quoted-name or first-word rule decides.
    if (path.empty())
        return false;
    for (size_t i = 0; i < path.size(); ++i) {
        if (!commandLine[i] || std::tolower(static_cast<unsigned char>(commandLine[i])) !=
                                   std::tolower(static_cast<unsigned char>(path[i])))
            return false;
    }
    char after = commandLine[path.size()];
    return after == '\0' || after == ' ' || after == '\t';
}

} // namespace

std::string commandLineTail(const char* commandLine, const std::string& ownPath)
{
    const char* p = commandLine;
    if (startsWithPath(p, ownPath)) {
        p += ownPath.size();
    } else if (*p == '"') {
        ++p;
        while (*p && *p != '"')
            ++p;
        // An unclosed quote makes the rest of the line the name, so the tail comes back empty.
        if (*p == '"')
            ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t')
            ++p;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}
