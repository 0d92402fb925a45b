// drawNode over a tree of 1,000 animated, textured nodes (10 branches of 100, each node with ten
// motion animations) in a 64 x 64 window. Reports the traversal time per node per frame and the
// heap allocations made by steady-state frames (no node created or deleted), which must be 0.
// Prints "METRIC node_draw_ns <value>" and "METRIC steady_frame_allocations <value>".
#include "display/display.h"
#include "resources/pack_file.h"
#include "resources/resource_manager.h"
#include "scene/model_writer.h"
#include "scene/scene_node.h"
#include "shell/app_state.h"
#include "support/allocation_counter.h"
#include "support/bmp_fixture.h"
#include "support/test_support.h"

#include <SDL.h>
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kBranches = 10;
constexpr int kNodesPerBranch = 100;
constexpr int kNodes = kBranches * kNodesPerBranch;

BmpPixel leafColour(int, int)
{
    return {200, 120, 20};
}

// "bench.pak" in dir: an 8 x 8 picture and a one-quad model using it.
void writeBenchPack(const std::string& dir)
{
    ModelMaterial material;
    material.alphaTest = true;
    std::vector<PackEntrySource> entries = {
        {"leaf", makeBmp(8, 8, 24, leafColour)},
        {"model", encodeModel({makeQuadPart("leaf", -1, -1, 1, 1, material)})},
    };
    std::string problem;
    if (!writePackFile(dir + "/bench.pak", entries, &problem))
        std::abort();
}

SceneNode* makeAnimatedNode(int index)
{
    SceneNode* node = new SceneNode;
    setPosition(*node, (index % 7) - 3.0, (index % 5) - 2.0, -2.0);
    loadModel(*node, "bench.pak", "model");
    addState(node->script);
    AnimationDesc desc;
    initDesc(desc, 1, true, 0.0);
    const AnimationCallback motions[] = {sineTranslate, linearTranslate, sineRotate, linearRotate};
    for (int i = 0; i < 10; ++i) {
        setAxisMotion(desc, motions[i % 4], i % 3, 0.1 * (i + 1), 1.5, 0.25 * i);
        addAnimation(node->script, desc);
    }
    enterState(node->script, 0);
    return node;
}

SceneNode* buildTree()
{
    SceneNode* root = new SceneNode;
    setPosition(*root, 0.0, 0.0, -60.0);
    int index = 0;
    for (int b = 0; b < kBranches; ++b) {
        SceneNode* branch = makeAnimatedNode(index++);
        for (int n = 1; n < kNodesPerBranch; ++n)
            addChild(*branch, makeAnimatedNode(index++));
        addChild(*root, branch);
    }
    return root;
}

SceneNode* root = nullptr;
uint32_t ticks = 0;
double measuredNs = 0.0;
long measuredFrames = 0;

// Draws one frame and returns the nanoseconds spent in drawNode and drawTransparent.
double drawFrame()
{
    ticks += 16;
    sceneState.currentTicks = ticks;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    auto start = std::chrono::steady_clock::now();
    drawNode(*root);
    drawTransparent();
    auto end = std::chrono::steady_clock::now();
    glFinish();
    return std::chrono::duration<double, std::nano>(end - start).count();
}

void BM_DrawNodeTree(benchmark::State& state)
{
    for (auto _ : state) {
        double ns = drawFrame();
        state.SetIterationTime(ns * 1e-9);
        measuredNs += ns;
        ++measuredFrames;
    }
    state.counters["node_draw_ns"] =
        benchmark::Counter(measuredFrames ? measuredNs / measuredFrames / kNodes : 0.0);
}
BENCHMARK(BM_DrawNodeTree)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (!SDL_SetVideoMode(64, 64, 32, SDL_OPENGL)) {
        std::fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
        return 1;
    }
    Display display;
    applyFixedGlState();
    setupProjection(display, 64, 64);
    TempDir dir;
    writeBenchPack(dir.path);
    setBaseDirectory(sceneState.resourceManager, dir.path + "/");
    root = buildTree();

    // Warm up, then count the allocations of steady frames.
    for (int i = 0; i < 5; ++i)
        drawFrame();
    startCountingAllocations();
    for (int i = 0; i < 50; ++i)
        drawFrame();
    long steadyAllocations = stopCountingAllocations();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    kill(*root);
    while (!root->dead)
        drawFrame();
    delete root;
    SDL_Quit();

    std::printf("METRIC node_draw_ns %.1f\n", measuredFrames ? measuredNs / measuredFrames / kNodes : 0.0);
    std::printf("METRIC steady_frame_allocations %ld\n", steadyAllocations);
    return 0;
}
