// The pack writer shared by the pack tool and the content generator.
#include "resources/pack_file.h"

#include <cstdio>

std::vector<unsigned char> encodePack(const std::vector<PackEntrySource>& entries)
{
    std::vector<unsigned char> out;
    auto putU32 = [&out](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    putU32(static_cast<uint32_t>(entries.size()));
    for (const PackEntrySource& entry : entries) {
        out.push_back(static_cast<unsigned char>(entry.name.size()));
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        putU32(static_cast<uint32_t>(entry.bytes.size()));
        out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
    }
    return out;
}

bool writePackFile(const std::string& path, const std::vector<PackEntrySource>& entries, std::string* problem)
{
    for (const PackEntrySource& entry : entries) {
        if (entry.name.size() > 127) {
            if (problem)
                *problem = "entry name longer than 127 bytes: " + entry.name.substr(0, 40) + "...";
            return false;
        }
        if (entry.bytes.size() > 0xFFFFFFFFu) {
            if (problem)
                *problem = "entry larger than 4 GiB: " + entry.name;
            return false;
        }
    }
    std::vector<unsigned char> image = encodePack(entries);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        if (problem)
            *problem = "cannot write " + path;
        return false;
    }
    bool ok = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    ok = (std::fclose(file) == 0) && ok;
    if (!ok && problem)
        *problem = "cannot write " + path;
    return ok;
}
