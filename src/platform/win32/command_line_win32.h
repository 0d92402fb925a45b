// The command-line tail of a Windows program, as the application entry convention gives it:
// the whole command line without the program's own name (quoted, or up to the first blank)
// and the blanks after it. Everything else, quotes included, stays as Windows wrote it.
// A program started with no command line of its own (CreateProcess with only the application
// name, as the "/s" and "/c" launchers do) sees its full path unquoted, blanks and all; when
// the line starts with ownPath that way, the whole path is the name.
#pragma once

#include <string>

std::string commandLineTail(const char* commandLine, const std::string& ownPath = "");
