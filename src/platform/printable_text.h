// Untrusted bytes made safe to echo in a one-line message: a path, a "Path" value, an option or
// an entry name can hold a newline, a terminal's control sequence or bytes that are not UTF-8.
#pragma once

#include <string>

// Printable ASCII and well-formed UTF-8 of printable characters as they are, a backslash doubled
// where an x or another backslash follows it (so the text reads back unambiguously while a
// Windows path keeps its look), every other byte as \xNN (upper-case hex). The result never holds a control
// byte, so it cannot move the cursor, change the terminal's state or fake an extra line or column.
std::string printableText(const std::string& bytes);
