// The manager's paths and counts, through getEntryBytes/releasePack (and getTexture for absent
// entries, which makes no GL call), so no display is needed.
#include "resources/resource_manager.h"
#include "support/fixture_pack.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A null data pointer shows as "(absent)"; otherwise the entry's bytes are shown as text.
std::string entryText(EntryBytes view)
{
    return view.data ? std::string(reinterpret_cast<const char*>(view.data), view.size) : "(absent)";
}

// Runs the test inside a fresh temporary folder, so relative pack names land there.
struct InTempDir : testing::Test {
    TempDir dir;
    // Captured in the member initialisers, before the constructor body changes the current folder,
    // and restored by the destructor so later tests start where they were.
    std::filesystem::path previous = std::filesystem::current_path();
    InTempDir() { std::filesystem::current_path(dir.path); }
    ~InTempDir() override { std::filesystem::current_path(previous); }

    void writePack(const std::string& path, const std::string& text)
    {
        writeFixturePackAt(path, {{"which", bytesOf(text)}});
    }
};

using ResourceManagerPaths = InTempDir;
using ResourceManagerCounts = InTempDir;

} // namespace

TEST_F(ResourceManagerPaths, BaseDirectoryIsJoinedWithoutASeparator)
{
    // Three packs tell the lookups apart: one in the current folder, one inside dir, and
    // "dirp.pak", which only a base without a trailing slash reaches.
    makeFolders(dir.file("dir"));
    writePack("p.pak", "current folder");
    writePack(dir.file("dir/p.pak"), "inside dir");
    writePack(dir.file("dirp.pak"), "dir and name run together");
    struct Case {
        std::string base;
        const char* expected;
    };
    const Case cases[] = {
        {noBaseDirectory, "current folder"},
        {"0abc", "current folder"}, // any base starting with the digit zero means none
        {"", "current folder"},
        {dir.file("dir/"), "inside dir"},
        {dir.file("dir"), "dir and name run together"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("base \"" + c.base + "\"");
        ResourceManager manager;
        // A fresh manager holds "0", which by the rule below means no base directory.
        EXPECT_EQ(manager.baseDirectory, "0");
        setBaseDirectory(manager, c.base);
        EXPECT_EQ(entryText(getEntryBytes(manager, "p.pak", "which")), c.expected);
        EXPECT_EQ(manager.packNames, std::vector<std::string>{"p.pak"}); // the name, not the path
        releasePack(manager, "p.pak");
        // One lookup took one reference, so one release closes the pack.
        EXPECT_TRUE(manager.packs.empty());
    }
}

TEST_F(ResourceManagerPaths, TwoNamesForOneFileAreTwoPacks)
{
    writePack("p.pak", "one file");
    ResourceManager manager;
    EntryBytes a = getEntryBytes(manager, "p.pak", "which");
    // Another spelling of the same file opens a second pack with its own copy, so the two pointers
    // differ.
    EntryBytes b = getEntryBytes(manager, "./p.pak", "which");
    EXPECT_EQ(manager.packNames, (std::vector<std::string>{"p.pak", "./p.pak"}));
    EXPECT_EQ(manager.packCounts, (std::vector<int32_t>{1, 1}));
    EXPECT_NE(a.data, b.data);
}

TEST_F(ResourceManagerCounts, PackIsReadOnceAndClosedByTheLastRelease)
{
    writePack("p.pak", "old");
    ResourceManager manager;
    EntryBytes first = getEntryBytes(manager, "p.pak", "which");
    // The open pack is reused by name, so the rewritten file is not read and the count rises to 2.
    writePack("p.pak", "new"); // not read while the pack is open
    EntryBytes second = getEntryBytes(manager, "p.pak", "which");
    EXPECT_EQ(second.data, first.data);
    EXPECT_EQ(entryText(second), "old");
    EXPECT_EQ(manager.packCounts, std::vector<int32_t>{2});

    releasePack(manager, "p.pak");
    EXPECT_EQ(manager.packCounts, std::vector<int32_t>{1});
    // After one of two releases the pack stays open and the first view still points at its bytes.
    EXPECT_EQ(entryText(first), "old"); // still open: the view stays valid
    releasePack(manager, "p.pak");
    EXPECT_TRUE(manager.packs.empty());
    EXPECT_TRUE(manager.packNames.empty());
    EXPECT_TRUE(manager.packCounts.empty());

    // After the last release the next lookup opens the file again and sees the new text.
    EXPECT_EQ(entryText(getEntryBytes(manager, "p.pak", "which")), "new"); // read again
    makeFolders(dir.file("elsewhere"));
    writePack(dir.file("elsewhere/p.pak"), "elsewhere");
    // The open pack is released first, since otherwise the name would find it again and the new
    // base would not be used.
    releasePack(manager, "p.pak");
    setBaseDirectory(manager, dir.file("elsewhere/"));
    EXPECT_EQ(entryText(getEntryBytes(manager, "p.pak", "which")), "elsewhere");
}

TEST_F(ResourceManagerCounts, ClosingOnePackMovesTheLaterOnesDown)
{
    writePack("a.pak", "a");
    writePack("b.pak", "b");
    writePack("c.pak", "c");
    ResourceManager manager;
    // The counts end as a 1, b 2, c 1.
    for (const char* name : {"a.pak", "b.pak", "c.pak", "b.pak"})
        getEntryBytes(manager, name, "which");
    // Closing a shifts b and c down together with their counts, so packs[1] now holds c.
    releasePack(manager, "a.pak");
    EXPECT_EQ(manager.packNames, (std::vector<std::string>{"b.pak", "c.pak"}));
    EXPECT_EQ(manager.packCounts, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(entryText(findEntryBytes(*manager.packs[1], "which")), "c");
}

TEST_F(ResourceManagerCounts, MissingEntriesStillTakeAPackReference)
{
    writePack("p.pak", "x");
    ResourceManager manager;
    EXPECT_EQ(getEntryBytes(manager, "p.pak", "nothing").data, nullptr);
    EXPECT_EQ(getTexture(manager, "p.pak", "nothing"), 0u);
    // Both lookups, each for an entry the pack lacks, still took a reference.
    EXPECT_EQ(manager.packCounts, std::vector<int32_t>{2});
    EXPECT_EQ(manager.packs[0]->textureCounts, std::vector<int32_t>{0});

    releaseTexture(manager, "p.pak", 0);
    // Each call drops one pack reference whatever the id, so two calls bring the count from 2 to 0
    // and close the pack.
    releaseTexture(manager, "p.pak", 12345); // a texture the pack does not hold: one reference all the same
    EXPECT_TRUE(manager.packs.empty());
}

TEST_F(ResourceManagerCounts, ReleasesOfUnknownPacksChangeNothing)
{
    writePack("p.pak", "x");
    ResourceManager manager;
    getEntryBytes(manager, "p.pak", "which");
    // Names must match exactly: a different case or a shorter prefix matches nothing.
    releasePack(manager, "P.pak");
    releasePack(manager, "q.pak");
    releaseTexture(manager, "q.pak", 0);
    releaseTexture(manager, "p.pa", 7);
    EXPECT_EQ(manager.packNames, std::vector<std::string>{"p.pak"});
    EXPECT_EQ(manager.packCounts, std::vector<int32_t>{1});
}

TEST(ResourceManagerDeathTest, UnreadablePackEndsTheProcessWithStatusOne)
{
    TempDir dir;
    // Five bytes: the file is present but is not a whole pack.
    writeFileBytes(dir.file("cut.pak"), {0x05, 0x00, 0x00, 0x00, 0x01});
    for (const char* name : {"absent.pak", "cut.pak"}) {
        SCOPED_TRACE(name);
        // EXPECT_EXIT runs the block in a child process. That child must exit with status 1 and
        // print one line naming the pack, followed by ": " and a reason.
        EXPECT_EXIT(
            {
                ResourceManager manager;
                setBaseDirectory(manager, dir.path + "/");
                getEntryBytes(manager, name, "which");
            },
            testing::ExitedWithCode(1), std::string("^Sylvara: the pack .*") + name + ": .+\n$");
    }
}
