// Started by the platform tests: waits a little, then writes its working directory and the
// value of SYLVARA_PROBE into probe-out.txt beside itself, so the test can see both and
// whether the start waited for it.
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>

int main()
{
    Sleep(600);
    char self[MAX_PATH] = {0};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string out = self;
    out = out.substr(0, out.find_last_of('\\')) + "\\probe-out.txt";
    char cwd[MAX_PATH] = {0};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    const char* value = std::getenv("SYLVARA_PROBE");
    FILE* file = std::fopen(out.c_str(), "w");
    if (!file)
        return 1;
    std::fprintf(file, "%s\n%s\n", cwd, value ? value : "(unset)");
    std::fclose(file);
    return 0;
}
