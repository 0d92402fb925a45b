// Reading packs: the untrusted bytes of a pack file, parsed and looked up.
//
// A pack is read whole with one read into one buffer that the PackFile keeps; the parser then
// walks it with a bounded cursor and records, per entry, the name and a view into the buffer, so
// opening costs one read and one pass and never copies entry data. Every count and size is checked
// against the bytes left before anything is reserved, so a damaged file is refused (with a reason,
// for the pack tool) instead of making the reader allocate or read more than the file holds; the
// saver's readPack turns any refusal into one line on standard error and the exit with status 1
// of an unreadable pack.
// The textures made from entries are pack_texture.cpp's: this file needs neither GL nor SDL, so
// that the parser can be built and fuzzed on its own.
#include "resources/pack_file.h"

#include "platform/files.h"
#include "resources/byte_cursor.h"
#include "resources/limits.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kSmallestEntry = 5; // name length byte + data size, no name, no data

std::string quotedName(const std::string& name)
{
    std::string out = "\"";
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

std::string byteCount(size_t count)
{
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

bool refuse(std::string* problem, const std::string& reason)
{
    if (problem)
        *problem = reason;
    return false;
}

} // namespace

PackFile* parsePack(std::vector<unsigned char> bytes, std::string* problem)
{
    PackFile* pack = new PackFile;
    pack->bytes = std::move(bytes);
    ByteCursor cursor = makeCursor(pack->bytes.data(), pack->bytes.size());

    auto fail = [&](const std::string& reason) -> PackFile* {
        refuse(problem, "damaged pack: " + reason);
        delete pack;
        return nullptr;
    };

    int32_t count = 0;
    if (!readI32(cursor, count))
        return fail("only " + byteCount(pack->bytes.size()) + ", too short for the entry count");
    if (count <= 0)
        return pack; // a count of zero or less is a pack without entries
    // Each entry takes at least five bytes, so a larger count cannot be true: refuse it before
    // reserving anything for it.
    if (static_cast<size_t>(count) > bytesLeft(cursor) / kSmallestEntry)
        return fail("entry count " + std::to_string(count) + " is more than the " +
                    byteCount(bytesLeft(cursor)) + " after it can hold");
    const size_t entries = static_cast<size_t>(count);
    pack->textures.reserve(entries);
    pack->textureCounts.reserve(entries);
    pack->data.reserve(entries);
    pack->names.reserve(entries);

    for (size_t i = 0; i < entries; ++i) {
        auto where = [&]() { return "entry " + std::to_string(i + 1) + " of " + std::to_string(entries); };
        uint8_t nameLength = 0;
        if (!readU8(cursor, nameLength))
            return fail(where() + ": the file ends before its name length");
        if (nameLength >= 128)
            return fail(where() + ": name length byte " + std::to_string(nameLength) + " (128 or more)");
        if (nameLength > bytesLeft(cursor))
            return fail(where() + ": name of " + byteCount(nameLength) + " but only " +
                        byteCount(bytesLeft(cursor)) + " left");
        const char* stored = reinterpret_cast<const char*>(cursor.data + cursor.pos);
        // The name the system knows ends at the first NUL; the length still says what to skip.
        const void* nul = std::memchr(stored, 0, nameLength);
        std::string name(stored, nul ? static_cast<const char*>(nul) - stored : nameLength);
        skip(cursor, nameLength);

        uint32_t size = 0;
        if (!readU32(cursor, size))
            return fail(where() + " " + quotedName(name) + ": the file ends before its data size");
        if (size > bytesLeft(cursor))
            return fail(where() + " " + quotedName(name) + ": data size " + std::to_string(size) +
                        " but only " + byteCount(bytesLeft(cursor)) + " left");
        EntryBytes view;
        view.data = cursor.data + cursor.pos; // not null even for an empty entry
        view.size = size;
        skip(cursor, size);

        pack->textures.push_back(0);
        pack->textureCounts.push_back(0);
        pack->data.push_back(view);
        pack->names.push_back(std::move(name));
    }
    return pack;
}

PackFile* loadPack(const std::string& path, std::string* problem)
{
    // Only a regular file of at most kLargestPackFile bytes is read: a FIFO, a device or a huge
    // (perhaps sparse) file is refused like a damaged pack before anything is allocated for it.
    std::vector<unsigned char> bytes;
    std::string reason;
    FileReadStatus status = readRegularFile(path, kLargestPackFile, bytes, &reason);
    if (status != FileReadStatus::Read) {
        refuse(problem, reason);
        return nullptr;
    }
    return parsePack(std::move(bytes), problem);
}

PackFile* readPack(const std::string& path)
{
    std::string problem;
    PackFile* pack = loadPack(path, &problem);
    if (!pack) {
        std::fprintf(stderr, "Sylvara: the pack %s: %s\n", path.c_str(), problem.c_str());
        std::exit(1);
    }
    return pack;
}

void destroyPack(PackFile* pack)
{
    delete pack;
}

EntryBytes findEntryBytes(const PackFile& pack, const std::string& name)
{
    int i = findEntry(pack, name);
    return i < 0 ? EntryBytes{} : pack.data[static_cast<size_t>(i)];
}

int findEntry(const PackFile& pack, const std::string& name)
{
    for (size_t i = 0; i < pack.names.size(); ++i) {
        if (pack.names[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}
