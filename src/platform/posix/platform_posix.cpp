// POSIX side of the platform layer. The registry is a folder tree: HKEY_LOCAL_MACHINE\A\B\C
// value V is the file <root>/A/B/C/V, <root> being $SYLVARA_REGISTRY_ROOT or the folder the
// installation wrote. The common application-data folder is $XDG_CONFIG_HOME (default
// ~/.config). Programs start through fork/exec with argv holding only their path.
#include "platform/platform.h"

#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

constexpr size_t kLargestRegistryValue = 64 * 1024; // bytes; an installation path needs a few hundred

// $SYLVARA_REGISTRY_ROOT; else the folder an installation under a prefix P wrote beside the
// program (P/lib/sylvara/Sylvara reads P/etc/sylvara/registry); else the system-wide one.
static std::string registryRoot()
{
    const char* root = std::getenv("SYLVARA_REGISTRY_ROOT");
    if (root && *root)
        return root;
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string path(self, static_cast<size_t>(length));
        for (int up = 0; up < 3; ++up) {
            size_t cut = path.rfind('/');
            path = cut == std::string::npos ? std::string() : path.substr(0, cut);
        }
        std::string beside = path + "/etc/sylvara/registry";
        struct stat info;
        if (!path.empty() && stat(beside.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return beside;
    }
    return "/etc/sylvara/registry";
}

static std::string registryKeyFolder(const std::string& subKey)
{
    std::string path = registryRoot() + "/";
    for (char c : subKey)
        path += (c == '\\') ? '/' : c;
    return path;
}

std::string machineRegistryValueLocation(const std::string& subKey, const std::string& valueName)
{
    return registryKeyFolder(subKey) + "/" + valueName;
}

std::string machineRegistryValueAbsence(const std::string& subKey, const std::string& valueName)
{
    return "no file " + machineRegistryValueLocation(subKey, valueName);
}

bool readMachineRegistryValue(const std::string& subKey, const std::string& valueName,
                              std::vector<unsigned char>& data, uint32_t& type)
{
    std::string path = registryKeyFolder(subKey);
    struct stat keyInfo;
    if (stat(path.c_str(), &keyInfo) != 0 || !S_ISDIR(keyInfo.st_mode))
        return false;
    path += "/" + valueName;

    // A value is a short string; a FIFO, a device or a huge file is no value at all.
    std::vector<unsigned char> bytes;
    if (readRegularFile(path, kLargestRegistryValue, bytes) != FileReadStatus::Read)
        return false;
    // A value written with echo or a text editor ends in a line break that is no part of it.
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        bytes.pop_back();
    bytes.push_back(0); // the registry hands strings out with their terminator
    data.swap(bytes);
    type = kRegistryString;
    return true;
}

static bool makeFolders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string commonAppDataFolder()
{
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            return "";
        folder = std::string(home) + "/.config";
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (!makeFolders(folder))
        return "";
    return folder;
}

bool startProgram(const std::string& path, const std::string& workDir, bool wait)
{
    // Report a missing or non-executable program before forking, so that the caller learns
    // of the failure at once, as process creation does on Windows.
    if (access(path.c_str(), X_OK) != 0)
        return false;
    int errorPipe[2];
    if (pipe(errorPipe) != 0)
        return false;
    fcntl(errorPipe[1], F_SETFD, FD_CLOEXEC);

    pid_t child = fork();
    if (child < 0) {
        close(errorPipe[0]);
        close(errorPipe[1]);
        return false;
    }
    if (child == 0) {
        close(errorPipe[0]);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) {
            int code = errno;
            ssize_t ignored = write(errorPipe[1], &code, sizeof code);
            (void)ignored;
            _exit(127);
        }
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        execve(path.c_str(), argv, environ);
        int code = errno;
        ssize_t ignored = write(errorPipe[1], &code, sizeof code);
        (void)ignored;
        _exit(127);
    }
    close(errorPipe[1]);
    int code = 0;
    ssize_t got;
    do {
        got = read(errorPipe[0], &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    close(errorPipe[0]);
    if (got > 0) {
        waitpid(child, nullptr, 0);
        return false;
    }
    if (wait) {
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return true;
}

void putEnvironment(const std::string& nameValue)
{
    // putenv keeps the pointer it is given, so the string must live as long as the process.
    char* copy = strdup(nameValue.c_str());
    if (copy)
        putenv(copy);
}

char pathSeparator()
{
    return '/';
}

const char* executableSuffix()
{
    return "";
}

// Without an X server SDL would fall back to a text-terminal driver that has no OpenGL and
// takes the terminal over before the mode fails; X11 is the only driver that carries GLX.
const char* openGlVideoDriver()
{
    return "x11";
}
