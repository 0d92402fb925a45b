// The pack tool as a user runs it: build/pack with arguments, its output, errors and status.
#include "resources/limits.h"
#include "resources/pack_file.h"
#include "support/e2e_support.h"
#include "support/fixture_pack.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Runs the built pack tool at SYLVARA_BUILD_DIR/pack with the given arguments and returns its exit
// status together with everything it wrote to standard output and standard error.
ProgramResult runPack(const std::vector<std::string>& args)
{
    return runProgram(std::string(SYLVARA_BUILD_DIR) + "/pack", args, environmentWith({}));
}

// Counts newline characters only, so "msg\n" gives 1, an empty string gives 0, and a message
// missing its final newline also gives 0; the error checks below rely on that to demand exactly
// one terminated line.
int lineCount(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

} // namespace

// The file is compared byte for byte with a fixed expectation, so any change to the pack layout
// fails here; a successful create also writes nothing to standard error.
TEST(PackTool, CreateWritesTheThirteenByteExample)
{
    TempDir dir;
    writeFileText(dir.file("xyz.bin"), "xyz");
    ProgramResult run = runPack({"create", dir.file("a.pak"), "a=" + dir.file("xyz.bin")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFileBytes(dir.file("a.pak")),
              (Bytes{0x01, 0x00, 0x00, 0x00, 0x01, 0x61, 0x03, 0x00, 0x00, 0x00, 0x78, 0x79, 0x7A}));
}

TEST(PackTool, CreateKeepsTheOrderAndListAndExtractReadItBack)
{
    TempDir dir;
    writeFileText(dir.file("one"), "first");
    writeFileText(dir.file("two"), "");
    // A source file whose own name holds '=' shows that only the first '=' in an argument splits
    // the name from the path.
    writeFileText(dir.file("x=y"), "x=y");
    // The name ends at the first '=', so a path may hold one.
    ProgramResult created = runPack({"create", dir.file("p.pak"), "zeta=" + dir.file("one"),
                                     "Alpha=" + dir.file("two"), "m=" + dir.file("x=y")});
    ASSERT_EQ(created.status, 0) << created.err;

    ProgramResult listed = runPack({"list", dir.file("p.pak")});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // Each entry is listed as name, tab, size in bytes, newline, in the order create was given, so
    // "zeta" still comes before "Alpha" and nothing is sorted.
    EXPECT_EQ(listed.out, "zeta\t5\nAlpha\t0\nm\t3\n");
    for (const char* name : {"zeta", "Alpha", "m"}) {
        // The output path "-" sends the entry's data to standard output, and an empty entry yields
        // an empty output.
        ProgramResult extracted = runPack({"extract", dir.file("p.pak"), name, "-"});
        EXPECT_EQ(extracted.status, 0) << extracted.err;
        EXPECT_EQ(extracted.out, std::string(name) == "zeta" ? "first"
                                 : std::string(name) == "m"  ? "x=y"
                                                             : "");
    }
}

TEST(PackTool, ListShowsNamesAsTheSystemKnowsThem)
{
    TempDir dir;
    // writeFixturePack writes raw entries, so names that create would not produce can be tested:
    // an embedded NUL, a repeated name and an empty name.
    std::string pack = writeFixturePack(dir, "p.pak",
                                        {
                                            {"list11", Bytes(1234, 7)},
                                            {std::string("ab\0cd", 5), bytesOf("hidden tail")},
                                            {"list11", bytesOf("unreachable")},
                                            {"", {}},
                                        });
    ProgramResult run = runPack({"list", pack});
    EXPECT_EQ(run.status, 0) << run.err;
    // "ab\0cd" is listed as "ab", the part before the NUL, while its size of 11 is still the full
    // data; both "list11" entries appear, and the empty name gives a line that starts with the
    // tab.
    EXPECT_EQ(run.out, std::string("list11\t1234\nab\t11\nlist11\t11\n\t0\n"));
}

TEST(PackTool, ListEscapesWhatCouldFoolTheTerminal)
{
    TempDir dir;
    struct Case {
        std::string name;
        const char* shown;
    };
    // Expected forms from these cases: tab becomes \x09, newline \x0A and DEL \x7F; the UTF-8
    // encoded C1 byte pair, a lone 0x9B byte and the overlong pair all have each byte escaped;
    // valid Cyrillic and Latin text is kept; one backslash stays as it is, while two in a row are
    // shown as three.
    const Case cases[] = {
        {"\x1B]0;owned\x07\x1B[2J", "\\x1B]0;owned\\x07\\x1B[2J"}, // title change, screen clear
        {"a\tb", "a\\x09b"},                                       // a fake column
        {"fake\t9\nline", "fake\\x099\\x0Aline"},                  // a fake line
        {"back\\slash", "back\\slash"},
        {"back\\\\slash", "back\\\\\\slash"},
        {"\xC2\x9B"
         "31m",
         "\\xC2\\x9B31m"}, // C1 control in UTF-8
        {"\x9B"
         "31m",
         "\\x9B31m"},                                               // 8-bit CSI
        {"\xC0\xAF", "\\xC0\\xAF"},                                 // overlong '/'
        {"\xD0\x9F\xD0\xBD \xC3\xA9", "\xD0\x9F\xD0\xBD \xC3\xA9"}, // Cyrillic and Latin-1 text stay
        {"del\x7F", "del\\x7F"},
    };
    // Every entry holds one byte, so each expected line ends in "\t1\n", and they are built in the
    // same order list prints them.
    std::vector<PackEntrySource> entries;
    std::string expected;
    for (const Case& c : cases) {
        entries.push_back({c.name, Bytes{1}});
        expected += std::string(c.shown) + "\t1\n";
    }
    ProgramResult run = runPack({"list", writeFixturePack(dir, "p.pak", entries)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
}

TEST(PackTool, ExtractWritesTheFirstEntryOfThatName)
{
    TempDir dir;
    std::string pack = writeFixturePack(dir, "p.pak",
                                        {
                                            {"Leaf", bytesOf("capital")},
                                            {"leaf", Bytes{0x00, 0xFF, 0x10}},
                                            {"leaf", bytesOf("second")},
                                            {"empty", {}},
                                        });
    // Names are matched case-sensitively and the first of two "leaf" entries wins, so the NUL and
    // 0xFF bytes must come back unchanged.
    ProgramResult run = runPack({"extract", pack, "leaf", dir.file("leaf.bin")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFileBytes(dir.file("leaf.bin")), (Bytes{0x00, 0xFF, 0x10}));

    // An empty entry still creates its output file, with zero bytes in it.
    run = runPack({"extract", pack, "empty", dir.file("empty.bin")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fileExists(dir.file("empty.bin")));
    EXPECT_TRUE(readFileBytes(dir.file("empty.bin")).empty());

    run = runPack({"extract", pack, "Leaf", "-"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "capital");
}

TEST(PackTool, ProblemsGiveOneLineAndTheirStatus)
{
    TempDir dir;
    std::string good = writeFixturePack(dir, "good.pak", {{"a", bytesOf("xyz")}});
    // The tool's own message for this file is that entry "a" declares 2 data bytes but only 1 byte
    // is left.
    writeFileBytes(dir.file("cut.pak"), {0x01, 0x00, 0x00, 0x00, 0x01, 'a', 0x02, 0x00, 0x00, 0x00, 'x'});
    writeFileBytes(dir.file("huge.pak"), {0xFF, 0xFF, 0xFF, 0x7F, 0x01, 'a', 0xFF, 0xFF, 0xFF, 0xFF});
    // The name length byte here is 128, one over the 127 that create reports as the most a name
    // may have.
    writeFileBytes(dir.file("long-name.pak"), {0x01, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00});
    writeFileText(dir.file("input"), "data");
    const std::string longName(128, 'n');
    // Nothing of these may be read: a FIFO with no writer, an endless device, and a sparse file
    // one byte over the pack size limit.
    ASSERT_EQ(mkfifo(dir.file("fifo.pak").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.file("zero.pak").c_str()), 0);
    writeFileBytes(dir.file("sparse.pak"), {});
    // truncate makes the file one byte larger than kLargestPackFile without writing any data, so
    // the tool has to refuse it by its size; the expected message names 67108864 as the limit.
    ASSERT_EQ(truncate(dir.file("sparse.pak").c_str(), off_t(kLargestPackFile) + 1), 0);

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Usage mistakes (a missing or unknown command, the wrong number of arguments, an argument
    // that is not NAME=PATH) exit 2; failures to open, read, parse or write exit 1.
    const Case cases[] = {
        {{}, 2, "no command"},
        {{"unpack", good}, 2, "unknown command \"unpack\""},
        {{"list"}, 2, "list takes"},
        {{"list", good, "more"}, 2, "list takes"},
        {{"extract", good, "a"}, 2, "extract takes"},
        {{"create"}, 2, "create takes"},
        {{"create", dir.file("o.pak"), dir.file("input")}, 2, "is not NAME=PATH"},
        {{"list", dir.file("absent.pak")}, 1, "cannot open"},
        {{"list", dir.path}, 1, "not a regular file"},
        {{"list", dir.file("fifo.pak")}, 1, "not a regular file"},
        {{"list", dir.file("zero.pak")}, 1, "not a regular file"}, // a link to /dev/zero
        {{"list", dir.file("sparse.pak")}, 1, "more than the 67108864"},
        {{"list", dir.file("cut.pak")},
         1,
         "damaged pack: entry 1 of 1 \"a\": data size 2 but only 1 byte left"},
        {{"list", dir.file("huge.pak")}, 1, "damaged pack: entry count 2147483647"},
        {{"extract", dir.file("long-name.pak"), "a", dir.file("o")}, 1, "name length byte 128"},
        {{"extract", good, "A", dir.file("o")}, 1, "no entry named \"A\""},
        {{"extract", good, "a", dir.file("no/such/folder/o")}, 1, "cannot write"},
        {{"create", dir.file("o.pak"), "a=" + dir.file("missing")}, 1, "cannot read"},
        {{"create", dir.file("o.pak"), "a=/dev/zero"}, 1, "not a regular file"},
        {{"create", dir.file("o.pak"), "a=" + dir.file("fifo.pak")}, 1, "not a regular file"},
        {{"create", dir.file("o.pak"), "a=" + dir.file("sparse.pak")}, 1, "more than the 67108864"},
        {{"create", dir.file("o.pak"), longName + "=" + dir.file("input")}, 1, "at most 127"},
        {{"create", dir.file("no/such/folder/o.pak"), "a=" + dir.file("input")}, 1, "cannot write"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args)
            shown += " " + arg;
        // The trace shows the failing case as it would be typed, for example "pack list <path>".
        SCOPED_TRACE("pack" + shown);
        ProgramResult run = runPack(c.args);
        EXPECT_EQ(run.status, c.status);
        // Each failure gives exactly one terminated line on standard error and nothing on standard
        // output.
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // o.pak and o are the output targets of failing create and extract runs; their absence shows
    // that none of those runs left a file behind.
    EXPECT_FALSE(fileExists(dir.file("o.pak")));
    EXPECT_FALSE(fileExists(dir.file("o")));
}

TEST(PackTool, CreateWarnsAboutAnEntryThatCanNeverBeRead)
{
    TempDir dir;
    writeFileText(dir.file("one"), "1");
    writeFileText(dir.file("two"), "22");
    ProgramResult run =
        runPack({"create", dir.file("p.pak"), "a=" + dir.file("one"), "a=" + dir.file("two")});
    // A repeated name is still written and the run succeeds; the warning only says that extract by
    // name can reach just the first entry.
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("only the first can be read"), std::string::npos) << run.err;
    // Both entries are stored in the given order, exactly as encodePack lays them out.
    EXPECT_EQ(readFileBytes(dir.file("p.pak")), encodePack({{"a", bytesOf("1")}, {"a", bytesOf("22")}}));
}
