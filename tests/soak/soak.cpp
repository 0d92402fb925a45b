// Soak: the whole scene over hours of simulated time, to catch what grows.
//
// How it works. The saver's own code builds and draws the scene: openDisplay (a small window,
// not full screen), buildScene with the real packs of the installation tree and every overlay
// on, then the frame function of the main loop, frame after frame. Only the clocks are
// simulated: each frame is drawn with a tick count 50 ms after the previous one (20 frames a
// second of scene time, however fast the machine draws), and the local time that the clock and
// the calendar read runs with those ticks from a chosen start. The default start, 31 December
// 2026 22:40:00, passes an hour change, a midnight, a month end and a year end within the first
// 80 minutes, between two months of 31 days, so the calendar page at the end has as many day
// pictures as the one an hour in. After the run the scene is quit as on Escape, taken down
// frame by frame, and released by the main loop's own shutdown; under LeakSanitizer whatever
// is still on the heap at exit is then reported.
//
// Figures, printed as "METRIC name value" lines:
//   soak_nodes_max, soak_nodes_end          live scene nodes in both trees (roots included)
//   soak_packs_hour1, soak_packs_end        open packs one simulated hour in, and at the end
//   soak_textures_hour1, soak_textures_end  live textures: pack entries holding a texture in
//                                           every open pack, plus dynamic textures
//   soak_rss_10pct_kb, soak_rss_end_kb      VmRSS at 10% and at 100% of the frames
//   soak_rss_growth_kb                      the difference, and its anonymous and file parts
//   soak_heap_in_use_growth_kb              the growth of malloc's blocks in use (mallinfo2;
//                                           not in a sanitized build)
//   soak_packs_after_quit, soak_textures_after_quit   what the shutdown left behind (0 and 0)
// A run shorter than two hours takes the "hour1" sample half-way instead.
//
// Every 200 frames (and at each sample) the reference counts of the open packs, of their
// textures and of the dynamic textures are checked against what the live nodes hold: a count
// that nothing holds is a leak even before it shows in the totals. The random generator is
// seeded with --seed instead of the time, so that a run can be repeated frame for frame.
//
// Usage: soak_scene [--hours H] [--analog] [--start "YYYY-MM-DD HH:MM:SS"] [--seed N]
//                   [--every MINUTES] [--install DIR] [--size WxH]
// --every sets the simulated minutes between progress lines (15).
// Exit status 0 when the counts stayed balanced, the packs open at the end are those open an
// hour in, and the shutdown gave every pack and texture back; 1 otherwise.
#include "content/local_time.h"
#include "display/display.h"
#include "dyntex/dynamic_texture.h"
#include "resources/resource_manager.h"
#include "scene/mesh_part.h"
#include "scene/scene_node.h"
#include "shell/app_state.h"
#include "shell/main_loop.h"
#include "shell/scene_assembly.h"
#include "shell/settings.h"
#include "support/overlay_settings.h"
#include "support/test_support.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kFrameMs = 50;
constexpr long kFramesPerHour = 3600L * 1000L / kFrameMs;

struct Options {
    double hours = 4.0;
    bool analog = false;
    std::string start = "2026-12-31 22:40:00";
    std::string installDir;
    int width = 160;
    int height = 100;
    unsigned seed = 1;
    double everyMinutes = 15.0; // simulated minutes between progress lines
};

// build*/tests/soak/soak_scene -> build*/sylvara
std::string defaultInstallDir()
{
    std::string dir = executablePath();
    for (int i = 0; i < 3; ++i)
        dir = dir.substr(0, dir.rfind('/'));
    return dir + "/sylvara";
}

// The local time at the start of the run; the simulated clock adds the frame ticks to it.
std::time_t startTime = 0;

std::tm simulatedLocalTime()
{
    std::time_t now = startTime + static_cast<std::time_t>(sceneState.currentTicks / 1000);
    std::tm broken = {};
    localtime_r(&now, &broken);
    return broken;
}

bool parseStart(const std::string& text, std::time_t& result)
{
    std::tm broken = {};
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &broken.tm_year, &broken.tm_mon, &broken.tm_mday,
                    &broken.tm_hour, &broken.tm_min, &broken.tm_sec) != 6)
        return false;
    broken.tm_year -= 1900;
    broken.tm_mon -= 1;
    broken.tm_isdst = -1;
    result = std::mktime(&broken);
    return result != static_cast<std::time_t>(-1);
}

std::string formatTime(std::time_t when)
{
    std::tm broken = {};
    localtime_r(&when, &broken);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &broken);
    return text;
}

// VmRSS and its parts from /proc/self/status, in kB: anonymous memory (heap, stacks, mappings
// made by the GL driver), pages of mapped files (the code of the libraries as it is first run)
// and shared memory.
struct Resident {
    long total = -1;
    long anonymous = -1;
    long file = -1;
    long shared = -1;
};

Resident residentMemory()
{
    Resident r;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmRSS:") == 0)
            r.total = std::atol(line.c_str() + 6);
        else if (line.compare(0, 8, "RssAnon:") == 0)
            r.anonymous = std::atol(line.c_str() + 8);
        else if (line.compare(0, 8, "RssFile:") == 0)
            r.file = std::atol(line.c_str() + 8);
        else if (line.compare(0, 9, "RssShmem:") == 0)
            r.shared = std::atol(line.c_str() + 9);
    }
    return r;
}

long countNodes(const SceneNode* node)
{
    if (!node)
        return 0;
    long count = 1;
    for (const SceneNode* child : node->children)
        count += countNodes(child);
    return count;
}

long liveNodes()
{
    return countNodes(appState.sceneRoot) + countNodes(appState.overlayRoot);
}

long openPacks()
{
    return static_cast<long>(sceneState.resourceManager.packs.size());
}

long packTextures()
{
    long count = 0;
    for (const PackFile* pack : sceneState.resourceManager.packs)
        for (GLuint texture : pack->textures)
            if (texture != 0)
                ++count;
    return count;
}

long dynamicTextures()
{
    return static_cast<long>(sceneState.dynamicTextures.textures.size());
}

// The references the live scene should hold, counted from its nodes and mesh parts.
struct ExpectedReferences {
    std::map<std::string, long> packs;                      // modelPacks + pack-textured parts
    std::map<std::pair<std::string, size_t>, long> entries; // (pack, entry index): textured parts
    std::map<std::string, long> untexturedEntries;          // per pack: parts that got texture 0
    std::map<std::string, long> dynamic;                    // dynamic texture name: parts
};

int firstEntryNamed(const PackFile& pack, const char* name)
{
    for (size_t i = 0; i < pack.names.size(); ++i)
        if (pack.names[i] == name)
            return static_cast<int>(i);
    return -1;
}

const PackFile* openPack(const std::string& name)
{
    const ResourceManager& manager = sceneState.resourceManager;
    for (size_t i = 0; i < manager.packNames.size(); ++i)
        if (manager.packNames[i] == name)
            return manager.packs[i];
    return nullptr;
}

void collectReferences(const SceneNode* node, ExpectedReferences& expected, std::string& problem)
{
    for (const std::string& pack : node->modelPacks)
        expected.packs[pack] += 1;
    size_t parts = std::min(node->meshParts.size(), static_cast<size_t>(std::max(node->meshCount, 0)));
    for (size_t i = 0; i < parts; ++i) {
        const MeshPart* part = node->meshParts[i];
        if (!part || !part->textureName)
            continue;
        if (part->dynamicTexture) {
            expected.dynamic[part->textureSource] += 1;
            continue;
        }
        expected.packs[part->textureSource] += 1;
        const PackFile* pack = openPack(part->textureSource);
        int entry = pack ? firstEntryNamed(*pack, reinterpret_cast<const char*>(part->textureName)) : -1;
        if (!pack) {
            problem = "a mesh part holds a texture of the closed pack " + part->textureSource;
        } else if (entry < 0) {
            if (part->texture != 0)
                problem = "a mesh part holds a texture of no entry in " + part->textureSource;
        } else if (part->texture == 0) {
            expected.untexturedEntries[part->textureSource] += 1;
        } else if (pack->textures[static_cast<size_t>(entry)] != part->texture) {
            problem = "a mesh part holds another texture than its entry's in " + part->textureSource;
        } else {
            expected.entries[{part->textureSource, static_cast<size_t>(entry)}] += 1;
        }
    }
    for (const SceneNode* child : node->children)
        collectReferences(child, expected, problem);
}

// Every reference count kept by the packs and the dynamic texture registry matches what the
// live nodes hold: nothing held by nobody, nothing held twice. Empty when it all matches.
std::string auditReferences()
{
    ExpectedReferences expected;
    std::string problem;
    for (const SceneNode* root : {appState.sceneRoot, appState.overlayRoot})
        if (root)
            collectReferences(root, expected, problem);
    if (!problem.empty())
        return problem;

    const ResourceManager& manager = sceneState.resourceManager;
    if (manager.packNames.size() != expected.packs.size())
        return std::to_string(manager.packNames.size()) + " packs open, the scene holds " +
               std::to_string(expected.packs.size());
    for (size_t i = 0; i < manager.packNames.size(); ++i) {
        const std::string& name = manager.packNames[i];
        auto held = expected.packs.find(name);
        if (held == expected.packs.end() || held->second != manager.packCounts[i])
            return name + " counts " + std::to_string(manager.packCounts[i]) +
                   " references, the scene holds " +
                   std::to_string(held == expected.packs.end() ? 0 : held->second);
        const PackFile& pack = *manager.packs[i];
        long untextured = 0;
        for (size_t e = 0; e < pack.textures.size(); ++e) {
            if (pack.textures[e] == 0) {
                untextured += pack.textureCounts[e];
                continue;
            }
            auto users = expected.entries.find({name, e});
            long count = users == expected.entries.end() ? 0 : users->second;
            if (count != pack.textureCounts[e])
                return name + " entry \"" + pack.names[e] + "\" counts " +
                       std::to_string(pack.textureCounts[e]) + " texture users, the scene holds " +
                       std::to_string(count);
        }
        if (untextured != expected.untexturedEntries[name])
            return name + " counts " + std::to_string(untextured) + " users of pictures without a texture," +
                   " the scene holds " + std::to_string(expected.untexturedEntries[name]);
    }

    const DynamicTextureManager& dynamic = sceneState.dynamicTextures;
    if (dynamic.names.size() != expected.dynamic.size())
        return std::to_string(dynamic.names.size()) + " dynamic textures, the scene holds " +
               std::to_string(expected.dynamic.size());
    for (size_t i = 0; i < dynamic.names.size(); ++i) {
        auto held = expected.dynamic.find(dynamic.names[i]);
        if (held == expected.dynamic.end() || held->second != dynamic.counts[i])
            return "dynamic texture \"" + dynamic.names[i] + "\" counts " +
                   std::to_string(dynamic.counts[i]) + " references, the scene holds " +
                   std::to_string(held == expected.dynamic.end() ? 0 : held->second);
    }
    if (!sceneState.transparentQueue.empty())
        return "the transparent queue still holds parts after the frame";
    return std::string();
}

struct Sample {
    long frame = 0;
    long nodes = 0;
    long packs = 0;
    long packTextures = 0;
    long dynamicTextures = 0;
    Resident rss;
    long heapInUseKb = 0;       // malloc's blocks in use, all arenas
    long heapHeldKb = 0;        // what malloc holds from the system
    std::string texturesByPack; // "main.pak 12, clock.pak 5, ..."
};

Sample takeSample(long frame)
{
    Sample s;
    s.frame = frame;
    s.nodes = liveNodes();
    s.packs = openPacks();
    s.packTextures = packTextures();
    s.dynamicTextures = dynamicTextures();
    s.rss = residentMemory();
    struct mallinfo2 heap = mallinfo2();
    s.heapInUseKb = static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
    s.heapHeldKb = static_cast<long>((heap.arena + heap.hblkhd) / 1024);
    const ResourceManager& manager = sceneState.resourceManager;
    for (size_t i = 0; i < manager.packs.size(); ++i) {
        long count = 0;
        for (GLuint texture : manager.packs[i]->textures)
            count += texture != 0 ? 1 : 0;
        s.texturesByPack += (i ? ", " : "") + manager.packNames[i] + " " + std::to_string(count);
    }
    return s;
}

void printSample(const char* label, const Sample& s)
{
    std::time_t when = startTime + static_cast<std::time_t>(s.frame * kFrameMs / 1000);
    std::printf("%-6s frame %6ld  %s  nodes %3ld  packs %ld  textures %ld (%s) + %ld dynamic"
                "  rss %ld kB (anon %ld, file %ld, shmem %ld)  heap %ld of %ld kB\n",
                label, s.frame, formatTime(when).c_str(), s.nodes, s.packs, s.packTextures,
                s.texturesByPack.c_str(), s.dynamicTextures, s.rss.total, s.rss.anonymous, s.rss.file,
                s.rss.shared, s.heapInUseKb, s.heapHeldKb);
    std::fflush(stdout);
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        bool hasValue = i + 1 < argc;
        if (name == "--analog") {
            options.analog = true;
        } else if (name == "--hours" && hasValue) {
            options.hours = std::atof(argv[++i]);
        } else if (name == "--every" && hasValue) {
            options.everyMinutes = std::atof(argv[++i]);
        } else if (name == "--seed" && hasValue) {
            options.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (name == "--start" && hasValue) {
            options.start = argv[++i];
        } else if (name == "--install" && hasValue) {
            options.installDir = argv[++i];
        } else if (name == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2)
                return false;
        } else {
            return false;
        }
    }
    return options.hours > 0.0 && options.everyMinutes > 0.0 && options.width > 0 && options.height > 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    options.installDir = defaultInstallDir();
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: soak_scene [--hours H] [--analog] [--start \"YYYY-MM-DD HH:MM:SS\"]"
                             " [--seed N] [--every MINUTES] [--install DIR] [--size WxH]\n");
        return 2;
    }
    if (!parseStart(options.start, startTime)) {
        std::fprintf(stderr, "soak_scene: cannot read the start time \"%s\"\n", options.start.c_str());
        return 2;
    }
    if (access((options.installDir + "/main.pak").c_str(), R_OK) != 0) {
        std::fprintf(stderr, "soak_scene: no packs in %s (build the target sylvara_packs)\n",
                     options.installDir.c_str());
        return 1;
    }

    // A plain window of the size asked, as when a host hands over no window of its own; X11, so
    // that SDL does not fall back to a driver without OpenGL.
    unsetenv("SDL_WINDOWID");
    setenv("SDL_VIDEODRIVER", "x11", 0);
    // A virtual X server that another program's exit is resetting turns connections away for a
    // moment: knock until SDL's video starts. openDisplay then finds it started.
    for (int tries = 0; SDL_Init(SDL_INIT_VIDEO) < 0; ++tries) {
        if (tries == 40) {
            std::fprintf(stderr, "soak_scene: no display: %s\n", SDL_GetError());
            return 1;
        }
        SDL_Quit();
        SDL_Delay(50);
    }
    setBaseDirectory(sceneState.resourceManager, options.installDir + "/");
    appState.settings = new Settings(everyOverlaySettings(options.analog));
    appState.display = openDisplay(options.width, options.height, 32, DisplayTarget::Window);
    setLocalTimeSource(simulatedLocalTime);
    sceneState.currentTicks = 0;
    std::srand(options.seed);
    SceneAssembly assembly;
    buildScene(assembly);

    const long frames = static_cast<long>(options.hours * kFramesPerHour);
    const long tenPercent = frames / 10 > 0 ? frames / 10 : 1;
    const long reference = frames >= 2 * kFramesPerHour ? kFramesPerHour : frames / 2;
    const long progressEvery = std::max(1L, static_cast<long>(options.everyMinutes * kFramesPerHour / 60.0));
    std::printf("soak: %ld frames of %u ms (%.2f simulated hours) from %s, %dx%d, %s clock, seed %u,"
                " packs in %s\n",
                frames, kFrameMs, options.hours, formatTime(startTime).c_str(), options.width, options.height,
                options.analog ? "analog" : "digital 12-hour", options.seed, options.installDir.c_str());
    std::fflush(stdout);

    auto wallStart = std::chrono::steady_clock::now();
    long nodesMax = 0;
    Sample atTenPercent, atReference;
    std::string imbalance;
    long imbalanceFrame = 0;
    uint32_t ticks = 0;
    long framesDrawn = 0;
    bool interrupted = false;
    for (long frame = 1; frame <= frames && !interrupted; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // Nothing is typed into the window; SDL turns Ctrl-C and SIGTERM into SDL_QUIT, which
            // ends the run early, still with its figures and the shutdown.
            if (event.type == SDL_QUIT)
                interrupted = true;
        }
        framesDrawn = frame;
        ticks += kFrameMs;
        renderFrameAt(ticks);
        long nodes = liveNodes();
        if (nodes > nodesMax)
            nodesMax = nodes;
        if (imbalance.empty() && (frame % 200 == 0 || frame == frames)) {
            imbalance = auditReferences();
            imbalanceFrame = frame;
            if (!imbalance.empty())
                std::printf("frame %ld: %s\n", frame, imbalance.c_str());
        }
        if (frame == tenPercent) {
            atTenPercent = takeSample(frame);
            printSample("10%", atTenPercent);
        }
        if (frame == reference) {
            atReference = takeSample(frame);
            printSample("hour1", atReference);
        }
        if (frame % progressEvery == 0 && frame != reference && frame != frames)
            printSample("", takeSample(frame));
    }
    if (interrupted)
        std::printf("soak: interrupted after %ld of %ld frames\n", framesDrawn, frames);
    Sample atEnd = takeSample(framesDrawn);
    printSample("end", atEnd);
    double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    // Quit as on Escape: the roots are killed, the frames take the trees down, then the loop's
    // own shutdown releases the roots, the settings and the display.
    SDL_Event escape = {};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    handleEvent(escape);
    long quitFrames = 0;
    while (!(appState.sceneRoot->dead && appState.overlayRoot->dead) && quitFrames < 100) {
        ticks += kFrameMs;
        renderFrameAt(ticks);
        ++quitFrames;
    }
    bool down = appState.sceneRoot->dead && appState.overlayRoot->dead;
    releaseScene();
    setLocalTimeSource(nullptr);
    long packsAfter = openPacks();
    long texturesAfter = packTextures() + dynamicTextures();

    std::printf("soak: %.1f s of wall time, %.0f frames a second; scene down %ld frames after the quit\n",
                wallSeconds, framesDrawn / wallSeconds, quitFrames);
    std::printf("METRIC soak_frames %ld\n", framesDrawn);
    std::printf("METRIC soak_wall_s %.1f\n", wallSeconds);
    std::printf("METRIC soak_nodes_max %ld\n", nodesMax);
    std::printf("METRIC soak_nodes_end %ld\n", atEnd.nodes);
    std::printf("METRIC soak_packs_hour1 %ld\n", atReference.packs);
    std::printf("METRIC soak_packs_end %ld\n", atEnd.packs);
    std::printf("METRIC soak_pack_textures_hour1 %ld\n", atReference.packTextures);
    std::printf("METRIC soak_pack_textures_end %ld\n", atEnd.packTextures);
    std::printf("METRIC soak_dynamic_textures_hour1 %ld\n", atReference.dynamicTextures);
    std::printf("METRIC soak_dynamic_textures_end %ld\n", atEnd.dynamicTextures);
    std::printf("METRIC soak_textures_hour1 %ld\n", atReference.packTextures + atReference.dynamicTextures);
    std::printf("METRIC soak_textures_end %ld\n", atEnd.packTextures + atEnd.dynamicTextures);
    std::printf("METRIC soak_rss_10pct_kb %ld\n", atTenPercent.rss.total);
    std::printf("METRIC soak_rss_end_kb %ld\n", atEnd.rss.total);
    std::printf("METRIC soak_rss_growth_kb %ld\n", atEnd.rss.total - atTenPercent.rss.total);
    std::printf("METRIC soak_rss_anon_growth_kb %ld\n", atEnd.rss.anonymous - atTenPercent.rss.anonymous);
    std::printf("METRIC soak_rss_file_growth_kb %ld\n", atEnd.rss.file - atTenPercent.rss.file);
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer's allocator is not malloc's: no figures
    std::printf("METRIC soak_heap_in_use_growth_kb %ld\n", atEnd.heapInUseKb - atTenPercent.heapInUseKb);
#endif
    std::printf("METRIC soak_packs_after_quit %ld\n", packsAfter);
    std::printf("METRIC soak_textures_after_quit %ld\n", texturesAfter);
    std::fflush(stdout);

    std::printf("METRIC soak_reference_imbalances %d\n", imbalance.empty() ? 0 : 1);
    std::fflush(stdout);

    std::vector<std::string> failures;
    if (interrupted)
        failures.push_back("interrupted before the end of the run");
    if (!imbalance.empty())
        failures.push_back("reference counts out of balance at frame " + std::to_string(imbalanceFrame) +
                           ": " + imbalance);
    if (!interrupted && atEnd.packs != atReference.packs)
        failures.push_back("the packs open at the end differ from those open an hour in");
    if (!down)
        failures.push_back("the scene did not come down after the quit");
    if (packsAfter != 0 || texturesAfter != 0)
        failures.push_back("packs or textures are still held after the shutdown");
    for (const std::string& failure : failures)
        std::fprintf(stderr, "soak: %s\n", failure.c_str());
    if (!interrupted &&
        atEnd.packTextures + atEnd.dynamicTextures != atReference.packTextures + atReference.dynamicTextures)
        std::printf("soak: the live textures differ from an hour in, each held by a live node: the pictures"
                    " on show differ (leaf kinds in the air, clock digits, days of the month)\n");
    std::printf("soak: %s\n", failures.empty() ? "steady" : "FAILED");
    return failures.empty() ? 0 : 1;
}
