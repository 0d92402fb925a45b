#include "shell/registry_string.h"

#include "platform/platform.h"

RegistryString readRegistryString(const std::string& subKey, const std::string& valueName)
{
    RegistryString value;
    std::vector<unsigned char> data;
    uint32_t type = kRegistryString;
    if (readMachineRegistryValue(subKey, valueName, data, type)) {
        value.data.swap(data);
        value.valueType = type;
        value.present = true;
    }
    return value;
}

std::string asString(const RegistryString& value)
{
    std::string text;
    for (unsigned char c : value.data) {
        if (c == 0)
            break;
        text += static_cast<char>(c);
    }
    return text;
}

std::string installPath(const RegistryString& value, const std::string& name)
{
    return asString(value) + name;
}

std::string workingDirectoryOf(const std::string& path, char separator)
{
    // A bare name has no folder of its own: it was resolved against the caller's current
    // folder, so the program starts there too (empty). A program in the root keeps the root.
    size_t cut = path.rfind(separator);
    if (cut == std::string::npos)
        return "";
    return path.substr(0, cut == 0 ? 1 : cut);
}

bool startInstalledProgram(const RegistryString& dir, const std::string& name, bool wait)
{
    std::string path = installPath(dir, name);
    return startProgram(path, workingDirectoryOf(path, pathSeparator()), wait);
}
