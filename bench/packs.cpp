// Pack reading against its yardstick, side by side in one run:
// - readPack of a 32 MiB pack of 2000 entries and the reading of every entry, against one fread of
//   the same file into one malloc'd buffer -> pack_read_vs_fread (fread time over the pack's time;
//   1.0 means no cost beyond the read);
// - readPack alone (the header walk; entries are read when asked for) -> pack_open_vs_fread;
// - findEntryBytes of the last of 2000 names -> pack_lookup_last_of_2000_ns.
// Both sides read the file from the page cache, so their work is processor time (the kernel's copy
// included), and that is what is compared: wall-clock time on a shared machine mostly measures
// the other programs. Repetitions are interleaved and each figure takes the best repetition, so
// load skews both sides alike. The output ends with one "METRIC <name> <value>" line per figure.
#include "resources/pack_file.h"

#include "support/test_support.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 2000;
constexpr size_t kPackBytes = 32u * 1024u * 1024u;

std::string packPath;

std::string entryName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "entry%04d", i);
    return name;
}

// 2000 entries of equal size filling 32 MiB, with bytes that are not all alike.
void writeBenchPack(const std::string& path)
{
    const size_t overhead = 4 + static_cast<size_t>(kEntries) * (1 + 9 + 4);
    const size_t entrySize = (kPackBytes - overhead) / kEntries;
    std::vector<PackEntrySource> entries(kEntries);
    uint32_t seed = 12345;
    for (int i = 0; i < kEntries; ++i) {
        entries[i].name = entryName(i);
        entries[i].bytes.resize(entrySize);
        for (unsigned char& b : entries[i].bytes) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<unsigned char>(seed >> 24);
        }
    }
    std::string problem;
    if (!writePackFile(path, entries, &problem)) {
        std::fprintf(stderr, "bench_packs: %s\n", problem.c_str());
        std::exit(1);
    }
}

void packRead(benchmark::State& state)
{
    for (auto _ : state) {
        PackFile* pack = readPack(packPath);
        std::vector<unsigned char> scratch;
        for (size_t i = 0; i < pack->names.size(); ++i)
            benchmark::DoNotOptimize(entryBytesOnce(*pack, i, scratch).data);
        destroyPack(pack);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPackBytes));
}

void packOpen(benchmark::State& state)
{
    for (auto _ : state) {
        PackFile* pack = readPack(packPath);
        benchmark::DoNotOptimize(pack->offsets.back());
        destroyPack(pack);
    }
}

void plainFread(benchmark::State& state)
{
    for (auto _ : state) {
        FILE* file = std::fopen(packPath.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        unsigned char* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        size_t got = std::fread(buffer, 1, static_cast<size_t>(size), file);
        std::fclose(file);
        benchmark::DoNotOptimize(buffer[got - 1]);
        std::free(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPackBytes));
}

void lookupLast(benchmark::State& state)
{
    PackFile* pack = readPack(packPath);
    const std::string last = entryName(kEntries - 1);
    for (auto _ : state) {
        EntryBytes entry = findEntryBytes(*pack, last);
        benchmark::DoNotOptimize(entry.data);
    }
    destroyPack(pack);
}

BENCHMARK(packRead)->Unit(benchmark::kMillisecond);
BENCHMARK(packOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(plainFread)->Unit(benchmark::kMillisecond);
BENCHMARK(lookupLast)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv)
{
    if (!initializeBenchmarks(argc, argv))
        return 1;

    TempDir folder;
    packPath = folder.file("bench.pak");
    writeBenchPack(packPath);

    BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::fflush(stdout);
    printRatio(reporter, "pack_read_vs_fread", "plainFread", "packRead");
    printRatio(reporter, "pack_open_vs_fread", "plainFread", "packOpen");
    const auto lookup = reporter.best.find("lookupLast");
    if (lookup != reporter.best.end())
        std::printf("METRIC pack_lookup_last_of_2000_ns %.0f\n", lookup->second * 1e9);
    return 0;
}
