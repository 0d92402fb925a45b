// What opening a pack costs in memory, counted at the allocator: the index stays within its
// budget per entry whatever the entries look like, and a pack that says it holds more entries
// than a pack may is refused before anything is reserved for them.
#include "resources/limits.h"
#include "resources/pack_file.h"
#include "support/allocation_counter.h"
#include "support/fixture_pack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A name of exactly length bytes, different for every i.
std::string numberedName(size_t i, size_t length)
{
    std::string name = std::to_string(i);
    name.resize(length, 'n');
    return name;
}

} // namespace

TEST(PackIndex, CostsAtMostItsBudgetPerEntryAtTheEntryLimit)
{
    struct Case {
        const char* what;
        size_t nameLength;
        size_t dataSize;
    };
    const Case cases[] = {
        {"empty entries with short names", 6, 0},
        {"empty entries with the longest names", 127, 0},
        {"small entries with names just past a string's own room", 16, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<PackEntrySource> entries(static_cast<size_t>(kLargestPackEntryCount));
        long long nameBytes = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].name = numberedName(i, c.nameLength);
            entries[i].bytes.assign(c.dataSize, static_cast<unsigned char>(i));
            if (c.nameLength > 15)
                nameBytes += static_cast<long long>(c.nameLength) + 1;
        }
        const std::string path = writeFixturePack(dir, "many.pak", entries);
        const long long fileBytes = static_cast<long long>(readFileBytes(path).size());

        std::string problem;
        startCountingAllocations();
        PackFile* pack = loadPack(path, &problem);
        const long long counted = countedBytes();
        stopCountingAllocations();
        ASSERT_NE(pack, nullptr) << problem;
        EXPECT_EQ(pack->names.size(), entries.size());
        // The held entries come from the buffers the walk read, which never add up to more than
        // the file and an eighth more (empty entries hold nothing); beyond the buffer, everything
        // else is the index.
        const long long held = c.dataSize > 0 ? fileBytes + fileBytes / 7 : 0;
        const long long budget = static_cast<long long>(kPackIndexBytesPerEntry) * kLargestPackEntryCount +
                                 nameBytes + held + static_cast<long long>(kPackHeaderBuffer) + 4096;
        EXPECT_LE(counted, budget);
        EXPECT_EQ(findEntryBytes(*pack, entries.back().name).size, c.dataSize);
        destroyPack(pack);
    }
}

TEST(PackIndex, MoreEntriesThanTheLimitAreRefusedBeforeAnythingIsReserved)
{
    TempDir dir;
    std::vector<PackEntrySource> entries(static_cast<size_t>(kLargestPackEntryCount) + 1);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].name = "e";
    const std::string path = writeFixturePack(dir, "too-many.pak", entries);

    std::string problem;
    startCountingAllocations();
    PackFile* pack = loadPack(path, &problem);
    const long long counted = countedBytes();
    stopCountingAllocations();
    EXPECT_EQ(pack, nullptr);
    EXPECT_NE(problem.find("damaged pack: entry count 65537 is more than the 65536 entries a pack may hold"),
              std::string::npos)
        << problem;
    EXPECT_LT(counted, 64 * 1024); // the pack record and the message, not an index
    destroyPack(pack);
}

// Entries a little over half the opening's buffer each are held in their own stretches: the pack
// holds little more than the file, not a buffer per entry.
TEST(PackIndex, HeldEntriesTakeLittleMoreThanTheFile)
{
    for (size_t size : {kPackHeaderBuffer * 6 / 10, kPackHeaderBuffer / 2 + 1, kPackHeaderBuffer - 64}) {
        SCOPED_TRACE(size);
        TempDir dir;
        std::vector<PackEntrySource> entries(12);
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].name = numberedName(i, 8);
            entries[i].bytes.assign(size, static_cast<unsigned char>(i));
        }
        const std::string path = writeFixturePack(dir, "halves.pak", entries);
        const long long fileBytes = static_cast<long long>(readFileBytes(path).size());

        std::string problem;
        startCountingAllocations();
        PackFile* pack = loadPack(path, &problem);
        const long long counted = countedBytes();
        stopCountingAllocations();
        ASSERT_NE(pack, nullptr) << problem;
        EXPECT_LE(counted, fileBytes + fileBytes / 7 + static_cast<long long>(kPackHeaderBuffer) + 8192);
        for (size_t i = 0; i < entries.size(); ++i) {
            std::vector<unsigned char> scratch;
            EntryBytes entry = entryBytesOnce(*pack, i, scratch);
            ASSERT_EQ(entry.size, size);
            EXPECT_TRUE(scratch.empty()) << "entry " << i << " was not held from the opening";
            EXPECT_EQ(entry.data[0], static_cast<unsigned char>(i));
            EXPECT_EQ(entry.data[size - 1], static_cast<unsigned char>(i));
        }
        destroyPack(pack);
    }
}
