// Fixtures for the content tests: packs holding every model the scene loads, each a single
// quad whose texture name is "@<entry>" (no picture of that name exists, so nothing is decoded
// and no GL context is needed), so that a test can read back which entry a node loaded; a
// settable local time; frames driven by setting currentTicks and drawing a node.
#pragma once

#include "content/local_time.h"
#include "resources/pack_file.h"
#include "resources/resource_manager.h"
#include "scene/model_writer.h"
#include "scene/scene_node.h"
#include "shell/app_state.h"
#include "support/test_support.h"

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace content_fixture {

inline std::vector<std::string> numberedNames(int first, int last)
{
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i)
        names.push_back(std::to_string(i));
    return names;
}

// Every pack and entry the scene and its content load.
inline std::vector<std::pair<std::string, std::vector<std::string>>> sceneEntries()
{
    std::vector<std::string> clock = numberedNames(0, 9);
    for (const char* name : {"ciferblat", "sec", "min", "chas", "podlozka", "podlozka_am", "dot", "am", "pm"})
        clock.push_back(name);
    std::vector<std::string> calendar = numberedNames(1, 31);
    for (int month = 1; month <= 12; ++month)
        calendar.push_back("m" + std::to_string(month));
    for (const char* name : {"fon", "fon_rus", "day", "day_rus", "null", "sel"})
        calendar.push_back(name);
    std::vector<std::string> utils = numberedNames(0, 9);
    utils.push_back("fps");
    return {
        {"main.pak",
         {"fon1", "fon2", "fon3", "list11", "list12", "list13", "list21", "list22", "list23", "list31",
          "list32", "list33"}},
        {"debug.pak", {"ort"}},
        {"clock.pak", clock},
        {"calendar.pak", calendar},
        {"utils.pak", utils},
    };
}

inline std::vector<unsigned char> markerModel(const std::string& entry)
{
    return encodeModel({makeQuadPart("@" + entry, -1.0, -1.0, 1.0, 1.0, ModelMaterial())});
}

// The entry a node's model came from ("" when it has none).
inline std::string entryOf(const SceneNode& node)
{
    if (node.meshParts.empty() || !node.meshParts[0] || !node.meshParts[0]->textureName)
        return "";
    const char* name = reinterpret_cast<const char*>(node.meshParts[0]->textureName);
    return name[0] == '@' ? std::string(name + 1) : std::string("?");
}

// Deletes a tree at once, node by node, without a traversal: for trees a test leaves standing.
inline void deleteTree(SceneNode* node)
{
    if (!node)
        return;
    for (SceneNode* child : node->children)
        deleteTree(child);
    node->children.clear();
    delete node;
}

inline void drawFrame(SceneNode& root, uint32_t ticks)
{
    sceneState.currentTicks = ticks;
    drawNode(root);
    drawTransparent();
}

inline std::tm& fakeNow()
{
    static std::tm now = {};
    return now;
}

inline std::tm fakeLocalTime()
{
    return fakeNow();
}

// Sets the time the content reads; month 1-12 here, as written on a calendar.
inline void setFakeTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm& now = fakeNow();
    now = std::tm();
    now.tm_year = year - 1900;
    now.tm_mon = month - 1;
    now.tm_mday = day;
    now.tm_hour = hour;
    now.tm_min = minute;
    now.tm_sec = second;
    setLocalTimeSource(fakeLocalTime);
}

inline void resetContentState()
{
    sceneState.currentTicks = 0;
    sceneState.afterStall = false;
    sceneState.currentNode = nullptr;
    sceneState.currentAnimation = nullptr;
    contentState.leafNames.names.clear();
    contentState.leafBagY.values.clear();
    contentState.leafBagZ.values.clear();
    contentState.leafCycleLeft = 0;
    for (int32_t& shown : contentState.lastShown)
        shown = -1;
    contentState.lastCalendarDay = -1;
    contentState.frameCount = 0;
    contentState.shownRate = -1;
}

// The packs in a temporary folder, the resource manager pointed at it, and the content's
// process-wide state as at process start.
struct ContentPacks {
    TempDir dir;
    ContentPacks()
    {
        for (const auto& pack : sceneEntries()) {
            std::vector<PackEntrySource> entries;
            for (const std::string& name : pack.second)
                entries.push_back({name, markerModel(name)});
            writeFileBytes(dir.file(pack.first), encodePack(entries));
        }
        setBaseDirectory(sceneState.resourceManager, dir.path + "/");
        resetContentState();
    }
    ~ContentPacks()
    {
        setLocalTimeSource(nullptr);
        resetContentState();
        setBaseDirectory(sceneState.resourceManager, noBaseDirectory);
    }
    ContentPacks(const ContentPacks&) = delete;
    ContentPacks& operator=(const ContentPacks&) = delete;
};

// A node with one animation, as the scene assembly installs them: a run-once builder
// (duration -1) or an endless updater (duration 0).
inline SceneNode* nodeWithAnimation(AnimationCallback callback, int32_t axis, double duration)
{
    SceneNode* node = new SceneNode;
    addState(node->script);
    AnimationDesc desc;
    initDesc(desc, 1, true, duration);
    setAxisMotion(desc, callback, axis, 0.0, 0.0, 0.0);
    addAnimation(node->script, desc);
    enterState(node->script, 0);
    return node;
}

} // namespace content_fixture
