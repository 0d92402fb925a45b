// The pack writer shared by the pack tool and the content generator: the exact inverse of the
// reader (count, then name length, name, data size, data per entry, all little-endian).
#include "resources/byte_writer.h"
#include "resources/pack_file.h"

#include "platform/printable_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

std::vector<unsigned char> encodePack(const std::vector<PackEntrySource>& entries)
{
    std::vector<unsigned char> out;
    putU32(out, static_cast<uint32_t>(entries.size()));
    for (const PackEntrySource& entry : entries) {
        out.push_back(static_cast<unsigned char>(entry.name.size()));
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        putU32(out, static_cast<uint32_t>(entry.bytes.size()));
        out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
    }
    return out;
}

bool writePackFile(const std::string& path, const std::vector<PackEntrySource>& entries, std::string* problem)
{
    for (const PackEntrySource& entry : entries) {
        if (entry.name.size() > 127) {
            if (problem)
                *problem =
                    "entry name longer than 127 bytes: " + printableText(entry.name.substr(0, 40)) + "...";
            return false;
        }
        if (entry.bytes.size() > 0xFFFFFFFFu) {
            if (problem)
                *problem = "entry larger than 4 GiB: " + printableText(entry.name);
            return false;
        }
    }
    std::vector<unsigned char> image = encodePack(entries);
    // Written beside the target and renamed over it, so a failed write leaves any old pack whole.
    const std::string partial = path + ".partial";
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) {
        if (problem)
            *problem = "cannot write " + printableText(path) + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    int error = errno;
    ok = (std::fclose(file) == 0) && ok;
    if (ok) {
        std::error_code renameError;
        std::filesystem::rename(partial, path, renameError);
        if (renameError) {
            std::remove(partial.c_str());
            if (problem)
                *problem = "cannot write " + printableText(path) + ": " + renameError.message();
            return false;
        }
        return true;
    }
    std::remove(partial.c_str());
    if (problem)
        *problem = "cannot write " + printableText(path) + ": " + std::strerror(error ? error : EIO);
    return false;
}
