// Dynamic texture generators at 256 x 256, each beside its yardstick in one run:
// - "Plasma" as shipped against the literal six-sines-per-pixel reference -> plasma_speedup
//   (reference time over ours);
// - one "Fire" step against a pass that only maps a heat buffer through the palette, the least any
//   step must do -> fire_vs_palette_pass (step time over pass time).
// Repetitions are interleaved and each figure takes the best repetition in processor time, so load
// from other work on the machine skews both sides alike. The output ends with one
// "METRIC <name> <value>" line per figure.

#include "dyntex/generators.h"

#include "../tests/support/plasma_reference.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kSize = 256;
const PlasmaColour kColour{10, 20, 30};

void plasmaShipped(benchmark::State& state)
{
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    PlasmaColour colour = kColour;
    int32_t ticks = 1000;
    for (auto _ : state) {
        plasmaGenerator(ticks, kSize, kSize, pixels.data(), &colour);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
        ticks += 16;
    }
}

void plasmaSixSines(benchmark::State& state)
{
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    int32_t ticks = 1000;
    for (auto _ : state) {
        plasmaReference(ticks, kSize, kSize, pixels.data(), kColour);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
        ticks += 16;
    }
}

// A fire that has burned for a while, so the heat field is not empty.
FireState* warmFire(std::vector<unsigned char>& pixels)
{
    FireState* fire = new FireState;
    initFireState(*fire, kSize, kSize);
    srand(12345);
    for (int i = 0; i < 200; ++i)
        fireGenerator(0, kSize, kSize, pixels.data(), fire);
    return fire;
}

void fireStep(benchmark::State& state)
{
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    FireState* fire = warmFire(pixels);
    for (auto _ : state) {
        fireGenerator(0, kSize, kSize, pixels.data(), fire);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    releaseFireState(fire);
}

void palettePass(benchmark::State& state)
{
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    FireState* fire = warmFire(pixels);
    uint32_t palette[256];
    std::memcpy(palette, fire->palette, sizeof palette);
    const unsigned char* heat = fire->currentHeat.data();
    for (auto _ : state) {
        unsigned char* out = pixels.data();
        for (int j = 0; j < kSize * kSize; ++j)
            std::memcpy(out + j * 4, &palette[heat[j]], 4);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    releaseFireState(fire);
}

BENCHMARK(plasmaShipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(plasmaSixSines)->Unit(benchmark::kMicrosecond);
BENCHMARK(fireStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(palettePass)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (!initializeBenchmarks(argc, argv))
        return 1;

    BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::fflush(stdout);
    printRatio(reporter, "plasma_speedup", "plasmaSixSines", "plasmaShipped");
    printRatio(reporter, "fire_vs_palette_pass", "fireStep", "palettePass");
    return 0;
}
