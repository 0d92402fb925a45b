// The scene is built once, after the display is open (the overlay anchors need its
// projection) and before the first frame. Two trees: sceneRoot holds the background far away
// and a lit group with the leaf spawner above the top edge of the view; overlayRoot, drawn
// after it with the depth test off, holds the calendar, clock and frame-rate read-out that
// the settings ask for. Each overlay node is anchored on the view's edges at its own depth
// (viewEdgeX/viewEdgeY scale with the depth), so it keeps its corner on any aspect ratio;
// the builders then move their faces inward from that anchor.
//
// The geometry was composed for screens from 5:4 to 21:9, and there it is kept exactly. Beyond
// that range the background grows (uniformly, cropping) until it covers the view, the leaves'
// start grid widens with a view wider than 21:9, and each overlay keeps the margins it has at
// the nearer end of the range, shrinking about its corner when it would take more than a set
// share of the overlay area. The overlay area is the window, or the primary monitor of a
// screen made of several; there the overlay is laid out as on a screen of that monitor's size.
#include "shell/scene_assembly.h"

#include "content/calendar.h"
#include "content/clock.h"
#include "content/start_animation.h"
#include "content/frame_rate.h"
#include "content/leaves.h"
#include "display/display.h"
#include "scene/scene_node.h"
#include "shell/app_state.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kRunOnce = -1.0; // the builders run in the node's first frame only

constexpr double kBackgroundScale = 2.15;
constexpr double kBackgroundDepth = 200.0;
constexpr double kCoverMargin = 1.001;        // a hair over the exact cover, against rounding at the edges
constexpr double kNarrowestAspect = 1.25;     // 5:4, width / height
constexpr double kWidestAspect = 64.0 / 27.0; // "21:9" as sold: 2560 x 1080
constexpr double kOverlayShare = 0.6;         // of the overlay area's width (and height) one overlay may take
constexpr double kScaleUnit = 1e6;            // overlayScaleHook's value is the scale in millionths

// How one overlay stands against its corner of the overlay area. Its node sits inward from the
// corner by the distance between the area's edge at the node's depth and at edgeDepthX (or Y),
// plus a margin, all in scene units at the node's depth; the face then covers box around the
// node (in the node's own units, after the builder's own move).
struct OverlayLayout {
    double depth = 0.0; // distance in front of the eye
    int sideX = 1;      // +1 right, -1 left
    int sideY = 1;      // +1 top, -1 bottom
    double edgeDepthX = 0.0;
    double edgeDepthY = 0.0;
    double marginX = 0.0;
    double marginY = 0.0;
    double box[4] = {0.0, 0.0, 0.0, 0.0}; // left, bottom, right, top
};

// The faces' extents, from the artwork: the calendar page around its node, the dial and the
// digital panels after the builders' inward moves, the read-out's label and three digits.
constexpr double kCalendarBox[4] = {-46.5, -45.5, 14.5, 21.5};
constexpr double kAnalogClockBox[4] = {-18.2, 0.1, -0.4, 17.9};
constexpr double kDigitalClockBox[4] = {-19.0, 0.3, -1.0, 7.5};
constexpr double kDigitalClock12Box[4] = {-24.2, 0.3, -1.2, 7.5};
constexpr double kFrameRateBox[4] = {-5.0, -1.7, 4.2, 1.7};

OverlayLayout makeLayout(double depth, int sideX, int sideY, double edgeDepthX, double edgeDepthY,
                         double marginX, double marginY, const double box[4])
{
    OverlayLayout layout;
    layout.depth = depth;
    layout.sideX = sideX;
    layout.sideY = sideY;
    layout.edgeDepthX = edgeDepthX;
    layout.edgeDepthY = edgeDepthY;
    layout.marginX = marginX;
    layout.marginY = marginY;
    std::copy(box, box + 4, layout.box);
    return layout;
}

// Places the overlay for its layout: position, and a uniform scale below 1 when the face is
// shrunk (then overlayScaleHook carries the scale to the node's children). Placed again (the
// window changed size), the node keeps what its builder added to the anchor, in proportion to
// the new scale: the builders move their faces inward by an amount that scales with the node.
void placeOverlay(PlacedOverlay& placed, const Display& display, const OverlayLayout& layout)
{
    SceneNode& node = *placed.node;
    const PixelRect& area = display.overlayArea;
    double width = display.width > 0 ? display.width : 1;
    double height = display.height > 0 ? display.height : 1;
    double areaWidth = area.width > 0 ? area.width : width;
    double areaHeight = area.height > 0 ? area.height : height;
    auto halfWidthAt = [&](double depth) { return -viewEdgeX(display, -depth); };
    auto halfHeightAt = [&](double depth) { return -viewEdgeY(display, -depth); };

    // The corner at the node's depth; the fractions are exactly -1 and 1 for the whole window.
    double cornerPixelX = layout.sideX > 0 ? area.x + areaWidth : area.x;
    double cornerPixelY = layout.sideY > 0 ? area.y : area.y + areaHeight;
    double cornerX = halfWidthAt(layout.depth) * (2.0 * cornerPixelX / width - 1.0);
    double cornerY = halfHeightAt(layout.depth) * (1.0 - 2.0 * cornerPixelY / height);

    // Laid out as on a screen of the area's own size and of an aspect ratio inside the range.
    double areaScale = areaHeight / height;
    double areaAspect = areaWidth / areaHeight;
    double layoutAspect = std::min(std::max(areaAspect, kNarrowestAspect), kWidestAspect);
    // The edge distances below grow with the window's aspect ratio; this makes them the area's.
    double aspectScale = layoutAspect / (width / height);
    double insetX = (halfWidthAt(layout.depth) - halfWidthAt(layout.edgeDepthX)) * aspectScale * areaScale +
                    layout.marginX * areaScale;
    double insetY = (halfHeightAt(layout.depth) - halfHeightAt(layout.edgeDepthY)) * areaScale +
                    layout.marginY * areaScale;
    double scale = areaScale;

    // Shrink about the corner when the face would reach too far into the area.
    double unitsPerPixel = 2.0 * halfHeightAt(layout.depth) / height;
    double reachX = insetX + scale * (layout.sideX > 0 ? -layout.box[0] : layout.box[2]);
    double reachY = insetY + scale * (layout.sideY > 0 ? -layout.box[1] : layout.box[3]);
    double fit = 1.0;
    if (reachX > 0.0)
        fit = std::min(fit, kOverlayShare * areaWidth * unitsPerPixel / reachX);
    if (reachY > 0.0)
        fit = std::min(fit, kOverlayShare * areaHeight * unitsPerPixel / reachY);
    if (fit < 1.0) {
        insetX *= fit;
        insetY *= fit;
        scale *= fit;
    }

    double anchor[3] = {cornerX - layout.sideX * insetX, cornerY - layout.sideY * insetY,
                        100.0 - layout.depth};
    int millionths = std::max(1, static_cast<int>(std::lround(scale * kScaleUnit)));
    double kept = scale != 1.0 ? millionths / kScaleUnit : 1.0;
    double* position = node.transform.translation;
    double ratio = kept / placed.scale;
    setPosition(node, anchor[0] + (position[0] - placed.anchor[0]) * ratio,
                anchor[1] + (position[1] - placed.anchor[1]) * ratio,
                anchor[2] + (position[2] - placed.anchor[2]) * ratio);
    std::copy(anchor, anchor + 3, placed.anchor);
    placed.scale = kept;
    NodeHook* hook = nullptr;
    for (NodeHook& h : node.hooks)
        if (h.callback == overlayScaleHook)
            hook = &h;
    if (kept != 1.0 || hook) {
        setScale(node, kept, kept, kept);
        if (hook)
            hook->value = millionths;
        else
            addHook(node, overlayScaleHook, millionths);
    }
}

// Each overlay's layout for the settings of this run.
OverlayLayout calendarLayout()
{
    return makeLayout(240.0, 1, 1, 211.0, 183.0, 0.0, 0.0, kCalendarBox);
}

OverlayLayout clockLayout(const Settings& settings)
{
    double depth = settings.nearClock ? 70.0 : 170.0;
    const double* box = settings.analogClock ? kAnalogClockBox
                        : settings.clock24h  ? kDigitalClockBox
                                             : kDigitalClock12Box;
    return makeLayout(depth, 1, -1, depth, depth, 0.0, 0.0, box);
}

OverlayLayout frameRateLayout()
{
    return makeLayout(100.0, -1, 1, 100.0, 100.0, 5.0, 2.5, kFrameRateBox);
}

// The half-extents of a model's x and y around its origin: the smaller side of each, so that a
// scale covering them covers both sides. False when the model has no geometry.
bool modelReach(const SceneNode& node, double& reachX, double& reachY)
{
    double lowX = 0.0, highX = 0.0, lowY = 0.0, highY = 0.0;
    bool any = false;
    for (const MeshPart* part : node.meshParts) {
        if (!part || !part->vertices)
            continue;
        for (int32_t i = 0; i < part->triangleCount * 3; ++i) {
            double xyz[3];
            std::memcpy(xyz, part->vertices + i * sizeof(xyz), sizeof(xyz));
            lowX = any ? std::min(lowX, xyz[0]) : xyz[0];
            highX = any ? std::max(highX, xyz[0]) : xyz[0];
            lowY = any ? std::min(lowY, xyz[1]) : xyz[1];
            highY = any ? std::max(highY, xyz[1]) : xyz[1];
            any = true;
        }
    }
    reachX = std::min(-lowX, highX);
    reachY = std::min(-lowY, highY);
    return any && reachX > 0.0 && reachY > 0.0;
}

// The background's scale: as composed, or larger when the view is wider (or taller) than the
// picture at that scale, so that it covers the view without distortion.
double backgroundScale(const SceneNode& background, const Display& display)
{
    // Composed to cover every view inside the range: there it stays as it is.
    double aspect = -viewEdgeX(display, -1.0) / -viewEdgeY(display, -1.0);
    if (aspect >= kNarrowestAspect && aspect <= kWidestAspect)
        return kBackgroundScale;
    double reachX = 0.0, reachY = 0.0;
    if (!modelReach(background, reachX, reachY))
        return kBackgroundScale;
    double needed = std::max(-viewEdgeX(display, -kBackgroundDepth) / reachX,
                             -viewEdgeY(display, -kBackgroundDepth) / reachY);
    return needed > kBackgroundScale ? needed * kCoverMargin : kBackgroundScale;
}

// Whether the background, as scaled, fills the whole view: every part of it opaque (neither
// blended nor alpha-tested) and its geometry reaching past the view's edges at its depth.
bool backgroundCovers(const SceneNode& background, const Display& display)
{
    if (background.meshParts.empty())
        return false;
    for (const MeshPart* part : background.meshParts)
        if (!part || !part->material || part->material[0] != 0 || part->material[1] != 0)
            return false;
    double reachX = 0.0, reachY = 0.0;
    if (!modelReach(background, reachX, reachY))
        return false;
    double scale = background.transform.scaled ? background.transform.scale[0] : 1.0;
    return reachX * scale >= -viewEdgeX(display, -kBackgroundDepth) &&
           reachY * scale >= -viewEdgeY(display, -kBackgroundDepth);
}

// The leaves' start grid in thousandths of its width as composed: wider only for views wider
// than 21:9, across which it spreads as across a 21:9 view.
int leafSpread(const Display& display)
{
    double aspect = -viewEdgeX(display, -1.0) / -viewEdgeY(display, -1.0);
    if (!(aspect > kWidestAspect))
        return 0;
    return static_cast<int>(std::lround(1000.0 * aspect / kWidestAspect));
}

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

void overlayScaleHook(int stage, int value)
{
    if (stage == kBeforeChild) {
        double scale = value / kScaleUnit;
        glPushMatrix();
        glScaled(scale, scale, scale);
    } else if (stage == kAfterChild) {
        glPopMatrix();
    }
}

void chooseBackground(SceneAssembly& assembly)
{
    for (const char* name : {"fon1", "fon2", "fon3"})
        addName(assembly.backgroundNames, name);
    assembly.backgroundName = pickName(assembly.backgroundNames);
}

void buildScene(SceneAssembly& assembly)
{
    const Settings& settings = *appState.settings;
    const Display& display = *appState.display;

    appState.sceneRoot = new SceneNode;
    appState.overlayRoot = new SceneNode;
    SceneNode& sceneRoot = *appState.sceneRoot;
    SceneNode& overlayRoot = *appState.overlayRoot;

    setupLights();

    for (const char* name :
         {"list11", "list12", "list13", "list21", "list22", "list23", "list31", "list32", "list33"})
        addName(contentState.leafNames, name);
    if (!assembly.backgroundName)
        chooseBackground(assembly);

    SceneNode* background = new SceneNode;
    assembly.background = background;
    loadModel(*background, "main.pak", assembly.backgroundName);
    setPosition(*background, 0.0, 0.0, -100.0);
    double coverScale = backgroundScale(*background, display);
    setScale(*background, coverScale, coverScale, coverScale);
    setRotation(*background, 0.0, 180.0, 180.0);
    // Nothing lies behind the background and everything in front is nearer, so it is drawn
    // without the depth test (and so without depth writes): the same picture, and the frame's
    // largest fill saves a depth read and write for every sample of the screen.
    addHook(*background, depthTestOffHook, 0);
    // Drawn from a copy of itself once it has been drawn: the same picture, a far cheaper fill.
    appState.backgroundCache = BackgroundCache();
    addHook(*background, backgroundCacheHook, 0);
    addChild(sceneRoot, background);
    appState.backgroundCoversView = backgroundCovers(*background, display);

    SceneNode* litGroup = new SceneNode;
    addHook(*litGroup, lightingOnHook, 0);
    addChild(sceneRoot, litGroup);

    SceneNode* spawner = new SceneNode;
    assembly.spawner = spawner;
    loadModel(*spawner, "debug.pak", "ort");
    setRotation(*spawner, 90.0, 90.0, 0.0);
    setPosition(*spawner, 0.0, 70.0, 0.0);
    startEndless(*spawner, spawnLeaf, leafSpread(display));
    addChild(*litGroup, spawner);

    if (settings.showCalendar) {
        SceneNode* calendar = new SceneNode;
        assembly.calendar.node = calendar;
        placeOverlay(assembly.calendar, display, calendarLayout());
        startSingleAnimation(*calendar, kRunOnce, buildCalendar, settings.russianCalendar ? 0 : 1);
        addChild(overlayRoot, calendar);
    }

    if (settings.showClock) {
        SceneNode* clock = new SceneNode;
        assembly.clock.node = clock;
        placeOverlay(assembly.clock, display, clockLayout(settings));
        ClockFace face = settings.clock24h ? kTwentyFourHourFace : kTwelveHourFace;
        if (settings.analogClock)
            startSingleAnimation(*clock, kRunOnce, buildAnalogClock, 0);
        else
            startSingleAnimation(*clock, kRunOnce, buildDigitalClock, face);
        addChild(overlayRoot, clock);
    }

    if (settings.showFrameRate) {
        SceneNode* frameRate = new SceneNode;
        assembly.frameRate.node = frameRate;
        placeOverlay(assembly.frameRate, display, frameRateLayout());
        loadModel(*frameRate, "utils.pak", "fps");
        startEndless(*frameRate, updateFrameRate, 0);
        addChild(overlayRoot, frameRate);
    }

    setPosition(overlayRoot, 0.0, 0.0, 0.0);
    addHook(overlayRoot, depthTestOffHook, 0);
    appState.overlayCache = &assembly.overlayCache;
}

void fitSceneToDisplay(SceneAssembly& assembly)
{
    const Display& display = *appState.display;
    if (assembly.background) {
        double coverScale = backgroundScale(*assembly.background, display);
        setScale(*assembly.background, coverScale, coverScale, coverScale);
        appState.backgroundCoversView = backgroundCovers(*assembly.background, display);
    }
    if (assembly.spawner && !assembly.spawner->animator.animations.empty())
        assembly.spawner->animator.animations[0].axis = leafSpread(display);
    if (assembly.calendar.node)
        placeOverlay(assembly.calendar, display, calendarLayout());
    if (assembly.clock.node)
        placeOverlay(assembly.clock, display, clockLayout(*appState.settings));
    if (assembly.frameRate.node)
        placeOverlay(assembly.frameRate, display, frameRateLayout());
}
