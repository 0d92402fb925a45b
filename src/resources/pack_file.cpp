// Reading packs: the untrusted bytes of a pack file, parsed and looked up.
//
// Opening a pack walks its entry headers once, reading each header where the one before says it
// starts, and records per entry the name, the offset and the size; a pack on file keeps its file
// open and reads an entry only when it is asked for, a pack parsed from memory hands out views
// into its image. Every count and size is checked against the bytes left before anything is
// reserved, so a damaged file is refused (with a reason, for the pack tool) instead of making the
// reader allocate or read more than the file holds; the saver's readPack turns any refusal into
// one line on standard error and the exit with status 1 of an unreadable pack.
// The textures made from entries are pack_texture.cpp's: this file needs neither GL nor SDL, so
// that the parser can be built and fuzzed on its own.
#include "resources/pack_file.h"

#include "platform/files.h"
#include "platform/platform.h"
#include "resources/byte_cursor.h"
#include "resources/limits.h"

#include <algorithm>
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

// Reads count bytes at offset of the pack's image or file into `into`; false when it cannot.
using ReadAt = bool (*)(const PackFile& pack, uint64_t offset, size_t count, unsigned char* into);

bool readFromImage(const PackFile& pack, uint64_t offset, size_t count, unsigned char* into)
{
    if (offset > pack.bytes.size() || count > pack.bytes.size() - offset)
        return false;
    if (count)
        std::memcpy(into, pack.bytes.data() + offset, count);
    return true;
}

bool readFromFile(const PackFile& pack, uint64_t offset, size_t count, unsigned char* into)
{
    return readFileAt(pack.file, offset, count, into);
}

// Walks the entries of a pack image of `total` bytes, reading each header through readAt, and
// records every name, offset and size. Each count and size is checked against the bytes left
// before anything is reserved for it; false, with the reason, at the first that does not fit.
bool indexEntries(PackFile& pack, uint64_t total, ReadAt readAt, std::string* problem)
{
    const std::string unreadable = "the file changed while it was read";
    unsigned char head[4];
    if (total < 4)
        return refuse(problem, "only " + byteCount(total) + ", too short for the entry count");
    if (!readAt(pack, 0, 4, head))
        return refuse(problem, unreadable);
    const int32_t count = static_cast<int32_t>(littleU32(head));
    if (count <= 0)
        return true; // a count of zero or less is a pack without entries
    uint64_t pos = 4;
    // Each entry takes at least five bytes, so a larger count cannot be true: refuse it before
    // reserving anything for it.
    if (static_cast<uint64_t>(count) > (total - pos) / kSmallestEntry)
        return refuse(problem, "entry count " + std::to_string(count) + " is more than the " +
                                   byteCount(total - pos) + " after it can hold");
    const size_t entries = static_cast<size_t>(count);
    pack.names.reserve(entries);
    pack.offsets.reserve(entries);
    pack.sizes.reserve(entries);

    // The longest header: the length byte, a name of 127 bytes and the data size.
    unsigned char header[1 + 127 + 4];
    for (size_t i = 0; i < entries; ++i) {
        auto where = [&]() { return "entry " + std::to_string(i + 1) + " of " + std::to_string(entries); };
        uint64_t left = total - pos;
        size_t headerBytes = static_cast<size_t>(std::min<uint64_t>(left, sizeof header));
        if (headerBytes == 0)
            return refuse(problem, where() + ": the file ends before its name length");
        if (!readAt(pack, pos, headerBytes, header))
            return refuse(problem, unreadable);
        const uint8_t nameLength = header[0];
        if (nameLength >= 128)
            return refuse(problem,
                          where() + ": name length byte " + std::to_string(nameLength) + " (128 or more)");
        if (nameLength > left - 1)
            return refuse(problem, where() + ": name of " + byteCount(nameLength) + " but only " +
                                       byteCount(left - 1) + " left");
        const char* stored = reinterpret_cast<const char*>(header + 1);
        // The name the system knows ends at the first NUL; the length still says what to skip.
        const void* nul = std::memchr(stored, 0, nameLength);
        std::string name(stored, nul ? static_cast<const char*>(nul) - stored : nameLength);
        pos += 1 + uint64_t(nameLength);
        if (total - pos < 4)
            return refuse(problem, where() + " " + quotedName(name) + ": the file ends before its data size");
        const uint32_t size = littleU32(header + 1 + nameLength);
        pos += 4;
        if (size > total - pos)
            return refuse(problem, where() + " " + quotedName(name) + ": data size " + std::to_string(size) +
                                       " but only " + byteCount(total - pos) + " left");
        pack.names.push_back(std::move(name));
        pack.offsets.push_back(pos);
        pack.sizes.push_back(size);
        pos += size;
    }
    pack.textures.assign(entries, 0);
    pack.textureCounts.assign(entries, 0);
    return true;
}

} // namespace

PackFile* parsePack(std::vector<unsigned char> bytes, std::string* problem)
{
    PackFile* pack = new PackFile;
    pack->bytes = std::move(bytes);
    std::string reason;
    if (!indexEntries(*pack, pack->bytes.size(), readFromImage, &reason)) {
        refuse(problem, "damaged pack: " + reason);
        delete pack;
        return nullptr;
    }
    return pack;
}

PackFile* loadPack(const std::string& path, std::string* problem)
{
    // Only a regular file of at most kLargestPackFile bytes is opened: a FIFO, a device or a huge
    // (perhaps sparse) file is refused like a damaged pack before anything is allocated for it.
    PackFile* pack = new PackFile;
    std::string reason;
    if (openRegularFile(path, kLargestPackFile, pack->file, &reason) != FileReadStatus::Read) {
        refuse(problem, reason);
        delete pack;
        return nullptr;
    }
    if (!indexEntries(*pack, pack->file.size, readFromFile, &reason)) {
        refuse(problem, "damaged pack: " + reason);
        destroyPack(pack);
        return nullptr;
    }
    pack->kept.resize(pack->names.size());
    return pack;
}

PackFile* readPack(const std::string& path)
{
    std::string problem;
    PackFile* pack = loadPack(path, &problem);
    if (!pack) {
        std::fprintf(stderr, "Sylvara: the pack %s: %s\n", path.c_str(), problem.c_str());
        showStartupError("the pack " + path + ": " + problem, kReinstallAdvice);
        std::exit(1);
    }
    return pack;
}

void destroyPack(PackFile* pack)
{
    if (pack)
        closeFile(pack->file);
    delete pack;
}

EntryBytes entryBytesOnce(PackFile& pack, size_t i, std::vector<unsigned char>& scratch)
{
    if (i >= pack.names.size())
        return EntryBytes{};
    static const unsigned char kNoBytes = 0;
    const uint32_t size = pack.sizes[i];
    if (pack.file.handle == -1) // parsed from memory: the image holds every entry
        return EntryBytes{size ? pack.bytes.data() + pack.offsets[i] : &kNoBytes, size};
    if (!pack.kept[i].empty())
        return EntryBytes{pack.kept[i].data(), size};
    if (size == 0)
        return EntryBytes{&kNoBytes, 0}; // not null even for an empty entry
    scratch.resize(size);
    if (!readFileAt(pack.file, pack.offsets[i], size, scratch.data())) {
        scratch.clear();
        return EntryBytes{};
    }
    return EntryBytes{scratch.data(), size};
}

EntryBytes findEntryBytes(PackFile& pack, const std::string& name)
{
    int found = findEntry(pack, name);
    if (found < 0)
        return EntryBytes{};
    size_t i = static_cast<size_t>(found);
    std::vector<unsigned char> bytes;
    EntryBytes view = entryBytesOnce(pack, i, bytes);
    // Read from the file just now: kept, and the vector's buffer moves with it, so the view
    // stays good.
    if (view.data && view.data == bytes.data())
        pack.kept[i] = std::move(bytes);
    return view;
}

int findEntry(const PackFile& pack, const std::string& name)
{
    for (size_t i = 0; i < pack.names.size(); ++i) {
        if (pack.names[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}
