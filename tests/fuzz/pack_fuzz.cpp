// The pack parser on arbitrary bytes: a pack it accepts must answer every lookup from inside
// its own bytes; a damaged one is refused with a reason.
#include "resources/pack_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string problem;
    PackFile* pack = parsePack(std::vector<unsigned char>(data, data + size), &problem);
    if (!pack) {
        if (problem.empty())
            std::abort();
        return 0;
    }
    const unsigned char* begin = pack->bytes.data();
    const unsigned char* end = begin + pack->bytes.size();
    std::vector<unsigned char> scratch;
    for (size_t e = 0; e < pack->names.size(); ++e) {
        EntryBytes entry = findEntryBytes(*pack, pack->names[e]);
        EntryBytes once = entryBytesOnce(*pack, e, scratch);
        if (once.size && (once.data < begin || once.data + once.size > end))
            std::abort();
        if (entry.size && (entry.data < begin || entry.data + entry.size > end))
            std::abort();
        volatile unsigned char sum = 0;
        for (uint32_t i = 0; i < entry.size; ++i)
            sum = static_cast<unsigned char>(sum + entry.data[i]);
    }
    destroyPack(pack);
    return 0;
}
