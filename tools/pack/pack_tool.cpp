// pack: the command-line tool for people who make their own content.
//   pack list FILE                  one line per entry in file order: name (escaped), tab, data size
//   pack extract FILE NAME OUT      the bytes of the first entry with that name (OUT "-": stdout)
//   pack create OUT NAME=PATH...    a pack with those entries in that order
// It reads packs with the saver's own parser, so it refuses exactly what the saver refuses, but
// says why. Exit status: 0 done, 1 a damaged or unreadable pack, an absent entry or a file that
// cannot be read or written, 2 a command line that does not fit the usage.
#include "platform/files.h"
#include "platform/printable_text.h"
#include "resources/limits.h"
#include "resources/pack_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char* const kUsageLine =
    "usage: pack list FILE | pack extract FILE NAME OUT | pack create OUT NAME=PATH...";

const char* const kHelp =
    "usage: pack list FILE\n"
    "       pack extract FILE NAME OUT\n"
    "       pack create OUT NAME=PATH...\n"
    "\n"
    "list     prints one line per entry, in file order: the name, a tab, the size in bytes;\n"
    "         bytes of a name that are not printable show as \\xNN, a backslash as \\\\\n"
    "extract  writes the bytes of the first entry called NAME to OUT (\"-\": standard output)\n"
    "create   writes a pack holding the file at each PATH as the entry NAME, in the given order;\n"
    "         names are at most 127 bytes and case matters\n";

int usageError(const std::string& what)
{
    std::fprintf(stderr, "pack: %s; %s\n", what.c_str(), kUsageLine);
    return kUsage;
}

int failure(const std::string& what)
{
    std::fprintf(stderr, "pack: %s\n", what.c_str());
    return kFailed;
}

struct PackDeleter {
    void operator()(PackFile* pack) const { destroyPack(pack); }
};
using PackPtr = std::unique_ptr<PackFile, PackDeleter>;

// An input file, if it is a regular file that fits in a pack the saver reads; a FIFO, a device
// or a larger file is refused before anything is read.
bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& problem)
{
    return readRegularFile(path, kLargestPackFile, bytes, &problem) == FileReadStatus::Read;
}

bool writeWholeFile(const std::string& path, const unsigned char* data, size_t size, std::string& problem)
{
    FILE* file = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
    if (!file) {
        problem = std::strerror(errno);
        return false;
    }
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    int error = errno;
    if (file == stdout)
        ok = std::fflush(file) == 0 && ok;
    else
        ok = std::fclose(file) == 0 && ok;
    if (!ok)
        problem = std::strerror(error ? error : EIO);
    return ok;
}

PackPtr openPack(const std::string& path)
{
    std::string problem;
    PackPtr pack(loadPack(path, &problem));
    if (!pack)
        failure(printableText(path) + ": " + problem);
    return pack;
}

int listPack(const std::string& path)
{
    PackPtr pack = openPack(path);
    if (!pack)
        return kFailed;
    for (size_t i = 0; i < pack->names.size(); ++i) {
        std::printf("%s\t%lu\n", printableText(pack->names[i]).c_str(),
                    static_cast<unsigned long>(pack->sizes[i]));
    }
    if (std::fflush(stdout) != 0)
        return failure(std::string("cannot write the list: ") + std::strerror(errno));
    return kDone;
}

int extractEntry(const std::string& path, const std::string& name, const std::string& out)
{
    PackPtr pack = openPack(path);
    if (!pack)
        return kFailed;
    int found = findEntry(*pack, name);
    if (found < 0)
        return failure(printableText(path) + ": no entry named \"" + printableText(name) + "\"");
    std::vector<unsigned char> scratch;
    EntryBytes entry = entryBytesOnce(*pack, static_cast<size_t>(found), scratch);
    if (!entry.data)
        return failure(printableText(path) + ": the entry \"" + printableText(name) +
                       "\" cannot be read: the file changed");
    std::string problem;
    if (!writeWholeFile(out, entry.data, entry.size, problem))
        return failure("cannot write " + printableText(out) + ": " + problem);
    return kDone;
}

int createPack(const std::string& out, const std::vector<std::string>& specs)
{
    std::vector<PackEntrySource> entries;
    size_t total = 4; // the entry count
    for (const std::string& spec : specs) {
        size_t equals = spec.find('=');
        if (equals == std::string::npos)
            return usageError("\"" + printableText(spec) + "\" is not NAME=PATH");
        PackEntrySource entry;
        entry.name = spec.substr(0, equals);
        std::string path = spec.substr(equals + 1);
        if (entry.name.size() > 127)
            return failure("entry name \"" + printableText(entry.name) + "\" is " +
                           std::to_string(entry.name.size()) + " bytes long; a name holds at most 127");
        std::string problem;
        if (!readWholeFile(path, entry.bytes, problem))
            return failure("cannot read " + printableText(path) + ": " + problem);
        for (const PackEntrySource& earlier : entries) {
            if (earlier.name == entry.name)
                std::fprintf(stderr,
                             "pack: warning: entry \"%s\" is given twice; only the first can be read\n",
                             printableText(entry.name).c_str());
        }
        total += 5 + entry.name.size() + entry.bytes.size();
        if (total > kLargestPackFile)
            return failure("the pack would be more than the " + std::to_string(kLargestPackFile) +
                           " bytes the saver reads");
        entries.push_back(std::move(entry));
    }
    std::string problem;
    if (!writePackFile(out, entries, &problem))
        return failure(problem);
    return kDone;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usageError("no command given");
    const std::string& command = args[0];
    if (command == "-h" || command == "--help" || command == "help") {
        std::fputs(kHelp, stdout);
        return kDone;
    }
    if (command == "list") {
        if (args.size() != 2)
            return usageError("list takes one pack file");
        return listPack(args[1]);
    }
    if (command == "extract") {
        if (args.size() != 4)
            return usageError("extract takes a pack file, an entry name and an output file");
        return extractEntry(args[1], args[2], args[3]);
    }
    if (command == "create") {
        if (args.size() < 2)
            return usageError("create takes an output file and NAME=PATH entries");
        return createPack(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    }
    return usageError("unknown command \"" + command + "\"");
}
