/*
 * Tests reading install settings from a registry kept as folders. RegistryFolder points
 * SYLVARA_REGISTRY_ROOT at a temporary folder, where a key is a folder path and a value is a file.
 * readRegistryString turns that file into a RegistryString. asString cuts its data at the first
 * zero, installPath appends a name with no separator added, and workingDirectoryOf cuts a path at
 * its last separator. startInstalledProgram runs a program found that way, and commonAppDataFolder
 * is derived from XDG_CONFIG_HOME or HOME and created.
 */
#include "shell/registry_string.h"

#include "platform/platform.h"
#include "support/scoped_env.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds a present value by hand without touching the registry; valueType keeps its default.
RegistryString registryValue(const std::vector<unsigned char>& data)
{
    RegistryString value;
    value.data = data;
    value.present = true;
    return value;
}

// With terminated it adds the single trailing zero that readRegistryString is expected to return
// after a file's text.
std::vector<unsigned char> bytesOf(const std::string& text, bool terminated = true)
{
    std::vector<unsigned char> bytes(text.begin(), text.end());
    if (terminated)
        bytes.push_back(0);
    return bytes;
}

TEST(RegistryString, TextEndsAtTheFirstZero)
{
    EXPECT_EQ(asString(registryValue(bytesOf("C:\\Saver\\"))), "C:\\Saver\\");
    // Text after the first zero is dropped: a, b, 0, c, 0 gives "ab".
    EXPECT_EQ(asString(registryValue({'a', 'b', 0, 'c', 0})), "ab");
    EXPECT_EQ(asString(registryValue(bytesOf("/opt/x/", false))), "/opt/x/"); // no terminator stored
    // A default value, not present and with no data, gives the empty string.
    EXPECT_EQ(asString(RegistryString()), "");
}

// Names are appended as they are: the stored value carries the separator.
TEST(RegistryString, InstallPathAppendsWithoutASeparator)
{
    EXPECT_EQ(installPath(registryValue(bytesOf("C:\\Saver\\")), "Sylvara.exe"), "C:\\Saver\\Sylvara.exe");
    EXPECT_EQ(installPath(registryValue(bytesOf("/opt/sylvara/")), "main.pak"), "/opt/sylvara/main.pak");
    // Without a trailing separator the name runs straight on: "/opt/sylvara" and "main.pak" give
    // "/opt/sylvaramain.pak".
    EXPECT_EQ(installPath(registryValue(bytesOf("/opt/sylvara")), "main.pak"), "/opt/sylvaramain.pak");
    // An absent value leaves the bare name.
    EXPECT_EQ(installPath(RegistryString(), "config"), "config");
}

TEST(RegistryString, WorkingDirectoryIsThePathCutAtItsLastSeparator)
{
    struct Case {
        const char* path;
        char separator;
        const char* workDir;
    };
    // Only the given separator counts. "C:/Saver/Sylvara.exe" with a backslash has none and gives
    // "", while "/Sylvara" keeps the root "/".
    const Case cases[] = {
        {"C:\\Saver\\Sylvara.exe", '\\', "C:\\Saver"},
        {"/opt/sylvara/Sylvara", '/', "/opt/sylvara"},
        {"/opt/sylvara/", '/', "/opt/sylvara"},
        {"/Sylvara", '/', "/"},
        {"Sylvara", '/', ""}, // no installation directory: the caller's folder
        {"C:/Saver/Sylvara.exe", '\\', ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workingDirectoryOf(c.path, c.separator), c.workDir) << c.path;
}

struct RegistryFolder {
    TempDir root;
    // Members are built in declaration order, so root exists before env reads root.path.
    ScopedEnv env{"SYLVARA_REGISTRY_ROOT", root.path};
    std::string key() const { return root.file("Software/Tavrix/Sylvara/Settings"); }
};

TEST(RegistryString, ReadsTheValueFileUnderTheRegistryRoot)
{
    RegistryFolder registry;
    makeFolders(registry.key());
    // The file holds no zero, yet the data read back ends in one, as bytesOf gives.
    writeFileText(registry.key() + "/Path", "/opt/sylvara/");

    RegistryString value = readRegistryString("Software\\Tavrix\\Sylvara\\Settings", "Path");
    EXPECT_TRUE(value.present);
    EXPECT_EQ(value.valueType, kRegistryString);
    EXPECT_EQ(value.data, bytesOf("/opt/sylvara/"));
    EXPECT_EQ(installPath(value, "Sylvara"), "/opt/sylvara/Sylvara");
}

TEST(RegistryString, MissingKeyOrValueLeavesNoData)
{
    RegistryFolder registry;
    RegistryString noKey = readRegistryString("Software\\Tavrix\\Sylvara\\Settings", "Path");
    EXPECT_FALSE(noKey.present);
    EXPECT_TRUE(noKey.data.empty());
    EXPECT_EQ(asString(noKey), "");

    makeFolders(registry.key());
    writeFileText(registry.key() + "/Other", "x");
    RegistryString noValue = readRegistryString("Software\\Tavrix\\Sylvara\\Settings", "Path");
    EXPECT_FALSE(noValue.present);
    EXPECT_TRUE(noValue.data.empty());

    // A folder named Path is a sub-key, so the value still counts as absent.
    makeFolders(registry.key() + "/Path"); // a sub-key of that name is not a value
    EXPECT_FALSE(readRegistryString("Software\\Tavrix\\Sylvara\\Settings", "Path").present);
}

TEST(ApplicationDataFolder, FollowsXdgConfigHomeAndIsCreated)
{
    TempDir dir;
    {
        // The trailing slash of the variable is dropped from the result.
        ScopedEnv config("XDG_CONFIG_HOME", dir.file("a/b/config/"));
        EXPECT_EQ(commonAppDataFolder(), dir.file("a/b/config"));
        EXPECT_TRUE(std::filesystem::is_directory(dir.file("a/b/config")));
    }
    {
        // A null value unsets the variable, so the folder falls back to .config under HOME.
        ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", dir.file("home"));
        EXPECT_EQ(commonAppDataFolder(), dir.file("home/.config"));
        EXPECT_TRUE(std::filesystem::is_directory(dir.file("home/.config")));
    }
    {
        // A file where the folder should be: no folder, so no settings path either.
        writeFileText(dir.file("blocked"), "");
        // A plain file stands where the folder must be created, so the result is empty.
        ScopedEnv config("XDG_CONFIG_HOME", dir.file("blocked"));
        EXPECT_EQ(commonAppDataFolder(), "");
    }
}

// The started program runs in its own folder, with nothing but its path on the command line;
// with wait the call returns after it has ended.
TEST(StartProgram, RunsInTheFolderOfTheProgramAndWaits)
{
    TempDir dir;
    // Made canonical so it matches what pwd prints inside the script.
    std::string folder = std::filesystem::canonical(dir.path).string();
    std::string script = folder + "/tool";
    // The script writes its working directory and then its argument count into "where" beside
    // itself.
    writeFileText(script,
                  "#!/bin/sh\npwd > \"$(dirname \"$0\")/where\"\necho $# >> \"$(dirname \"$0\")/where\"\n");
    chmod(script.c_str(), 0755);

    RegistryString dirValue = registryValue(bytesOf(folder + "/"));
    // Waiting means "where" is complete when the call returns. "0" shows that no arguments were
    // passed.
    EXPECT_TRUE(startInstalledProgram(dirValue, "tool", true));
    std::vector<unsigned char> where = readFileBytes(dir.file("where"));
    EXPECT_EQ(std::string(where.begin(), where.end()), folder + "\n0\n");

    EXPECT_FALSE(startInstalledProgram(dirValue, "missing", true));
    writeFileText(dir.file("plain"), "not a program");
    // A file without the execute bit fails even when not waiting.
    EXPECT_FALSE(startInstalledProgram(dirValue, "plain", false));
}

} // namespace
