// Tests of the Windows side of the platform layer, run under Wine by scripts/test-windows:
// the real registry, shell folder, process, environment and GDI services. scripts/test-windows
// writes HKLM\Software\Tavrix\Sylvara\Settings value "Path" before the run.
#include "platform/platform.h"
#include "shell/registry_string.h"

#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"

static std::string ownFolder()
{
    char self[MAX_PATH] = {0};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path = self;
    return path.substr(0, path.find_last_of('\\'));
}

static std::string readText(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return "";
    std::string text;
    char chunk[256];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    std::fclose(file);
    return text;
}

static void testRegistry()
{
    std::printf("registry\n");
    std::vector<unsigned char> data;
    uint32_t type = 0;
    CHECK(readMachineRegistryValue("Software\\Tavrix\\Sylvara\\Settings", "Path", data, type));
    const char expected[] = "C:\\Saver\\"; // with its terminating zero
    CHECK(type == REG_SZ);
    CHECK(data.size() == sizeof expected);
    CHECK(data.size() == sizeof expected && std::memcmp(data.data(), expected, sizeof expected) == 0);

    RegistryString path = readRegistryString("Software\\Tavrix\\Sylvara\\Settings", "Path");
    CHECK(asString(path) == "C:\\Saver\\");
    CHECK(installPath(path, "Sylvara.exe") == "C:\\Saver\\Sylvara.exe");

    std::vector<unsigned char> untouched{7};
    CHECK(!readMachineRegistryValue("Software\\Tavrix\\NoSuchKey", "Path", untouched, type));
    CHECK(!readMachineRegistryValue("Software\\Tavrix\\Sylvara\\Settings", "NoSuchValue", untouched, type));
    CHECK(untouched.size() == 1 && untouched[0] == 7);
    CHECK(!readRegistryString("Software\\Tavrix\\NoSuchKey", "Path").present);
}

static void testCommonAppData()
{
    std::printf("common application-data folder\n");
    std::string folder = commonAppDataFolder();
    CHECK(!folder.empty());
    DWORD attributes = GetFileAttributesA(folder.c_str());
    CHECK(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    CHECK(pathSeparator() == '\\');
    CHECK(std::string(executableSuffix()) == ".exe");
}

static void testStartProgram()
{
    std::printf("starting programs\n");
    std::string folder = ownFolder();
    std::string out = folder + "\\probe-out.txt";
    RegistryString dir;
    std::string text = folder + "\\";
    dir.data.assign(text.begin(), text.end());
    dir.data.push_back(0);
    dir.present = true;

    CHECK(workingDirectoryOf("C:\\Saver\\Sylvara.exe", '\\') == "C:\\Saver");
    // A bare name starts in the caller's own folder (empty: CreateProcessA keeps ours).
    CHECK(workingDirectoryOf("Sylvara.exe", '\\') == "");

    // Waiting: the probe sleeps before it writes, so its output exists only if we waited.
    DeleteFileA(out.c_str());
    putEnvironment("SYLVARA_PROBE=inherited value");
    CHECK(startInstalledProgram(dir, "probe.exe", true));
    std::string seen = readText(out);
    CHECK(!seen.empty());
    std::string cwd = seen.substr(0, seen.find('\n'));
    CHECK(lstrcmpiA(cwd.c_str(), folder.c_str()) == 0);
    CHECK(seen.find("inherited value") != std::string::npos);

    // Not waiting: we are back before the probe has written anything; it goes on by itself.
    DeleteFileA(out.c_str());
    CHECK(startInstalledProgram(dir, "probe.exe", false));
    CHECK(GetFileAttributesA(out.c_str()) == INVALID_FILE_ATTRIBUTES);
    for (int i = 0; i < 100 && GetFileAttributesA(out.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(50);
    CHECK(GetFileAttributesA(out.c_str()) != INVALID_FILE_ATTRIBUTES);

    CHECK(!startInstalledProgram(dir, "missing.exe", true));
}

void testPreviewWindow();
void testCommandLine();
void testMonitors();

int main()
{
    testRegistry();
    testCommonAppData();
    testStartProgram();
    testPreviewWindow();
    testCommandLine();
    testMonitors();
    return finishTally();
}
