/*
 * Reads and writes the saver's settings file. decodeSettingsFile walks a layout-1 image field by
 * field with a byte cursor and stops at the first field the image does not hold whole.
 * encodeSettingsFile writes the same fields in the same order, carrying the strings and the
 * ignored integer through unchanged. loadSettings and loadSettingsFile only gather the bytes for
 * the decoder, and the mode functions look up the table row of the chosen resolution.
 */
#include "shell/settings.h"

#include "display/display.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "resources/byte_cursor.h"
#include "resources/byte_writer.h"

Settings defaultSettings()
{
    Settings settings;
    applyDefaults(settings);
    return settings;
}

void applyDefaults(Settings& settings)
{
    settings = Settings();
}

// Any nonzero byte counts as true. When the byte is missing, the flag keeps the value it had,
// which is its default here.
static bool readFlag(ByteCursor& cursor, bool& flag)
{
    uint8_t byte;
    if (!readU8(cursor, byte))
        return false;
    flag = byte != 0;
    return true;
}

// The length is checked against the bytes left before anything is copied, so a length of
// 0x7FFFFFFF in a ten-byte file fails without reserving room for it.
static bool readString(ByteCursor& cursor, std::string& text)
{
    int32_t length;
    if (!readI32(cursor, length))
        return true; // the file ends before this string: what follows keeps its defaults
    if (length < 0 || static_cast<size_t>(length) > bytesLeft(cursor))
        return false;
    text.assign(reinterpret_cast<const char*>(cursor.data + cursor.pos), static_cast<size_t>(length));
    skip(cursor, static_cast<size_t>(length));
    return true;
}

SettingsFile decodeSettingsFile(const unsigned char* bytes, size_t size)
{
    SettingsFile file;
    ByteCursor cursor = makeCursor(bytes, size);
    int32_t layout = 0;
    // Another layout keeps its number in file.layout, and every option keeps its default.
    if (!readI32(cursor, layout) || layout != 1) {
        file.layout = cursor.failed ? 1 : layout;
        return file;
    }
    // A bad length in either string drops both strings, so a rewrite never carries one string
    // without the other.
    if (!readString(cursor, file.firstString) || !readString(cursor, file.secondString)) {
        file.firstString.clear();
        file.secondString.clear();
        file.settings = defaultSettings();
        return file;
    }
    // Each option is taken only when the file holds it whole; a short file keeps the rest.
    Settings& s = file.settings;
    if (!readFlag(cursor, s.quitOnMouseMove))
        return file;
    int32_t value;
    if (!readI32(cursor, value))
        return file;
    file.ignored = value;
    if (!readI32(cursor, value))
        return file;
    s.resolutionIndex = value;
    // These flags are read in the same order encodeSettingsFile writes them; if the two orders
    // differed, a rewrite would swap options.
    bool* flags[] = {&s.showFrameRate, &s.showClock,    &s.analogClock,    &s.clock24h,
                     &s.nearClock,     &s.showCalendar, &s.russianCalendar};
    for (bool* flag : flags)
        if (!readFlag(cursor, *flag))
            return file;
    return file;
}

std::vector<unsigned char> encodeSettingsFile(const SettingsFile& file)
{
    std::vector<unsigned char> out;
    const Settings& s = file.settings;
    // This is always 1, whatever file.layout holds, so a file decoded from another layout is
    // written back as layout 1 with the defaults.
    putI32(out, 1);
    putI32(out, static_cast<int32_t>(file.firstString.size()));
    out.insert(out.end(), file.firstString.begin(), file.firstString.end());
    putI32(out, static_cast<int32_t>(file.secondString.size()));
    out.insert(out.end(), file.secondString.begin(), file.secondString.end());
    out.push_back(s.quitOnMouseMove ? 1 : 0);
    putI32(out, file.ignored);
    putI32(out, s.resolutionIndex);
    for (bool flag : {s.showFrameRate, s.showClock, s.analogClock, s.clock24h, s.nearClock, s.showCalendar,
                      s.russianCalendar})
        out.push_back(flag ? 1 : 0);
    return out;
}

Settings loadSettings(FILE* stream)
{
    std::vector<unsigned char> bytes;
    unsigned char chunk[4096];
    size_t got;
    // A settings file is a few dozen bytes; a stream far larger than any layout-1 file can
    // be (two strings of up to 1 MiB) is read no further.
    while (bytes.size() < (2u << 20) && (got = std::fread(chunk, 1, sizeof chunk, stream)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    return decodeSettingsFile(bytes.data(), bytes.size()).settings;
}

SettingsFile loadSettingsFile(const std::string& path)
{
    std::vector<unsigned char> bytes;
    // A failed read of any kind decodes an empty image, which gives the defaults.
    if (path.empty() || readRegularFile(path, kLargestSettingsFile, bytes) != FileReadStatus::Read)
        bytes.clear();
    return decodeSettingsFile(bytes.data(), bytes.size());
}

std::string settingsFilePath()
{
    // Without the folder there is no path: a bare separator would name a file at the root.
    std::string folder = commonAppDataFolder();
    if (folder.empty())
        return "";
    return folder + pathSeparator() + "Tavrix_Sylvara_cfg";
}

// An index of 10 or -1 falls back to row 0, so every mode function reads a real row of the table.
static const ResolutionRow& modeRow(const Settings& settings)
{
    int index = settings.resolutionIndex;
    if (index < 0 || index >= kResolutionCount)
        index = 0;
    return ResolutionTable[index];
}

int modeWidth(const Settings& settings)
{
    return modeRow(settings).width;
}
int modeHeight(const Settings& settings)
{
    return modeRow(settings).height;
}
int modeBits(const Settings& settings)
{
    return modeRow(settings).bits;
}
