// run_line "COMMAND LINE": starts a program with exactly that command line, as a Windows shell
// would from what a user typed, and ends with its exit status (255 when it cannot start).
// Wine quotes every argument with a blank when it builds a command line from Unix arguments;
// an NSIS installer reads "/D=" only unquoted and last, with the folder's blanks as they are.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

int main()
{
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args || count != 2) {
        std::fprintf(stderr, "usage: run_line \"COMMAND LINE\"\n");
        return 2;
    }
    std::wstring line = args[1];
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 255;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 255;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(status);
}
