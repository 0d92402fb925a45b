// The file-reading side of packs: the bytes are written to a file and read back through
// loadPack, the saver's own path (bounded reader, then the parser). An accepted pack holds
// exactly the file's bytes; a refused one says why.
#include "resources/pack_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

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
    if (pack->bytes.size() != size || (size && std::memcmp(pack->bytes.data(), data, size) != 0))
        std::abort();
    destroyPack(pack);
    return 0;
}
