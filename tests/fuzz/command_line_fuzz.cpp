// The command line, the saver's options and the host window id on arbitrary text: the first
// word comes from the tail, a handle is set only when one was read, an option is refused with
// one line or kept in its range, and a window id found is a 32-bit id, 0 or kBadHostWindow.
#include "shell/entry.h"
#include "shell/host_window.h"
#include "shell/run_options.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte splits the input into the command-line tail and XSCREENSAVER_WINDOW.
    const size_t cut = size ? data[0] % (size + 1) : 0;
    const std::string tail(reinterpret_cast<const char*>(data), cut);
    const std::string environment(reinterpret_cast<const char*>(data) + cut, size - cut);

    CommandLine line = parseCommandLine(tail);
    if (line.word.size() > tail.size() || (!line.handleRead && line.handle != 0))
        std::abort();
    intptr_t window = findHostWindow(tail, environment.c_str());
    if (window != 0 && window != kBadHostWindow && (window < 0 || window > intptr_t(0xFFFFFFFF)))
        std::abort();
    // The saver's "--" options: a refusal names the word; what is accepted stays in its range.
    RunOptions options;
    std::string error;
    if (!parseRunOptions(tail, options, error)) {
        if (error.empty() || error.find('\n') != std::string::npos)
            std::abort();
    } else if (options.maxFps < -1 || options.maxFps > kHighestFrameLimit || options.windowWidth < 0 ||
               options.windowHeight < 0) {
        std::abort();
    }
    intptr_t parsed = 0;
    if (parseWindowId(environment, parsed) && (parsed <= 0 || parsed > intptr_t(0xFFFFFFFF)))
        std::abort();
    return 0;
}
