/*
 * Checks the settings file's binary layout through decodeSettingsFile and encodeSettingsFile, and
 * the Settings helpers built on them. The layout read here: a 32-bit layout number at 0 that must
 * be 1, two length-prefixed strings, then at 12 + L1 + L2 the mouse flag byte, an ignored 32-bit
 * integer, the 32-bit resolution index and seven display flag bytes. With both strings empty that
 * is 28 bytes. Files are built byte by byte with storeU32, so the tests fix the offsets and the
 * decoder's fallback to defaultSettings() for short, malformed or foreign files. Stream loading,
 * the resolution table and the file's location are checked last.
 */
#include "resources/byte_writer.h"
#include "shell/settings.h"

#include "support/scoped_env.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Writes a 32-bit field with storeU32, the byte order the decoder reads. bytes must already hold
// offset + 4 bytes, since nothing here grows the vector.
void putI32(Bytes& bytes, size_t offset, int32_t value)
{
    // Converting to uint32_t keeps the two's-complement pattern, so -1 is stored as 0xFFFFFFFF.
    storeU32(&bytes[offset], static_cast<uint32_t>(value));
}

// A layout-1 file laid out byte by byte: lengths, strings, then the options at their offsets.
Bytes layoutOneFile(const std::string& first, const std::string& second)
{
    // 28 fixed bytes plus both strings, all zero, so every option starts cleared. For example,
    // "abcde" and "xyz" give 36 bytes, with the options from offset 20.
    Bytes bytes(28 + first.size() + second.size(), 0);
    // Layout 1 is the only one decoded; OtherLayoutsGiveTheDefaults checks the rest.
    putI32(bytes, 0, 1);
    putI32(bytes, 4, static_cast<int32_t>(first.size()));
    std::copy(first.begin(), first.end(), bytes.begin() + 8);
    // The second length sits right after the first string, at 8 + L1.
    putI32(bytes, 8 + first.size(), static_cast<int32_t>(second.size()));
    std::copy(second.begin(), second.end(), bytes.begin() + 12 + static_cast<long>(first.size()));
    return bytes;
}

// The 28-byte file with every option away from its default: mouse flag set, resolution 5,
// each display flag the opposite of its default.
Bytes everyOptionChanged()
{
    Bytes bytes = layoutOneFile("", "");
    // The mouse flag at offset 12.
    bytes[12] = 1;
    // Filled with a non-zero value, so a decoder that took these bytes for an option would change
    // something.
    putI32(bytes, 13, 0x11223344);
    // Resolution index 5, a row inside the table.
    putI32(bytes, 17, 5);
    // Same order as kFileFlagOrder. The defaults there are false, true, false, false, true, true,
    // false, so each byte is the opposite.
    const unsigned char flags[7] = {1, 0, 1, 1, 0, 0, 1};
    std::copy(flags, flags + 7, bytes.begin() + 21);
    return bytes;
}

Settings decode(const Bytes& bytes)
{
    // Keeps only the options, dropping the strings and the ignored integer.
    return decodeSettingsFile(bytes.data(), bytes.size()).settings;
}

void expectSameSettings(const Settings& actual, const Settings& expected)
{
    // Compares every option including resolutionIndex, but neither string nor the ignored integer.
    EXPECT_EQ(actual.showFrameRate, expected.showFrameRate);
    EXPECT_EQ(actual.showClock, expected.showClock);
    EXPECT_EQ(actual.analogClock, expected.analogClock);
    EXPECT_EQ(actual.clock24h, expected.clock24h);
    EXPECT_EQ(actual.nearClock, expected.nearClock);
    EXPECT_EQ(actual.showCalendar, expected.showCalendar);
    EXPECT_EQ(actual.russianCalendar, expected.russianCalendar);
    EXPECT_EQ(actual.quitOnMouseMove, expected.quitOnMouseMove);
    EXPECT_EQ(actual.resolutionIndex, expected.resolutionIndex);
}

using FlagField = bool Settings::*;

// The display flags in the order the file holds them, from offset 21 + L1 + L2.
const FlagField kFileFlagOrder[7] = {
    &Settings::showFrameRate, &Settings::showClock,    &Settings::analogClock,     &Settings::clock24h,
    &Settings::nearClock,     &Settings::showCalendar, &Settings::russianCalendar,
};

TEST(Settings, DefaultsShowTheNearTwelveHourDigitalClockAndThePlainCalendar)
{
    Settings settings = defaultSettings();
    EXPECT_FALSE(settings.showFrameRate);
    EXPECT_TRUE(settings.showClock);
    EXPECT_FALSE(settings.analogClock);
    EXPECT_FALSE(settings.clock24h);
    EXPECT_TRUE(settings.nearClock);
    EXPECT_TRUE(settings.showCalendar);
    EXPECT_FALSE(settings.russianCalendar);
    EXPECT_FALSE(settings.quitOnMouseMove);
    EXPECT_EQ(settings.resolutionIndex, 0);

    Settings changed = decode(everyOptionChanged());
    // applyDefaults overwrites every option, even after a decode changed all of them.
    applyDefaults(changed);
    expectSameSettings(changed, defaultSettings());
}

// Each option of the 28-byte file comes from its own offset: a file of zeros with one byte set
// sets exactly that option.
TEST(Settings, TwentyEightByteFileHoldsEachOptionAtItsOffset)
{
    Bytes zeros = layoutOneFile("", "");
    Settings allClear = decode(zeros);
    // All-zero option bytes give false flags, not the defaults; zero is read, not skipped.
    for (FlagField field : kFileFlagOrder)
        EXPECT_FALSE(allClear.*field);
    EXPECT_FALSE(allClear.quitOnMouseMove);
    EXPECT_EQ(allClear.resolutionIndex, 0);

    struct OneByte {
        size_t offset;
        FlagField field;
    };
    // The single-byte options only: offset 12 and the seven flags at 21 to 27; the four-byte
    // resolution is checked below.
    std::vector<OneByte> cases = {{12, &Settings::quitOnMouseMove}};
    for (size_t i = 0; i < 7; ++i)
        cases.push_back({21 + i, kFileFlagOrder[i]});
    for (const OneByte& c : cases) {
        SCOPED_TRACE("byte " + std::to_string(c.offset));
        Bytes bytes = zeros;
        bytes[c.offset] = 1;
        Settings expected = allClear;
        expected.*c.field = true;
        expectSameSettings(decode(bytes), expected);
    }

    // The ignored integer at 13-16 changes nothing; the resolution comes from 17-20.
    Bytes bytes = zeros;
    putI32(bytes, 13, -1);
    // Each byte of 0x01020304 differs, so a wrong byte order or a shifted offset would give
    // another index.
    putI32(bytes, 17, 0x01020304);
    Settings settings = decode(bytes);
    EXPECT_EQ(settings.resolutionIndex, 0x01020304);
    EXPECT_FALSE(settings.quitOnMouseMove);
    EXPECT_FALSE(settings.showFrameRate);
}

TEST(Settings, StringLengthsFiveAndThreeMoveTheOptions)
{
    // Strings of 5 and 3 bytes move the options to 20: mouse 20, ignored 21 to 24, resolution 25
    // to 28, flags 29 to 35, with russianCalendar last.
    Bytes bytes = layoutOneFile("abcde", "xyz");
    ASSERT_EQ(bytes.size(), 36u);
    bytes[20] = 1;        // mouse flag
    putI32(bytes, 25, 3); // resolution index
    bytes[35] = 1;        // russianCalendar
    SettingsFile file = decodeSettingsFile(bytes.data(), bytes.size());
    EXPECT_EQ(file.firstString, "abcde");
    EXPECT_EQ(file.secondString, "xyz");
    EXPECT_TRUE(file.settings.quitOnMouseMove);
    EXPECT_EQ(file.settings.resolutionIndex, 3);
    EXPECT_TRUE(file.settings.russianCalendar);
    // These flags hold zero bytes in the file, so they read false rather than their true defaults.
    EXPECT_FALSE(file.settings.showClock);
    EXPECT_FALSE(file.settings.showCalendar);
}

TEST(Settings, OtherLayoutsGiveTheDefaults)
{
    // 0x01000000 reads as 1 with its bytes reversed, so a decoder with the wrong byte order would
    // accept it.
    for (int32_t layout : {0, 2, -1, 0x01000000}) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        Bytes bytes = everyOptionChanged();
        putI32(bytes, 0, layout);
        expectSameSettings(decode(bytes), defaultSettings());
    }
}

TEST(Settings, AnyNonZeroFlagByteCountsAsSet)
{
    // Values up to 255, including the high bit, all read as true.
    for (unsigned char value : {1, 2, 0x80, 255}) {
        SCOPED_TRACE("flag byte " + std::to_string(value));
        Bytes bytes = layoutOneFile("", "");
        bytes[12] = value;
        for (size_t i = 0; i < 7; ++i)
            bytes[21 + i] = value;
        Settings settings = decode(bytes);
        EXPECT_TRUE(settings.quitOnMouseMove);
        for (FlagField field : kFileFlagOrder)
            EXPECT_TRUE(settings.*field);
    }
}

// A file that ends early keeps every option it holds completely; the rest keep their defaults.
// Options in file order end at 13 (mouse flag), 17 (ignored), 21 (resolution), 22 ... 28.
TEST(Settings, ShortFileTakesEveryOptionItHoldsWhole)
{
    const Bytes full = everyOptionChanged();
    const Settings changed = decode(full);
    struct Cut {
        size_t size;
        int optionsHeld; // in file order, the ignored integer counted
    };
    // Below 12 bytes the header itself is cut, so nothing is held. A cut at 16 holds the mouse
    // flag but only part of the ignored integer. At 25 the file holds the mouse flag, the ignored
    // integer, the resolution and four flags, which counts as 7.
    const Cut cuts[] = {{0, 0},  {3, 0},  {4, 0},  {6, 0},  {8, 0},  {11, 0}, {12, 0}, {13, 1},
                        {16, 1}, {17, 2}, {20, 2}, {21, 3}, {22, 4}, {25, 7}, {27, 9}, {28, 10}};
    for (const Cut& cut : cuts) {
        SCOPED_TRACE("file cut to " + std::to_string(cut.size) + " bytes");
        Bytes bytes(full.begin(), full.begin() + static_cast<long>(cut.size));
        Settings expected = defaultSettings();
        if (cut.optionsHeld >= 1)
            expected.quitOnMouseMove = changed.quitOnMouseMove;
        if (cut.optionsHeld >= 3)
            expected.resolutionIndex = changed.resolutionIndex;
        // The first three counted options are mouse, ignored and resolution, so flag i is held
        // once optionsHeld reaches i + 4.
        for (int i = 0; i + 3 < cut.optionsHeld; ++i)
            expected.*kFileFlagOrder[i] = changed.*kFileFlagOrder[i];
        expectSameSettings(decode(bytes), expected);
    }
}

// A string length that is negative or runs past the end of the file makes the whole file
// untrustworthy: every option keeps its default, even those the bytes seem to hold.
TEST(Settings, BadStringLengthsGiveTheDefaults)
{
    struct BadLength {
        const char* what;
        size_t offset;
        int32_t length;
    };
    // In the 28-byte file the first string starts at 8, so a length of 21 ends at 29, one byte
    // past the end. The second, starting at 12, overruns by the same byte with 17. INT32_MIN and
    // INT32_MAX test length arithmetic at its extremes.
    const BadLength cases[] = {
        {"first negative", 4, -1},     {"first most negative", 4, INT32_MIN}, {"second negative", 8, -5},
        {"first past the end", 4, 21}, {"first far past the end", 4, 1000},   {"second past the end", 8, 17},
        {"second huge", 8, INT32_MAX},
    };
    for (const BadLength& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = everyOptionChanged();
        putI32(bytes, c.offset, c.length);
        SettingsFile file = decodeSettingsFile(bytes.data(), bytes.size());
        expectSameSettings(file.settings, defaultSettings());
        // A rejected file also yields empty strings, not the bytes the lengths pointed at.
        EXPECT_TRUE(file.firstString.empty());
        EXPECT_TRUE(file.secondString.empty());
    }

    // A file cut inside its first string is the same case.
    Bytes bytes = layoutOneFile("abcde", "");
    bytes[20] = 1;
    // Only 2 of the first string's 5 bytes remain, so its length runs past the end.
    bytes.resize(10);
    expectSameSettings(decode(bytes), defaultSettings());
}

TEST(Settings, ResolutionIndexSelectsATableRowAndOutsideRowsMeanTheDesktop)
{
    struct Row {
        int32_t index;
        int width, height, bits;
    };
    // Indices 1 to 9 are table rows. 0, 10, negatives and the int32 extremes give 0, 0, 0, the
    // desktop's own mode.
    const Row rows[] = {
        {0, 0, 0, 0},  {1, 640, 480, 32}, {3, 1024, 768, 32},   {5, 1280, 800, 32},   {9, 1600, 1200, 32},
        {10, 0, 0, 0}, {-1, 0, 0, 0},     {INT32_MAX, 0, 0, 0}, {INT32_MIN, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("index " + std::to_string(row.index));
        Settings settings = defaultSettings();
        settings.resolutionIndex = row.index;
        EXPECT_EQ(modeWidth(settings), row.width);
        EXPECT_EQ(modeHeight(settings), row.height);
        EXPECT_EQ(modeBits(settings), row.bits);
    }
}

TEST(Settings, EncodingWritesTheLayoutThatDecodingReads)
{
    Bytes bytes = layoutOneFile("C:\\Program Files\\Sylvara\\", "\xd0\x9b\xd0\xb8\xd1\x81\xd1\x82");
    // The first string is 25 bytes and the second 8, so the options start at 45.
    size_t options = 12 + 25 + 8;
    bytes[options] = 1;
    putI32(bytes, options + 1, -77);
    putI32(bytes, options + 5, 6);
    // Offsets +9, +12 and +15 are flags 0, 3 and 6 of kFileFlagOrder: showFrameRate, clock24h and
    // russianCalendar.
    bytes[options + 9] = 1;
    bytes[options + 12] = 1;
    bytes[options + 15] = 1;

    SettingsFile file = decodeSettingsFile(bytes.data(), bytes.size());
    EXPECT_EQ(file.ignored, -77);
    // The encoder must reproduce the file byte for byte, strings and ignored integer included.
    EXPECT_EQ(encodeSettingsFile(file), bytes);

    // Flag bytes other than 1 come back as 1; everything else survives the round.
    bytes[options + 9] = 200;
    Bytes again = encodeSettingsFile(decodeSettingsFile(bytes.data(), bytes.size()));
    bytes[options + 9] = 1;
    EXPECT_EQ(again, bytes);
}

TEST(Settings, LoadsFromAnOpenStreamAndIgnoresWhatFollowsTheOptions)
{
    TempDir dir;
    Bytes bytes = layoutOneFile("abcde", "xyz");
    bytes[20] = 1;
    putI32(bytes, 25, 3);
    bytes[35] = 1;
    // Bytes after the last flag, even 0xff ones, must not affect the decoded options.
    bytes.insert(bytes.end(), {0xff, 0xff, 0xff, 0xff, 9, 9, 9});
    writeFileBytes(dir.file("cfg"), bytes);

    FILE* stream = std::fopen(dir.file("cfg").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    // The caller opens and closes the stream; loadSettings only reads from it.
    Settings settings = loadSettings(stream);
    std::fclose(stream);
    EXPECT_TRUE(settings.quitOnMouseMove);
    EXPECT_EQ(settings.resolutionIndex, 3);
    EXPECT_TRUE(settings.russianCalendar);
    EXPECT_FALSE(settings.showClock);

    // An empty file is shorter than any option, so every option keeps its default.
    writeFileBytes(dir.file("empty"), {});
    stream = std::fopen(dir.file("empty").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    expectSameSettings(loadSettings(stream), defaultSettings());
    std::fclose(stream);
}

TEST(Settings, FileLivesInTheApplicationDataFolder)
{
    TempDir dir;
    {
        // The trailing slash must not produce a doubled separator in the path below.
        ScopedEnv config("XDG_CONFIG_HOME", dir.file("config/"));
        EXPECT_EQ(settingsFilePath(), dir.file("config") + "/Tavrix_Sylvara_cfg");
    }
    // Without the folder there is no file to read (and no stray name in the root): defaults.
    writeFileText(dir.file("blocked"), "");
    ScopedEnv config("XDG_CONFIG_HOME", dir.file("blocked"));
    EXPECT_EQ(settingsFilePath(), "");
}

} // namespace
