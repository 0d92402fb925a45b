// Windows side of the platform layer: the real registry, shell folder, process and
// environment services.
#include "platform/platform.h"

#include <windows.h>
#include <shlobj.h>
#include <cstdlib>
#include <cstring>

// Leaves data and type untouched on any failure: the value is read into a local vector and swapped
// in only after both queries succeed.
bool readMachineRegistryValue(const std::string& subKey, const std::string& valueName,
                              std::vector<unsigned char>& data, uint32_t& type)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    DWORD valueType = REG_SZ;
    // A query with no buffer asks only for the value's size in bytes, which sizes the buffer for
    // the second query.
    if (RegQueryValueExA(key, valueName.c_str(), nullptr, &valueType, nullptr, &size) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return false;
    }
    std::vector<unsigned char> bytes(size);
    // A value of zero bytes leaves the vector empty, so no buffer pointer is passed.
    if (RegQueryValueExA(key, valueName.c_str(), nullptr, &valueType, bytes.empty() ? nullptr : bytes.data(),
                         &size) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return false;
    }
    RegCloseKey(key);
    // The second query reports how many bytes it wrote, which can be fewer than the first query
    // gave.
    bytes.resize(size);
    data.swap(bytes);
    type = valueType;
    return true;
}

// The key as regedit names it; the value's name is in the message itself.
std::string machineRegistryValueLocation(const std::string& subKey, const std::string&)
{
    return "the registry key HKEY_LOCAL_MACHINE\\" + subKey;
}

std::string machineRegistryValueAbsence(const std::string& subKey, const std::string& valueName)
{
    return "in " + machineRegistryValueLocation(subKey, valueName);
}

std::string commonAppDataFolder()
{
    char buffer[MAX_PATH] = {0};
    // CSIDL_FLAG_CREATE makes the shared application-data folder if it does not exist yet.
    SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer);
    return buffer;
}

bool startProgram(const std::string& path, const std::string& workDir, bool wait)
{
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    // The program gets no arguments; an empty workDir lets it start in this process's current
    // directory.
    if (!CreateProcessA(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                        workDir.empty() ? nullptr : workDir.c_str(), &startup, &process))
        return false;
    // With wait, this blocks with no time limit until the program ends; both handles are closed
    // either way, which does not end the program.
    if (wait)
        WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

void putEnvironment(const std::string& nameValue)
{
    _putenv(nameValue.c_str());
}

char pathSeparator()
{
    return '\\';
}

const char* executableSuffix()
{
    return ".exe";
}

const char* openGlVideoDriver()
{
    return "";
}
