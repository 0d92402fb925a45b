// Reading packs: the untrusted bytes of a pack file, parsed and looked up.
//
// Opening a pack walks its entry headers once, each header where the one before says it starts,
// and records per entry the name, the offset and the size. The walk reads through a buffer that
// is refilled from the header on when the header is not in it: one read per buffer full of small
// entries, one per entry only where entries are large. The buffer doubles while the entries in
// it are all held, so that a pack of small entries costs a few large reads, about what one read
// of the whole file costs. A pack on file keeps its file open and
// reads an entry only when it is asked for; a pack parsed from memory hands out views into its
// image. Every count and size is checked against the bytes left before anything is reserved, and
// a count above kLargestPackEntryCount is refused as well, so the index costs at most
// kPackIndexBytesPerEntry per entry (plus long names) whatever the file holds. A damaged file is
// refused with a reason (for the pack tool) instead of making the reader allocate or read more
// than the file holds; the saver's readPack turns any refusal into one line on standard error
// and the exit with status 1 of an unreadable pack.
// The textures made from entries are pack_texture.cpp's: this file needs neither GL nor SDL, so
// that the parser can be built and fuzzed on its own.
#include "resources/pack_file.h"

#include "platform/files.h"
#include "platform/printable_text.h"
#include "platform/platform.h"
#include "resources/byte_cursor.h"
#include "resources/limits.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kSmallestEntry = 5; // name length byte + data size, no name, no data

std::string quotedName(const std::string& name)
{
    return "\"" + printableText(name) + "\"";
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

bool readFromImage(const PackFile& pack, uint64_t offset, size_t count, unsigned char* into)
{
    if (offset > pack.bytes.size() || count > pack.bytes.size() - offset)
        return false;
    std::memcpy(into, pack.bytes.data() + offset, count);
    return true;
}

// A stretch of a pack on file held in memory by the header walk, so that the walk makes one
// read per buffer full instead of one per entry. An entry whose header and data lie in the
// buffer is held from there. When the walk moves on, a buffer that holds entries stays with the
// pack: whole when they fill most of it, else only the stretch they take, copied out, so that
// what the pack holds stays close to the entries' own bytes.
struct HeaderWindow {
    std::unique_ptr<unsigned char[]> bytes; // not cleared first: only read bytes are looked at
    size_t size = 0;                        // kPackHeaderBuffer up to kPackReadAhead, at most
                                            // what was left of the file when it was made
    uint64_t start = 0;                     // where bytes[0] is in the pack
    size_t filled = 0;                      // how many of bytes hold the pack's bytes
    size_t firstHeld = 0;                   // the first entry held in bytes; those after it are
                                            // held there too, or hold nothing
    size_t heldCount = 0;                   // how many entries are held in bytes
    size_t heldFrom = 0, heldTo = 0;        // the stretch of bytes they take
};

// Keeps the entries held in the window with the pack, and leaves the window free for reuse. True
// when the window was kept whole (its held entries filled it): the window's bytes are then gone
// and a new buffer is needed.
bool keepHeldEntries(PackFile& pack, HeaderWindow& window)
{
    if (window.heldCount == 0)
        return false;
    window.heldCount = 0;
    const size_t used = window.heldTo - window.heldFrom;
    if (used >= window.size - window.size / 8) {
        pack.blocks.push_back(std::move(window.bytes)); // the buffer moves, the views stay good
        return true;
    }
    std::unique_ptr<unsigned char[]> stretch(new unsigned char[used]);
    std::memcpy(stretch.get(), window.bytes.get() + window.heldFrom, used);
    const unsigned char* from = window.bytes.get() + window.heldFrom;
    // Empty entries and entries left on file lie among the held ones, holding nothing.
    for (size_t i = window.firstHeld; i < pack.held.size(); ++i) {
        if (pack.held[i])
            pack.held[i] = stretch.get() + (pack.held[i] - from);
    }
    pack.blocks.push_back(std::move(stretch));
    return false;
}

// The count bytes at pos (pos + count <= total, count <= kPackHeaderBuffer): in the image of a
// pack parsed from memory, else in the window, read from pos on when it does not hold them yet.
// A window whose held entries filled it is followed by one twice its size (up to
// kPackReadAhead), any other by one of kPackHeaderBuffer; never larger than what is left of the
// file, which keeps it at least count long. Null when the read fails.
const unsigned char* bytesAt(PackFile& pack, uint64_t total, HeaderWindow& window, uint64_t pos, size_t count)
{
    if (pack.file.handle == -1)
        return pack.bytes.data() + pos;
    if (!window.bytes || pos < window.start || pos - window.start + count > window.filled) {
        const bool keptWhole = keepHeldEntries(pack, window);
        const size_t wanted = keptWhole ? std::min(window.size * 2, kPackReadAhead) : kPackHeaderBuffer;
        const size_t size = static_cast<size_t>(std::min<uint64_t>(wanted, total - pos));
        if (!window.bytes || window.size != size) {
            window.bytes.reset(new unsigned char[size]);
            window.size = size;
        }
        window.filled = 0;
        if (!readFileAt(pack.file, pos, size, window.bytes.get()))
            return nullptr;
        window.start = pos;
        window.filled = size;
    }
    return window.bytes.get() + (pos - window.start);
}

// Walks the entries of a pack image of `total` bytes and records every name, offset and size.
// The count is checked against the entry limit and the bytes left, and each size against the
// bytes left, before anything is reserved for it; false, with the reason, at the first that does
// not fit.
bool indexEntries(PackFile& pack, uint64_t total, std::string* problem)
{
    const std::string unreadable = "the file changed while it was read";
    if (total < 4)
        return refuse(problem, "only " + byteCount(total) + ", too short for the entry count");
    unsigned char head[4];
    if (!(pack.file.handle == -1 ? readFromImage(pack, 0, 4, head) : readFileAt(pack.file, 0, 4, head)))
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
    if (count > kLargestPackEntryCount)
        return refuse(problem, "entry count " + std::to_string(count) + " is more than the " +
                                   std::to_string(kLargestPackEntryCount) + " entries a pack may hold");
    const size_t entries = static_cast<size_t>(count);
    pack.names.reserve(entries);
    pack.offsets.reserve(entries);
    pack.sizes.reserve(entries);
    pack.held.reserve(entries);
    HeaderWindow window; // its first buffer is made by the first read

    // The longest header: the length byte, a name of 127 bytes and the data size.
    constexpr size_t kLongestHeader = 1 + 127 + 4;
    for (size_t i = 0; i < entries; ++i) {
        auto where = [&]() { return "entry " + std::to_string(i + 1) + " of " + std::to_string(entries); };
        const uint64_t entryStart = pos;
        uint64_t left = total - pos;
        size_t headerBytes = static_cast<size_t>(std::min<uint64_t>(left, kLongestHeader));
        if (headerBytes == 0)
            return refuse(problem, where() + ": the file ends before its name length");
        const unsigned char* header = bytesAt(pack, total, window, pos, headerBytes);
        if (!header)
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
        // An entry that fits in kPackHeaderBuffer with its header is held from the walk's reading
        // (read again from its header when it runs past the buffer's end); a larger one waits on
        // file.
        const unsigned char* held = nullptr;
        const uint64_t whole = pos + size - entryStart;
        if (pack.file.handle == -1) {
            held = pack.bytes.data() + pos;
        } else if (size > 0 && whole <= kPackHeaderBuffer) { // an empty entry needs nothing held
            const unsigned char* at = bytesAt(pack, total, window, entryStart, static_cast<size_t>(whole));
            if (!at)
                return refuse(problem, unreadable);
            held = at + (pos - entryStart);
            if (window.heldCount == 0) {
                window.firstHeld = pack.held.size();
                window.heldFrom = static_cast<size_t>(pos - window.start);
            }
            window.heldCount += 1;
            window.heldTo = static_cast<size_t>(pos + size - window.start);
        }
        pack.names.push_back(std::move(name));
        pack.offsets.push_back(pos);
        pack.sizes.push_back(size);
        pack.held.push_back(held);
        pos += size;
    }
    keepHeldEntries(pack, window);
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
    if (!indexEntries(*pack, pack->bytes.size(), &reason)) {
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
    if (!indexEntries(*pack, pack->file.size, &reason)) {
        refuse(problem, "damaged pack: " + reason);
        destroyPack(pack);
        return nullptr;
    }
    return pack;
}

PackFile* readPack(const std::string& path)
{
    std::string problem;
    PackFile* pack = loadPack(path, &problem);
    if (!pack) {
        std::fprintf(stderr, "Sylvara: the pack %s: %s\n", printableText(path).c_str(), problem.c_str());
        showStartupError("the pack " + printableText(path) + ": " + problem, kReinstallAdvice);
        std::exit(1);
    }
    return pack;
}

void destroyPack(PackFile* pack)
{
    if (pack && pack->endPendingDecode)
        pack->endPendingDecode(*pack);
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
    if (size == 0)
        return EntryBytes{&kNoBytes, 0}; // not null even for an empty entry
    if (pack.held[i])
        return EntryBytes{pack.held[i], size};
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
    if (pack.held[i] || pack.sizes[i] == 0) {
        std::vector<unsigned char> none;
        return entryBytesOnce(pack, i, none);
    }
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[pack.sizes[i]]);
    if (!readFileAt(pack.file, pack.offsets[i], pack.sizes[i], bytes.get()))
        return EntryBytes{};
    pack.held[i] = bytes.get();
    pack.blocks.push_back(std::move(bytes));
    return EntryBytes{pack.held[i], pack.sizes[i]};
}

int findEntry(const PackFile& pack, const std::string& name)
{
    for (size_t i = 0; i < pack.names.size(); ++i) {
        if (pack.names[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}
