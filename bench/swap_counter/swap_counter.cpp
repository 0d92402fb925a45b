// The swap counter: a program's frames counted from outside it. Loaded into the program with
// LD_PRELOAD, it stands in for SDL_GL_SwapBuffers, notes the monotonic time of every call that
// falls in a window of time after its own load, and passes each call on to SDL's function
// (dlsym, RTLD_NEXT) at once: the program draws and shows what it would without it.
// Environment (read at load):
//   SYLVARA_SWAPS_FILE   where the record goes; without it, standard error at exit
//   SYLVARA_SWAPS_FROM   start of the window, seconds after the load (default 38)
//   SYLVARA_SWAPS_TO     end of the window, seconds after the load (default 46)
// The record is written at the first swap after the window, or at exit when the window has not
// ended by then (a process that never swapped, such as a launcher, writes nothing), to FILE.part and renamed
// to FILE, so that whoever waits for FILE reads it whole:
//     window FROM TO          seconds after the load
//     complete 1|0            1: the window ended while the program swapped
//     swaps N                 the calls in the window
//     T                       N lines: each call's time, seconds after the load
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

using SwapFunction = void (*)();

struct SwapCounter {
    SwapFunction next = nullptr;
    double loadedAt = 0.0; // monotonic seconds
    double from = 38.0;    // seconds after the load
    double to = 46.0;
    std::string file;           // empty: standard error
    std::vector<double> stamps; // seconds after the load
    bool called = false;        // the program has swapped at all
    bool written = false;
};

SwapCounter* counter = nullptr; // made at load, never freed: calls may come during exit

double monotonicSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double secondsFromEnvironment(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    return *end == '\0' && value >= 0.0 ? value : fallback;
}

void writeRecord(bool complete)
{
    if (counter->written)
        return;
    counter->written = true;
    std::string part = counter->file + ".part";
    FILE* out = counter->file.empty() ? stderr : std::fopen(part.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "swap counter: cannot write %s\n", part.c_str());
        return;
    }
    std::fprintf(out, "window %.3f %.3f\ncomplete %d\nswaps %zu\n", counter->from, counter->to,
                 complete ? 1 : 0, counter->stamps.size());
    for (double stamp : counter->stamps)
        std::fprintf(out, "%.6f\n", stamp);
    if (out != stderr) {
        bool ok = std::fclose(out) == 0;
        if (!ok || std::rename(part.c_str(), counter->file.c_str()) != 0)
            std::fprintf(stderr, "swap counter: cannot write %s\n", counter->file.c_str());
    }
}

__attribute__((constructor)) void loadCounter()
{
    counter = new SwapCounter;
    counter->loadedAt = monotonicSeconds();
    counter->next = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
    counter->from = secondsFromEnvironment("SYLVARA_SWAPS_FROM", counter->from);
    counter->to = secondsFromEnvironment("SYLVARA_SWAPS_TO", counter->to);
    if (const char* file = std::getenv("SYLVARA_SWAPS_FILE"))
        counter->file = file;
    // Room for 1000 frames a second, up to 100,000 swaps, so that counting seldom allocates.
    double length = counter->to > counter->from ? counter->to - counter->from : 0.0;
    counter->stamps.reserve(static_cast<size_t>(length < 100.0 ? length * 1000.0 : 100000.0) + 1);
}

__attribute__((destructor)) void unloadCounter()
{
    if (counter->called)
        writeRecord(false);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void SDL_GL_SwapBuffers()
{
    // Resolved at load; a program that loads SDL itself later is looked up again.
    if (!counter->next)
        counter->next = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
    double at = monotonicSeconds() - counter->loadedAt;
    counter->called = true;
    if (!counter->written) {
        if (at >= counter->to)
            writeRecord(true);
        else if (at >= counter->from)
            counter->stamps.push_back(at);
    }
    if (counter->next)
        counter->next();
}
