// A machine-wide registry string read once: the installation directory comes from value
// "Path" of "Software\Tavrix\Sylvara\Settings". File names are appended to it without a
// separator, so the stored value ends with one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RegistryString {
    std::vector<unsigned char> data; // as the registry returned it, terminator included; empty: not read
    uint32_t valueType = 1;          // REG_SZ until read
    bool present = false;
};

RegistryString readRegistryString(const std::string& subKey, const std::string& valueName);
std::string asString(const RegistryString& value);                             // data up to its first zero
std::string installPath(const RegistryString& value, const std::string& name); // data + name, no separator
// Starts installPath(name) of dir in the folder cut at its last separator; with wait, until it ends.
bool startInstalledProgram(const RegistryString& dir, const std::string& name, bool wait);
// The path cut at its last separator (separator and the rest removed). Empty (the caller's
// current folder) for a path without a separator; the root itself for a program in the root.
std::string workingDirectoryOf(const std::string& path, char separator);
