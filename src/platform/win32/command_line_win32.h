// The command-line tail of a Windows program, as the application entry convention gives it:
// the whole command line without the program's own name (quoted, or up to the first blank)
// and the blanks after it. Everything else, quotes included, stays as Windows wrote it.
#pragma once

#include <string>

std::string commandLineTail(const char* commandLine);
