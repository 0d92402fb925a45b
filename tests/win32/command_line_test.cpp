// The saver's Windows entry hands the dispatch the command-line tail exactly as Windows wrote
// it, and the XScreenSaver words name no host window there.
#include "platform/win32/command_line_win32.h"
#include "shell/host_window.h"

#include <cstdio>
#include <string>

#include "check.h"

void testCommandLine()
{
    std::printf("command-line tail\n");
    struct Case {
        const char* commandLine;
        const char* tail;
        const char* ownPath = "";
    };
    const char* installed = "C:\\Program Files\\Tavrix\\Sylvara\\Sylvara.exe";
    const Case cases[] = {
        {"\"C:\\Program Files\\Tavrix\\Sylvara\\Sylvara.scr\" /p 1234", "/p 1234"},
        {"C:\\WINDOWS\\system32\\Sylvara.scr /c:5678", "/c:5678"},
        {"\"C:\\Windows\\system32\\Sylvara.scr\"   /S", "/S"},
        {"Sylvara.exe\t/s", "/s"},
        {"Sylvara.exe", ""},
        {"\"C:\\Sylvara\\Sylvara.exe\"", ""},
        {"Sylvara.exe  \"two words\"  x ", "\"two words\"  x "}, // quotes and inner blanks kept
        {"\"C:\\no end quote /s", ""},
        // Started with no command line: the unquoted path with its blanks is the name.
        {"C:\\Program Files\\Tavrix\\Sylvara\\Sylvara.exe", "", installed},
        {"c:\\program files\\tavrix\\sylvara\\sylvara.exe /s", "/s", installed},
        {"\"C:\\Program Files\\Tavrix\\Sylvara\\Sylvara.exe\" /c", "/c", installed},
        {"C:\\Program Files\\Tavrix\\Sylvara\\Sylvara.exe2 /c", "Files\\Tavrix\\Sylvara\\Sylvara.exe2 /c",
         installed},
    };
    for (const Case& c : cases) {
        std::string tail = commandLineTail(c.commandLine, c.ownPath);
        check(tail == c.tail,
              std::string("tail of [") + c.commandLine + "]: [" + tail + "], expected [" + c.tail + "]");
    }

    std::printf("the XScreenSaver words are ordinary words\n");
    const char* hackLines[] = {"-window-id 1234", "--window-id 0x2a -root", "-root"};
    for (const char* line : hackLines) {
        check(findHostWindow(line, "4660") == 0, std::string("host window found in [") + line + "]");
    }
}
