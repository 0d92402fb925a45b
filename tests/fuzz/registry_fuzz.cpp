// The registry reader on arbitrary value bytes: the value file holds the bytes, and the string
// read back is those bytes without the line breaks that end them (as echo or an editor leaves)
// and with the terminator added, cut at the first zero by asString.
#include "platform/platform.h"
#include "shell/registry_string.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string root = [] {
        std::string dir = "/tmp/sylvara-registry-fuzz-" + std::to_string(getpid());
        std::error_code error;
        std::filesystem::create_directories(dir + "/Software/Tavrix/Sylvara/Settings", error);
        if (error || setenv("SYLVARA_REGISTRY_ROOT", dir.c_str(), 1) != 0)
            std::abort();
        return dir;
    }();
    const std::string path = root + "/Software/Tavrix/Sylvara/Settings/Path";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || (size && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
        std::abort();
    RegistryString value = readRegistryString("Software\\Tavrix\\Sylvara\\Settings", "Path");
    if (size > 65536)
        return 0; // beyond the reader's limit: no value, by design
    size_t kept = size;
    while (kept > 0 && (data[kept - 1] == '\n' || data[kept - 1] == '\r'))
        --kept;
    if (!value.present || value.data.size() != kept + 1 || value.data.back() != 0 ||
        (kept && std::memcmp(value.data.data(), data, kept) != 0))
        std::abort();
    std::string text = asString(value);
    if (text.size() > size || text.find('\0') != std::string::npos)
        std::abort();
    return 0;
}
