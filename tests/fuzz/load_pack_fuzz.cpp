// The file-reading side of packs: the bytes are written to a file and read back through
// loadPack, the saver's own path (bounded opening, the header walk, entries read when asked
// for). Every entry of an accepted pack reads back as exactly the file's bytes at its offset, by
// name and for one use alike; a refused pack says why.
#include "resources/pack_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/sylvara-load-pack-fuzz-" + std::to_string(getpid()) + ".pak";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || (size && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
        std::abort();
    std::string problem;
    PackFile* pack = loadPack(path, &problem);
    if (!pack) {
        if (problem.empty())
            std::abort();
        return 0;
    }
    std::vector<unsigned char> scratch;
    for (size_t i = 0; i < pack->names.size(); ++i) {
        uint64_t offset = pack->offsets[i];
        if (offset > size || pack->sizes[i] > size - offset)
            std::abort();
        EntryBytes once = entryBytesOnce(*pack, i, scratch);
        EntryBytes named = findEntryBytes(*pack, pack->names[i]);
        if (!once.data || !named.data || once.size != pack->sizes[i] ||
            (once.size && std::memcmp(once.data, data + offset, once.size) != 0))
            std::abort();
        // A repeated name finds its first entry, whose bytes are at its own offset.
        size_t first = static_cast<size_t>(findEntry(*pack, pack->names[i]));
        if (named.size != pack->sizes[first] ||
            (named.size && std::memcmp(named.data, data + pack->offsets[first], named.size) != 0))
            std::abort();
    }
    destroyPack(pack);
    return 0;
}
