#include "resources/byte_writer.h"
#include "resources/limits.h"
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

// A pack on file is indexed when it opens; entries too large for the opening's buffer are read
// when asked for: what was read stays readable, an entry the file no longer holds reads as
// absent, and the pack itself neither fails nor reads past what the file holds.
TEST(PackFile, LargeEntriesOfAPackOnFileAreReadWhenAskedFor)
{
    TempDir dir;
    const std::string path = dir.file("three.pak");
    const Bytes large(kPackHeaderBuffer, 'L');
    Bytes first = large, second = large, third = large;
    first[0] = '1', second[0] = '2', third[0] = '3';
    writeFileBytes(path, encodePack({{"first", first}, {"second", second}, {"third", third}}));
    PackPtr pack(readPack(path));
    ASSERT_TRUE(pack);
    EXPECT_EQ(findEntryBytes(*pack, "first").data[0], '1');

    // Cut after the first byte of the second entry's data (count 4, first entry header 10 and
    // its data, second header 11, 1): the first was read already, the second and third are gone.
    const size_t cut = 4 + 10 + large.size() + 11 + 1;
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(cut)), 0);
    EntryBytes kept = findEntryBytes(*pack, "first");
    ASSERT_EQ(kept.size, large.size());
    EXPECT_EQ(Bytes(kept.data, kept.data + kept.size), first);
    EXPECT_EQ(findEntryBytes(*pack, "second").data, nullptr);
    EXPECT_EQ(findEntryBytes(*pack, "third").data, nullptr);
    Bytes scratch;
    EXPECT_EQ(entryBytesOnce(*pack, 2, scratch).data, nullptr);
    EXPECT_EQ(entryBytesOnce(*pack, 3, scratch).data, nullptr); // past the last entry

    // Opened from the cut file, the pack is refused as damaged, as the same bytes in memory are.
    std::string problem;
    EXPECT_EQ(loadPack(path, &problem), nullptr);
    EXPECT_NE(problem.find("damaged pack: entry 2 of 3 \"second\": data size " +
                           std::to_string(large.size()) + " but only 1 byte left"),
              std::string::npos)
        << problem;
}

// Entries that fit in the opening's buffer are held from that reading: a file cut after the
// pack opened still gives them whole.
TEST(PackFile, SmallEntriesOfAPackOnFileAreHeldFromTheOpening)
{
    TempDir dir;
    const std::string path = dir.file("small.pak");
    writeFileBytes(path, encodePack({{"one", bytesOf("abc")},
                                     {"two", Bytes(kPackHeaderBuffer - 8, 't')},
                                     {"three", bytesOf("defgh")}}));
    PackPtr pack(readPack(path));
    ASSERT_TRUE(pack);
    ASSERT_EQ(truncate(path.c_str(), 4), 0);
    EXPECT_EQ(entryText(*pack, "one"), "abc");
    EXPECT_EQ(findEntryBytes(*pack, "two").size, kPackHeaderBuffer - 8);
    EXPECT_EQ(entryText(*pack, "three"), "defgh");
}

// The opening's buffer grows while small entries fill it, but what it holds stays what a buffer
// of the first size holds: every small entry, and no entry too large for that size, however
// large the buffer has grown when the walk reaches it.
TEST(PackFile, GrownBufferHoldsSmallEntriesOnly)
{
    TempDir dir;
    const std::string path = dir.file("grown.pak");
    std::vector<PackEntrySource> entries;
    for (size_t i = 0; i < 3000; ++i)
        entries.push_back({"s" + std::to_string(i), Bytes(4000, static_cast<unsigned char>(i))});
    entries.push_back({"large", Bytes(kPackHeaderBuffer, 'L')});
    entries.push_back({"after", bytesOf("small again")});
    writeFileBytes(path, encodePack(entries));
    PackPtr pack(readPack(path));
    ASSERT_TRUE(pack);
    ASSERT_EQ(truncate(path.c_str(), 4), 0);
    for (size_t i = 0; i < 3000; i += 499)
        EXPECT_EQ(Bytes(findEntryBytes(*pack, "s" + std::to_string(i)).data,
                        findEntryBytes(*pack, "s" + std::to_string(i)).data + 4000),
                  entries[i].bytes)
            << i;
    EXPECT_EQ(findEntryBytes(*pack, "large").data, nullptr); // left on file, and the file is gone
    EXPECT_EQ(entryText(*pack, "after"), "small again");
}

// The opening reads the file through a buffer: whatever the entries' sizes and wherever their
// headers fall against the buffer's edges, a pack on file has the same entries, at the same
// places, with the same bytes, as the same pack parsed from memory.
TEST(PackFile, BufferedOpeningSeesWhatTheImageHolds)
{
    struct Case {
        const char* what;
        std::vector<PackEntrySource> entries;
    };
    std::vector<Case> cases;
    // Headers that straddle the buffer's end at every place a header can be cut: the first
    // entry's size puts the second header's first byte k bytes before the buffer ends.
    for (size_t k : {1, 2, 3, 4, 5, 6, 64, 130, 131, 132, 133}) {
        const size_t firstData = kPackHeaderBuffer - 4 - (1 + 5 + 4) - k;
        Case c{"header across the buffer's end", {}};
        c.entries.push_back({"first", Bytes(firstData, 'f')});
        c.entries.push_back({std::string(127, 'n'), bytesOf("second")});
        c.entries.push_back({"third", Bytes(kPackHeaderBuffer, 'x')}); // larger than the buffer
        c.entries.push_back({"", {}});
        c.entries.push_back({"fifth", bytesOf("after a large one")});
        cases.push_back(std::move(c));
    }
    // Entries that hold nothing (an empty one, one left on file) among the held ones of one
    // buffer: the held ones after them are kept as well.
    cases.push_back({"empty and large entries among small ones",
                     {{"zeta", bytesOf("fives")},
                      {"Alpha", {}},
                      {"m", bytesOf("abc")},
                      {"large", Bytes(kPackHeaderBuffer + 10, 'l')},
                      {"n", bytesOf("after")},
                      {"", {}},
                      {"o", bytesOf("last")}}});
    // Many entries of every size from nothing to past the buffer, names of every length.
    {
        Case c{"mixed sizes", {}};
        uint32_t seed = 7;
        for (size_t i = 0; i < 600; ++i) {
            seed = seed * 1664525u + 1013904223u;
            size_t size = (seed >> 8) % (i % 50 == 0 ? kPackHeaderBuffer + 300 : 3000);
            std::string name(i % 128, static_cast<char>('a' + i % 26));
            Bytes data(size);
            for (size_t b = 0; b < size; ++b)
                data[b] = static_cast<unsigned char>(seed >> (b % 24));
            c.entries.push_back({name, data});
        }
        cases.push_back(std::move(c));
    }
    // Small entries past several doublings of the buffer (1, 2, 4 and 8 MiB), then a large one
    // and more small ones inside a grown buffer, then small ones in buffers of the first size.
    {
        Case c{"small entries through grown buffers", {}};
        for (size_t i = 0; i < 3500; ++i)
            c.entries.push_back(
                {"s" + std::to_string(i), Bytes(3989 + i % 23, static_cast<unsigned char>(i))});
        c.entries.push_back({"large", Bytes(kPackHeaderBuffer + 10, 'l')});
        for (size_t i = 0; i < 600; ++i)
            c.entries.push_back(
                {"t" + std::to_string(i), Bytes(5001 + i % 7, static_cast<unsigned char>(i + 1))});
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Bytes image = encodePack(c.entries);
        writeFileBytes(dir.file("p.pak"), image);
        std::string problem;
        PackPtr onFile(loadPack(dir.file("p.pak"), &problem));
        ASSERT_TRUE(onFile) << problem;
        PackPtr inMemory = parse(image);
        ASSERT_TRUE(inMemory);
        ASSERT_EQ(onFile->names, inMemory->names);
        EXPECT_EQ(onFile->offsets, inMemory->offsets);
        EXPECT_EQ(onFile->sizes, inMemory->sizes);
        Bytes scratch;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EntryBytes once = entryBytesOnce(*onFile, i, scratch);
            ASSERT_NE(once.data, nullptr) << i;
            ASSERT_EQ(Bytes(once.data, once.data + once.size), c.entries[i].bytes) << i;
        }
    }
}
