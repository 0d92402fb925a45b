#include "resources/byte_writer.h"
#include "resources/pack_file.h"
#include "resources/pack_texture.h"
#include "support/fixture_pack.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct PackDeleter {
    void operator()(PackFile* pack) const { destroyPack(pack); }
};
using PackPtr = std::unique_ptr<PackFile, PackDeleter>;

PackPtr parse(const Bytes& bytes, std::string* problem = nullptr)
{
    return PackPtr(parsePack(bytes, problem));
}

std::string entryText(PackFile& pack, const std::string& name)
{
    EntryBytes view = findEntryBytes(pack, name);
    return std::string(reinterpret_cast<const char*>(view.data), view.size);
}

const Bytes kThirteenBytes = {0x01, 0x00, 0x00, 0x00, 0x01, 0x61, 0x03, 0x00, 0x00, 0x00, 0x78, 0x79, 0x7A};

} // namespace

TEST(PackFile, ReadsTheThirteenByteExampleFromDisk)
{
    TempDir dir;
    writeFileBytes(dir.file("a.pak"), kThirteenBytes);
    PackPtr pack(readPack(dir.file("a.pak")));
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->names, std::vector<std::string>{"a"});
    EXPECT_EQ(pack->textures, std::vector<GLuint>{0});
    EXPECT_EQ(pack->textureCounts, std::vector<int32_t>{0});
    EntryBytes view = findEntryBytes(*pack, "a");
    ASSERT_NE(view.data, nullptr);
    EXPECT_EQ(Bytes(view.data, view.data + view.size), (Bytes{0x78, 0x79, 0x7A}));
}

TEST(PackFile, WriterProducesTheThirteenByteExample)
{
    EXPECT_EQ(encodePack({{"a", bytesOf("xyz")}}), kThirteenBytes);
}

TEST(PackFile, BytesAfterTheLastEntryAreIgnored)
{
    Bytes bytes = kThirteenBytes;
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    PackPtr pack = parse(bytes);
    ASSERT_TRUE(pack);
    EXPECT_EQ(entryText(*pack, "a"), "xyz");
}

TEST(PackFile, CountOfZeroOrLessGivesNoEntries)
{
    for (uint32_t count : {0u, 0xFFFFFFFFu, 0x80000000u}) {
        SCOPED_TRACE(count);
        Bytes bytes = encodePack({{"a", bytesOf("xyz")}}); // entries after the count are ignored
        storeU32(bytes.data(), count);
        PackPtr pack = parse(bytes);
        ASSERT_TRUE(pack);
        EXPECT_TRUE(pack->names.empty());
        EXPECT_EQ(findEntryBytes(*pack, "a").data, nullptr);
        EXPECT_EQ(acquireEntryTexture(*pack, "a"), 0u); // no entry: no GL call, no count
    }
}

TEST(PackFile, LookupsTakeTheFirstExactName)
{
    PackPtr pack = parse(encodePack({
        {"leaf", bytesOf("first")},
        {"Leaf", bytesOf("capital")},
        {"leaf", bytesOf("second")},
        {"leaf2", bytesOf("longer")},
    }));
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->names.size(), 4u);
    EXPECT_EQ(entryText(*pack, "leaf"), "first");
    EXPECT_EQ(entryText(*pack, "Leaf"), "capital");
    EXPECT_EQ(entryText(*pack, "leaf2"), "longer");
    EXPECT_EQ(findEntryBytes(*pack, "LEAF").data, nullptr);
    EXPECT_EQ(findEntryBytes(*pack, "lea").data, nullptr);
    EXPECT_EQ(findEntryBytes(*pack, "").data, nullptr);
}

TEST(PackFile, NameEndsAtItsFirstNulAndLaterEntriesStillRead)
{
    PackPtr pack = parse(encodePack({
        {std::string("ab\0cd", 5), bytesOf("one")},
        {"next", bytesOf("two")},
    }));
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->names, (std::vector<std::string>{"ab", "next"}));
    EXPECT_EQ(entryText(*pack, "ab"), "one");
    EXPECT_EQ(findEntryBytes(*pack, std::string("ab\0cd", 5)).data, nullptr);
    EXPECT_EQ(entryText(*pack, "next"), "two");
}

TEST(PackFile, EmptyEntryIsFoundWithSizeZero)
{
    PackPtr pack = parse(encodePack({{"empty", {}}, {"", bytesOf("nameless")}, {"after", bytesOf("x")}}));
    ASSERT_TRUE(pack);
    EntryBytes empty = findEntryBytes(*pack, "empty");
    EXPECT_NE(empty.data, nullptr); // present, unlike the absent view
    EXPECT_EQ(empty.size, 0u);
    EXPECT_EQ(entryText(*pack, ""), "nameless");
    EXPECT_EQ(entryText(*pack, "after"), "x");
}

TEST(PackFile, PackCutAtAnyByteIsRefused)
{
    const Bytes whole = encodePack({{"one", bytesOf("abc")}, {"", {}}, {"three", bytesOf("defgh")}});
    ASSERT_TRUE(parse(whole));
    for (size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        // An exactly sized copy, so a read past the cut would run off the allocation.
        std::string problem;
        EXPECT_FALSE(
            parse(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)), &problem));
        EXPECT_NE(problem.find("damaged pack"), std::string::npos) << problem;
    }
}

TEST(PackFile, ImpossibleCountsAndSizesAreRefused)
{
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 0x01, 'a', 0x00, 0x00, 0x00, 0x00}, "entry count 2147483647"},
        {"count one too many",
         {0x02, 0x00, 0x00, 0x00, 0x01, 'a', 0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0},
         "entry 2 of 2"},
        {"huge size",
         {0x01, 0x00, 0x00, 0x00, 0x01, 'a', 0xFF, 0xFF, 0xFF, 0xFF, 'x'},
         "data size 4294967295"},
        {"size one too many",
         {0x01, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 'x', 'y', 'z'},
         "data size 4"},
        {"name length 200", {0x01, 0x00, 0x00, 0x00, 200, 'a', 0x00, 0x00, 0x00, 0x00}, "200 (128 or more)"},
        {"name length 128", {0x01, 0x00, 0x00, 0x00, 128, 'a', 0x00, 0x00, 0x00, 0x00}, "128 (128 or more)"},
        {"name past the end",
         {0x01, 0x00, 0x00, 0x00, 0x7F, 'a', 0x00, 0x00, 0x00, 0x00},
         "name of 127 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string problem;
        EXPECT_FALSE(parse(c.bytes, &problem));
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    }
}

TEST(PackFile, LoadPackSaysWhyAFileCannotBeRead)
{
    TempDir dir;
    std::string problem;
    EXPECT_EQ(loadPack(dir.file("absent.pak"), &problem), nullptr);
    EXPECT_NE(problem.find("cannot open"), std::string::npos) << problem;

    problem.clear();
    EXPECT_EQ(loadPack(dir.path, &problem), nullptr); // a folder opens but does not read
    EXPECT_FALSE(problem.empty());

    writeFileBytes(dir.file("short.pak"), {0x01, 0x00});
    problem.clear();
    EXPECT_EQ(loadPack(dir.file("short.pak"), &problem), nullptr);
    EXPECT_NE(problem.find("damaged pack"), std::string::npos) << problem;
}

TEST(PackFileDeathTest, ReadPackEndsTheProcessWithStatusOneNamingThePackAndTheFault)
{
    TempDir dir;
    writeFileBytes(dir.file("cut.pak"), Bytes(kThirteenBytes.begin(), kThirteenBytes.end() - 1));
    writeFileBytes(dir.file("long-name.pak"), {0x01, 0x00, 0x00, 0x00, 200, 0x00, 0x00, 0x00, 0x00});
    struct Case {
        const char* name;
        const char* fault;
    };
    for (const Case& c : {Case{"absent.pak", "cannot open"}, Case{"cut.pak", "damaged pack"},
                          Case{"long-name.pak", "damaged pack"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(readPack(dir.file(c.name)), testing::ExitedWithCode(1),
                    std::string("^Sylvara: the pack ") + dir.file(c.name) + ": " + c.fault + "[^\n]*\n$");
    }
}

// A pack on file is indexed when it opens and its entries are read when asked for: what was
// read stays readable, an entry the file no longer holds reads as absent, and the pack itself
// neither fails nor reads past what the file holds.
TEST(PackFile, EntriesOfAPackOnFileAreReadWhenAskedFor)
{
    TempDir dir;
    const std::string path = dir.file("three.pak");
    writeFileBytes(
        path,
        encodePack({{"first", bytesOf("one")}, {"second", bytesOf("two")}, {"third", bytesOf("three")}}));
    PackPtr pack(readPack(path));
    ASSERT_TRUE(pack);
    EXPECT_EQ(entryText(*pack, "first"), "one");

    // Cut after the first byte of the second entry's data (count 4 + first entry 13 + second
    // header 11 + 1): the first was read already, the second and third are gone from the file.
    ASSERT_EQ(truncate(path.c_str(), 4 + 13 + 11 + 1), 0);
    EXPECT_EQ(entryText(*pack, "first"), "one");
    EXPECT_EQ(findEntryBytes(*pack, "second").data, nullptr);
    EXPECT_EQ(findEntryBytes(*pack, "third").data, nullptr);
    Bytes scratch;
    EXPECT_EQ(entryBytesOnce(*pack, 2, scratch).data, nullptr);
    EXPECT_EQ(entryBytesOnce(*pack, 3, scratch).data, nullptr); // past the last entry

    // Opened from the cut file, the pack is refused as damaged, as the same bytes in memory are.
    std::string problem;
    EXPECT_EQ(loadPack(path, &problem), nullptr);
    EXPECT_NE(problem.find("damaged pack: entry 2 of 3 \"second\": data size 3 but only 1 byte left"),
              std::string::npos)
        << problem;
}
