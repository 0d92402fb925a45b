// The scene is built once, after the display is open (the overlay anchors need its
// projection) and before the first frame. Two trees: sceneRoot holds the background far away
// and a lit group with the leaf spawner above the top edge of the view; overlayRoot, drawn
// after it with the depth test off, holds the calendar, clock and frame-rate read-out that
// the settings ask for. Each overlay node is anchored on the view's edges at its own depth
// (viewEdgeX/viewEdgeY scale with the depth), so it keeps its corner on any aspect ratio;
// the builders then move their faces inward from that anchor.
#include "shell/scene_assembly.h"

#include "content/calendar.h"
#include "content/clock.h"
#include "content/endless_state.h"
#include "content/frame_rate.h"
#include "content/leaves.h"
#include "display/display.h"
#include "scene/scene_node.h"
#include "shell/app_state.h"

#include <GL/gl.h>

namespace {

constexpr double kRunOnce = -1.0; // the builders run in the node's first frame only

} // namespace

void setupLights()
{
    const GLfloat ambient[4] = {0.7f, 0.7f, 0.7f, 1.0f};
    const GLfloat diffuse[4] = {0.6f, 0.6f, 0.6f, 1.0f};
    const GLfloat specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat constantAttenuation = 0.0f;
    const GLfloat quadraticAttenuation = 1e-6f;
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT1, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT1, GL_CONSTANT_ATTENUATION, &constantAttenuation);
    glLightfv(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, &quadraticAttenuation);
}

void lightingOnHook(int stage, int)
{
    if (stage == kBeforeOwnMeshes || stage == kBeforeChild) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT1);
    } else if (stage == kAfterOwnMeshes || stage == kAfterChild) {
        glDisable(GL_LIGHT1);
        glDisable(GL_LIGHTING);
    }
}

void buildScene(SceneAssembly& assembly)
{
    const Settings& settings = *appState.settings;

    appState.sceneRoot = new SceneNode;
    appState.overlayRoot = new SceneNode;
    SceneNode& sceneRoot = *appState.sceneRoot;
    SceneNode& overlayRoot = *appState.overlayRoot;

    setupLights();

    for (const char* name :
         {"list11", "list12", "list13", "list21", "list22", "list23", "list31", "list32", "list33"})
        addName(contentState.leafNames, name);
    for (const char* name : {"fon1", "fon2", "fon3"})
        addName(assembly.backgroundNames, name);

    SceneNode* background = new SceneNode;
    loadModel(*background, "main.pak", pickName(assembly.backgroundNames));
    setPosition(*background, 0.0, 0.0, -100.0);
    setScale(*background, 2.15, 2.15, 2.15);
    setRotation(*background, 0.0, 180.0, 180.0);
    addChild(sceneRoot, background);

    SceneNode* litGroup = new SceneNode;
    addHook(*litGroup, lightingOnHook, 0);
    addChild(sceneRoot, litGroup);

    SceneNode* spawner = new SceneNode;
    loadModel(*spawner, "debug.pak", "ort");
    setRotation(*spawner, 90.0, 90.0, 0.0);
    setPosition(*spawner, 0.0, 70.0, 0.0);
    startEndless(*spawner, spawnLeaf, 0);
    addChild(*litGroup, spawner);

    if (settings.showCalendar) {
        SceneNode* calendar = new SceneNode;
        assembly.calendar = calendar;
        startSingleAnimation(*calendar, kRunOnce, buildCalendar, settings.russianCalendar ? 0 : 1);
        addChild(overlayRoot, calendar);
    }

    if (settings.showClock) {
        SceneNode* clock = new SceneNode;
        assembly.clock = clock;
        ClockFace face = settings.clock24h ? kTwentyFourHourFace : kTwelveHourFace;
        if (settings.analogClock)
            startSingleAnimation(*clock, kRunOnce, buildAnalogClock, 0);
        else
            startSingleAnimation(*clock, kRunOnce, buildDigitalClock, face);
        addChild(overlayRoot, clock);
    }

    if (settings.showFrameRate) {
        SceneNode* frameRate = new SceneNode;
        assembly.frameRate = frameRate;
        loadModel(*frameRate, "utils.pak", "fps");
        startEndless(*frameRate, updateFrameRate, 0);
        addChild(overlayRoot, frameRate);
    }

    anchorOverlay(assembly);
    setPosition(overlayRoot, 0.0, 0.0, 0.0);
    addHook(overlayRoot, depthTestOffHook, 0);
}

void anchorOverlay(const SceneAssembly& assembly)
{
    const Display& display = *appState.display;
    if (assembly.calendar)
        setPosition(*assembly.calendar, -viewEdgeX(display, -211.0), viewEdgeY(display, 183.0), -140.0);
    if (assembly.clock) {
        if (appState.settings->nearClock)
            setPosition(*assembly.clock, -viewEdgeX(display, -70.0), viewEdgeY(display, -70.0), 30.0);
        else
            setPosition(*assembly.clock, -viewEdgeX(display, -170.0), viewEdgeY(display, -170.0), -70.0);
    }
    if (assembly.frameRate)
        setPosition(*assembly.frameRate, viewEdgeX(display, -100.0) + 5.0, -2.5 - viewEdgeY(display, -100.0),
                    0.0);
}
