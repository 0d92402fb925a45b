// The bounded reader that every reader of untrusted files goes through, and the readers built on
// it: what each does with a FIFO, a device, a folder, and a file larger than its limit. None of
// these may block or read past the limit; a test that hangs here has found the fault.
#include "platform/files.h"
#include "platform/platform.h"
#include "resources/limits.h"
#include "resources/pack_file.h"
#include "shell/settings.h"
#include "support/scoped_env.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Hostile {
    TempDir dir;
    std::string fifo = dir.file("fifo");
    std::string device = dir.file("zero"); // a link to /dev/zero
    std::string folder = dir.file("folder");
    Hostile()
    {
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        EXPECT_EQ(symlink("/dev/zero", device.c_str()), 0);
        makeFolders(folder);
    }
    // A sparse file of size bytes at name.
    std::string sparse(const std::string& name, off_t size)
    {
        writeFileBytes(dir.file(name), {});
        EXPECT_EQ(truncate(dir.file(name).c_str(), size), 0);
        return dir.file(name);
    }
};

} // namespace

TEST(BoundedFile, TakesOnlyRegularFilesWithinTheLimit)
{
    Hostile hostile;
    writeFileText(hostile.dir.file("ten"), "0123456789");
    struct Case {
        std::string path;
        size_t limit;
        FileReadStatus expected;
        size_t bytes;
    };
    const Case cases[] = {
        {hostile.dir.file("ten"), 10, FileReadStatus::Read, 10},
        {hostile.dir.file("ten"), 9, FileReadStatus::TooLarge, 0},
        {hostile.dir.file("absent"), 10, FileReadStatus::Missing, 0},
        {hostile.dir.file("absent/below"), 10, FileReadStatus::Missing, 0},
        {hostile.fifo, 10, FileReadStatus::NotRegular, 0},
        {hostile.device, 10, FileReadStatus::NotRegular, 0},
        {hostile.folder, 10, FileReadStatus::NotRegular, 0},
        {hostile.sparse("huge", off_t(100) << 30), size_t(64) << 20, FileReadStatus::TooLarge, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<unsigned char> bytes{1, 2, 3};
        std::string problem;
        EXPECT_EQ(readRegularFile(c.path, c.limit, bytes, &problem), c.expected);
        EXPECT_EQ(bytes.size(), c.bytes);
        EXPECT_EQ(problem.empty(), c.expected == FileReadStatus::Read) << problem;
    }
}

TEST(BoundedFile, PacksOfEveryOtherKindAreRefusedUnread)
{
    Hostile hostile;
    const std::string cases[] = {hostile.fifo, hostile.device, hostile.folder,
                                 hostile.sparse("over.pak", off_t(kLargestPackFile) + 1),
                                 hostile.sparse("sparse100g.pak", off_t(100) << 30)};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        std::string problem;
        EXPECT_EQ(loadPack(path, &problem), nullptr);
        EXPECT_FALSE(problem.empty());
    }
    EXPECT_EXIT(readPack(hostile.device), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(readPack(hostile.sparse("big.pak", off_t(100) << 30)), ::testing::ExitedWithCode(1), "");
}

TEST(BoundedFile, SettingsFileOrRegistryValueThatIsNoFileReadsAsAbsent)
{
    Hostile hostile;
    for (const std::string& path : {hostile.fifo, hostile.device, hostile.folder}) {
        SCOPED_TRACE(path);
        SettingsFile file = loadSettingsFile(path);
        EXPECT_EQ(file.settings.showClock, defaultSettings().showClock);
        EXPECT_EQ(file.settings.resolutionIndex, 0);
    }
    // The registry value "Path" as a FIFO, then as /dev/zero: no value.
    const std::string key = hostile.dir.file("registry/Software/Tavrix/Sylvara/Settings");
    makeFolders(key);
    ScopedEnv root("SYLVARA_REGISTRY_ROOT", hostile.dir.file("registry").c_str());
    std::vector<unsigned char> data;
    uint32_t type = 0;
    ASSERT_EQ(mkfifo((key + "/Path").c_str(), 0600), 0);
    EXPECT_FALSE(readMachineRegistryValue("Software\\Tavrix\\Sylvara\\Settings", "Path", data, type));
    ASSERT_EQ(unlink((key + "/Path").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", (key + "/Path").c_str()), 0);
    EXPECT_FALSE(readMachineRegistryValue("Software\\Tavrix\\Sylvara\\Settings", "Path", data, type));
}
