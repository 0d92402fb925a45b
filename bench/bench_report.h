// What the benchmark programs share: Google Benchmark started with five interleaved
// repetitions (flags on the command line still win), and a reporter that keeps the best
// processor time per iteration of every benchmark, from which the programs print their
// `METRIC name value` summary lines for scripts/bench.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Prints the usual console table (no colour codes: the output is parsed) and keeps the best
// processor time per iteration, in seconds, by benchmark function name.
class BestTimeReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> best;

    BestTimeReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            auto found = best.find(run.run_name.function_name);
            if (found == best.end() || seconds < found->second)
                best[run.run_name.function_name] = seconds;
        }
    }
};

// Initialises Google Benchmark; false when the command line holds flags it does not know.
inline bool initializeBenchmarks(int argc, char** argv)
{
    static std::string repetitions = "--benchmark_repetitions=5";
    static std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args{argv[0], repetitions.data(), interleave.data()};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

// METRIC metric = best[numerator] / best[denominator]; nothing when either was filtered out.
inline void printRatio(const BestTimeReporter& reporter, const char* metric, const char* numerator,
                       const char* denominator)
{
    const auto top = reporter.best.find(numerator);
    const auto bottom = reporter.best.find(denominator);
    if (top == reporter.best.end() || bottom == reporter.best.end() || bottom->second <= 0)
        return;
    std::printf("METRIC %s %.2f\n", metric, top->second / bottom->second);
}
