// Models read from fixture packs and drawn under a real GL context: both prefixes, dynamic and
// pack texture names, shared textures, empty parts, missing and damaged entries (no parts, every
// reference given back), the transparent pass's saved state and restored baseline, and parts
// appearing at their projected place.
#include "resources/byte_writer.h"
#include "scene/model_writer.h"
#include "scene/scene_node.h"
#include "shell/app_state.h"
#include "support/fixture_pack.h"
#include "support/gl_window.h"
#include "support/png_writer.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kPack = "models.pak";
const char* const kFire = "x#Fire16,16";
const char* const kPlasma = "x#Plasma8,8,1,2,3";

int packRefs(const std::string& pack)
{
    const ResourceManager& rm = sceneState.resourceManager;
    for (size_t i = 0; i < rm.packNames.size(); ++i)
        if (rm.packNames[i] == pack)
            return rm.packCounts[i];
    return 0;
}

PackFile* openPack(const std::string& pack)
{
    const ResourceManager& rm = sceneState.resourceManager;
    for (size_t i = 0; i < rm.packNames.size(); ++i)
        if (rm.packNames[i] == pack)
            return rm.packs[i];
    return nullptr;
}

int pictureRefs(const std::string& pack, const std::string& entry)
{
    PackFile* file = openPack(pack);
    if (!file)
        return 0;
    for (size_t i = 0; i < file->names.size(); ++i)
        if (file->names[i] == entry)
            return file->textureCounts[i];
    return 0;
}

int dynamicRefs(const std::string& name)
{
    const DynamicTextureManager& dt = sceneState.dynamicTextures;
    for (size_t i = 0; i < dt.names.size(); ++i)
        if (dt.names[i] == name)
            return dt.counts[i];
    return 0;
}

ModelMaterial material(bool transparent = false, bool alphaTest = false)
{
    ModelMaterial m;
    m.transparent = transparent;
    m.alphaTest = alphaTest;
    return m;
}

ModelPartSource quad(const std::string& texture, const ModelMaterial& m = material())
{
    return makeQuadPart(texture, -1.0, -1.0, 1.0, 1.0, m);
}

ModelPartSource emptyPart(const std::string& texture)
{
    ModelPartSource part;
    part.textureName = texture;
    return part;
}

void putI32(std::vector<unsigned char>& bytes, size_t at, int32_t value)
{
    storeU32(&bytes[at], static_cast<uint32_t>(value));
}

// Bytes of one part: 4 + N + 80 + 60 + 4 + 1 + 192 T.
size_t partSize(const ModelPartSource& part)
{
    return 149 + part.textureName.size() + 1 + 192 * (part.vertices.size() / 3);
}

struct ModelFixture : ::testing::Test {
    TempDir dir;
    GlTestWindow window;
    std::vector<PackEntrySource> entries;

    void SetUp() override
    {
        entries = {
            {"red", solidPngRgba(4, 4, 255, 0, 0)},
            {"green", solidPngRgba(4, 4, 0, 255, 0)},
            {"white", solidPngRgba(4, 4, 255, 255, 255)},
            {"halfred", solidPngRgba(4, 4, 255, 0, 0, 128)},
            {"halfblue", solidPngRgba(4, 4, 0, 0, 255, 128)},
            {"#r", solidPngRgba(4, 4, 255, 0, 0)},
            {kFire, solidPngRgba(4, 4, 1, 2, 3)}, // a picture that a dynamic name must not reach
        };
        setBaseDirectory(sceneState.resourceManager, dir.path + "/");
        sceneState.currentTicks = 0;
    }
    void addModel(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        entries.push_back({name, bytes});
    }
    void writePack() { writeFixturePack(dir, kPack, entries); }
    void TearDown() override
    {
        EXPECT_TRUE(sceneState.resourceManager.packs.empty()) << "a pack reference was not given back";
        EXPECT_TRUE(sceneState.dynamicTextures.textures.empty()) << "a dynamic texture was not given back";
        sceneState.transparentQueue.clear();
    }
};

} // namespace

TEST_F(ModelFixture, PartCountFollowsEitherPrefix)
{
    std::vector<ModelPartSource> parts = {quad("red"), quad("green")};
    std::vector<unsigned char> withLength = encodeModel(parts, true);
    putI32(withLength, 1, static_cast<int32_t>(0xDEADBEEF)); // any four bytes are read past
    std::vector<unsigned char> otherPrefix = encodeModel(parts, false);
    otherPrefix[0] = 0x07;
    addModel("long", withLength);
    addModel("short", otherPrefix);
    writePack();

    struct Case {
        const char* entry;
        size_t countOffset;
    };
    for (const Case& c : {Case{"long", 5}, Case{"short", 1}}) {
        SCOPED_TRACE(c.entry);
        SceneNode* node = new SceneNode;
        loadModel(*node, kPack, c.entry);
        ASSERT_EQ(node->meshCount, 2);
        EXPECT_TRUE(node->hasModel);
        EntryBytes bytes = findEntryBytes(*openPack(kPack), c.entry);
        const unsigned char* first = bytes.data + c.countOffset + 4;
        const MeshPart& part = *node->meshParts[0]; // texture name "red": N = 4
        // The arrays point into the pack's own bytes.
        EXPECT_EQ(part.textureName, first + 4);
        EXPECT_EQ(part.header, first + 4 + 4);
        EXPECT_EQ(part.material, first + 4 + 4 + 80);
        EXPECT_EQ(part.vertices, first + 149 + 4);
        EXPECT_EQ(part.normals, part.vertices + 2 * 72);
        EXPECT_EQ(part.texCoords, part.vertices + 2 * 144);
        EXPECT_EQ(node->meshParts[1]->textureName, first + partSize(parts[0]) + 4);
        EXPECT_EQ(part.triangleCount, 2);
        EXPECT_NE(part.texture, 0u);
        EXPECT_NE(node->meshParts[1]->texture, part.texture);
        EXPECT_EQ(packRefs(kPack), 3); // the model and two textures
        delete node;
    }
}

TEST_F(ModelFixture, TextureNamesChooseDynamicOrPackTextures)
{
    addModel("mixed", encodeModel({quad(kFire), quad("#r"), quad("red"), quad("red"), emptyPart("nothing")}));
    writePack();
    SceneNode* node = new SceneNode;
    loadModel(*node, kPack, "mixed");
    ASSERT_EQ(node->meshCount, 5);
    const MeshPart& fire = *node->meshParts[0];
    EXPECT_TRUE(fire.dynamicTexture);
    EXPECT_EQ(fire.textureSource, kFire);
    EXPECT_NE(fire.texture, 0u);
    EXPECT_EQ(dynamicRefs(kFire), 1);
    EXPECT_EQ(pictureRefs(kPack, kFire), 0); // the pack is never asked for a '#' name

    const MeshPart& hashFirst = *node->meshParts[1]; // '#' first, not second: a picture
    EXPECT_FALSE(hashFirst.dynamicTexture);
    EXPECT_EQ(hashFirst.textureSource, kPack);
    EXPECT_NE(hashFirst.texture, 0u);
    EXPECT_EQ(pictureRefs(kPack, "#r"), 1);

    // Two parts naming one picture share the texture and hold two references.
    EXPECT_EQ(node->meshParts[2]->texture, node->meshParts[3]->texture);
    EXPECT_EQ(pictureRefs(kPack, "red"), 2);

    // T = 0: the part ends 149 + N bytes after it starts and draws nothing.
    const MeshPart& empty = *node->meshParts[4];
    EXPECT_EQ(empty.triangleCount, 0);
    EXPECT_EQ(empty.texture, 0u); // no such picture: untextured, still counted on the pack
    EXPECT_EQ(packRefs(kPack), 1 + 4);

    loadModel(*node, kPack, "mixed"); // a second load accumulates parts and one more pack name
    EXPECT_EQ(node->meshCount, 10);
    EXPECT_EQ(node->modelPacks.size(), 2u);
    EXPECT_EQ(dynamicRefs(kFire), 2);
    drawNode(*node);
    drawTransparent();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    delete node;
}

TEST_F(ModelFixture, MissingEntryGivesNoPartsButKeepsThePackReference)
{
    writePack();
    SceneNode* node = new SceneNode;
    loadModel(*node, kPack, "absent");
    EXPECT_TRUE(node->hasModel);
    EXPECT_EQ(node->meshCount, 0);
    EXPECT_EQ(packRefs(kPack), 1);
    delete node;
}

TEST_F(ModelFixture, DamagedModelsGiveNoPartsAndHoldNothing)
{
    // A healthy model whose first part takes a dynamic texture and a picture would be taken
    // by the second: damage in the second part must leave neither behind.
    std::vector<ModelPartSource> parts = {quad(kPlasma), quad("red")};
    const std::vector<unsigned char> good = encodeModel(parts);
    const size_t second = 5 + partSize(parts[0]);        // start of the second part
    const size_t secondName = second + 4;                // its name "red\0"
    const size_t secondCount = secondName + 4 + 80 + 60; // its triangle count
    using Bytes = std::vector<unsigned char>;
    auto with = [&](size_t at, int32_t value) {
        Bytes b = good;
        putI32(b, at, value);
        return b;
    };
    auto cut = [&](size_t size) { return Bytes(good.begin(), good.begin() + static_cast<long>(size)); };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes noTerminator = good;
    noTerminator[secondName + 3] = 'x';
    Bytes shortLengthPrefix = {0xFF, 0, 0, 0};
    const std::vector<Case> cases = {
        {"empty entry", Bytes()},
        {"length prefix cut short", shortLengthPrefix},
        {"part count cut short", cut(3)},
        {"negative part count", with(1, -1)},
        {"one part more than present", with(1, 3)},
        {"huge part count", with(1, 0x7FFFFFFF)},
        {"last byte missing", cut(good.size() - 1)},
        {"cut inside the second name", cut(secondName + 2)},
        {"cut inside the second header", cut(secondName + 4 + 40)},
        {"negative name length", with(second, -4)},
        {"zero name length", with(second, 0)},
        {"name length past the end", with(second, 1 << 20)},
        {"name without a terminator", noTerminator},
        {"negative triangle count", with(secondCount, -1)},
        {"one triangle more than present", with(secondCount, 3)},
        {"huge triangle count", with(secondCount, 0x7FFFFFFF)},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        addModel("bad" + std::to_string(i), cases[i].bytes);
    addModel("good", good);
    writePack();

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        SceneNode* node = new SceneNode;
        loadModel(*node, kPack, "bad" + std::to_string(i));
        EXPECT_TRUE(node->hasModel);
        EXPECT_EQ(node->meshCount, 0);
        EXPECT_TRUE(node->meshParts.empty());
        EXPECT_EQ(packRefs(kPack), 1); // only the model's own reference
        EXPECT_EQ(pictureRefs(kPack, "red"), 0);
        EXPECT_EQ(dynamicRefs(kPlasma), 0);
        drawNode(*node);
        delete node;
        EXPECT_EQ(packRefs(kPack), 0);
    }
    // The undamaged model reads, so the cases above fail for their damage alone.
    SceneNode* node = new SceneNode;
    loadModel(*node, kPack, "good");
    EXPECT_EQ(node->meshCount, 2);
    EXPECT_EQ(dynamicRefs(kPlasma), 1);
    EXPECT_EQ(pictureRefs(kPack, "red"), 1);
    delete node;
}

namespace {

// Window position of a point under the given modelview matrix and the window's projection.
void project(const double modelview[16], double x, double y, double z, int& wx, int& wy)
{
    double projection[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double px = 0, py = 0, pz = 0;
    gluProject(x, y, z, modelview, projection, viewport, &px, &py, &pz);
    wx = static_cast<int>(px);
    wy = static_cast<int>(py);
}

void expectPixel(int x, int y, int r, int g, int b, const char* what)
{
    unsigned char rgba[4];
    readPixel(x, y, rgba);
    EXPECT_NEAR(rgba[0], r, 3) << what;
    EXPECT_NEAR(rgba[1], g, 3) << what;
    EXPECT_NEAR(rgba[2], b, 3) << what;
}

// Kills the tree and traverses it until it is dead, as the frame loop takes a tree down, then
// deletes the root.
void takeDownTree(SceneNode* root)
{
    kill(*root);
    while (!root->dead) {
        glLoadIdentity();
        drawNode(*root);
    }
    delete root;
}

void lightTwoHook(int stage, int)
{
    if (stage == 1) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT2);
    } else if (stage == 2) {
        glDisable(GL_LIGHT2);
        glDisable(GL_LIGHTING);
    }
}

} // namespace

TEST_F(ModelFixture, TransparentPassDrawsWithTheSavedStateAndRestoresTheBaseline)
{
    addModel("opaque_green", encodeModel({makeQuadPart("green", -4, -1, 0, 1, material())}));
    addModel("clear_red", encodeModel({makeQuadPart("red", -4, -2, 0, 2, material(true))}));
    addModel("clear_white", encodeModel({makeQuadPart("white", 1, -1, 3, 1, material(true))}));
    writePack();

    // Light 2 gives only blue ambient light: a part lit by it is blue, unlit it would be white.
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightfv(GL_LIGHT2, GL_AMBIENT, blue);
    glLightfv(GL_LIGHT2, GL_DIFFUSE, black);
    glLightfv(GL_LIGHT2, GL_SPECULAR, black);

    SceneNode* root = new SceneNode;
    SceneNode* front = new SceneNode; // opaque, nearer than the red part
    setPosition(*front, 0, 0, -10);
    loadModel(*front, kPack, "opaque_green");
    SceneNode* behind = new SceneNode; // transparent, further away, depth test off
    setPosition(*behind, 0, 0, -20);
    loadModel(*behind, kPack, "clear_red");
    addHook(*behind, depthTestOffHook, 0);
    SceneNode* lit = new SceneNode;
    setPosition(*lit, 0, 0, -10);
    loadModel(*lit, kPack, "clear_white");
    addHook(*lit, lightTwoHook, 0);
    addChild(*root, front);
    addChild(*root, behind);
    addChild(*root, lit);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    drawNode(*root);
    ASSERT_EQ(sceneState.transparentQueue.size(), 2u);
    const MeshPart& red = *behind->meshParts[0];
    EXPECT_FALSE(red.savedDepthTest);
    EXPECT_FALSE(red.savedLighting);
    const MeshPart& white = *lit->meshParts[0];
    EXPECT_TRUE(white.savedDepthTest);
    EXPECT_TRUE(white.savedLighting);
    EXPECT_TRUE(white.savedLights[1]); // GL_LIGHT1 + 1
    EXPECT_FALSE(white.savedLights[0]);
    drawTransparent();

    double atDepth10[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
    int x, y;
    project(atDepth10, -1, 0, 0, x, y);
    expectPixel(x, y, 255, 0, 0, "the red part drawn over the nearer green one, depth test off");
    project(atDepth10, -3.5, 0, 0, x, y);
    expectPixel(x, y, 0, 255, 0, "the opaque green part");
    project(atDepth10, 2, 0, 0, x, y);
    expectPixel(x, y, 0, 0, 255, "the white part lit blue by the saved light");

    EXPECT_TRUE(sceneState.transparentQueue.empty());
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_TRUE(depthMask);
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    takeDownTree(root);
}

TEST_F(ModelFixture, OpaqueTransparentAndAlphaTestedPartsAtTheirProjectedPlace)
{
    addModel("three", encodeModel({
                          makeQuadPart("green", -3, -1, -1, 1, material()),
                          makeQuadPart("halfred", -1, -1, 1, 1, material(true)),
                          makeQuadPart("halfblue", 1, -1, 3, 1, material(false, true)),
                      }));
    writePack();
    SceneNode* node = new SceneNode;
    setPosition(*node, 0.5, 1.0, -12);
    setRotation(*node, 0, 0, 30);
    loadModel(*node, kPack, "three");

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    drawNode(*node);
    drawTransparent();

    glLoadIdentity();
    glTranslated(0.5, 1.0, -12);
    glRotated(30, 0, 0, 1);
    double modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    int x, y;
    project(modelview, -2, 0, 0, x, y);
    expectPixel(x, y, 0, 255, 0, "opaque part");
    project(modelview, 0, 0, 0, x, y);
    expectPixel(x, y, 128, 0, 0, "transparent part blended over the black background");
    project(modelview, 2, 0, 0, x, y);
    expectPixel(x, y, 0, 0, 0, "alpha-tested part with alpha 0.5 is not drawn");
    project(modelview, 0, 3, 0, x, y);
    expectPixel(x, y, 0, 0, 0, "outside the model");
    delete node;
}

namespace {

int partsDrawnAtOnce = 0;
void countPartDrawn(const MeshPart&)
{
    ++partsDrawnAtOnce;
}

} // namespace

// A part whose box lies wholly beyond one side of the view (left, above, behind the eye, past
// the far plane) is neither drawn nor queued; one that reaches into the view is, and so is one
// whose box cannot be told (a vertex that is not a number). With the skipping off, every part
// is drawn.
TEST_F(ModelFixture, PartsWhollyOutsideTheViewAreNotDrawn)
{
    ModelPartSource notANumber = makeQuadPart("green", -60, -1, -40, 1, material());
    notANumber.vertices[0].position[0] = std::nan("");
    addModel("left", encodeModel({makeQuadPart("green", -60, -1, -40, 1, material())}));
    addModel("above", encodeModel({makeQuadPart("green", -1, 40, 1, 60, material())}));
    addModel("across", encodeModel({makeQuadPart("green", -60, -1, 0, 1, material())}));
    addModel("see_through_left", encodeModel({makeQuadPart("halfred", -60, -1, -40, 1, material(true))}));
    addModel("see_through_across", encodeModel({makeQuadPart("halfred", -60, -1, 0, 1, material(true))}));
    addModel("not_a_number", encodeModel({notANumber}));
    writePack();
    struct Case {
        const char* model;
        double z; // the node's depth; the view reaches from 0.1 to 250 in front of the eye
        bool skip;
        bool drawn;
    };
    const Case cases[] = {
        {"left", -12, true, false},
        {"above", -12, true, false},
        {"left", 5, true, false},      // behind the eye
        {"across", 5, true, false},    // behind the eye, even where it spans the view's width
        {"across", -300, true, false}, // past the far plane
        {"across", -12, true, true},
        {"see_through_left", -12, true, false},
        {"see_through_across", -12, true, true},
        {"not_a_number", -12, true, true},
        {"left", -12, false, true},
        {"see_through_left", -12, false, true},
    };
    sceneState.partDrawn = countPartDrawn;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " at z " + std::to_string(c.z) +
                     (c.skip ? "" : ", skipping off"));
        SceneNode* node = new SceneNode;
        setPosition(*node, 0, 0, c.z);
        loadModel(*node, kPack, c.model);
        sceneState.skipPartsOutsideView = c.skip;
        partsDrawnAtOnce = 0;
        const uint32_t leftOut = sceneState.partsLeftOut;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        drawNode(*node);
        const size_t queued = sceneState.transparentQueue.size();
        drawTransparent();
        EXPECT_EQ(partsDrawnAtOnce + static_cast<int>(queued), c.drawn ? 1 : 0);
        EXPECT_EQ(sceneState.partsLeftOut - leftOut, c.drawn ? 0u : 1u);
        if (c.drawn && std::string(c.model) == "across") {
            glLoadIdentity();
            glTranslated(0, 0, c.z);
            double modelview[16];
            glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
            int x, y;
            project(modelview, -0.5, 0, 0, x, y);
            expectPixel(x, y, 0, 255, 0, "the part's side in the view");
        }
        delete node;
    }
    sceneState.partDrawn = nullptr;
    sceneState.skipPartsOutsideView = true;
}

// The content generator cuts each blended quad of the overlay down to the ink of its picture.
// Drawn on a multisampled window, the cut quad of the installed packs puts the same pixels on the
// screen as the whole sheet it came from (up to a level of rounding), with the picture at one,
// two and four texels a pixel and off the pixel grid.
TEST(CutOverlayQuad, DrawsTheSamePixelsAsItsWholeSheet)
{
    struct Sheet {
        const char* pack;
        const char* model;
        double x0, y0, x1, y1;
        double unitsPerTexel; // across
    };
    const Sheet sheets[] = {
        {"calendar.pak", "1", -4.0, -4.0, 4.0, 4.0, 8.0 / 64},
        {"calendar.pak", "null", -4.0, -4.0, 4.0, 4.0, 8.0 / 16},
        {"clock.pak", "0", -2.2, -1.0, 2.2, 7.0, 4.4 / 64},
        {"utils.pak", "fps", -5.0, -1.6, 0.0, 1.6, 5.0 / 64},
    };
    const int size = 128;
    TempDir dir;
    GlTestWindow window(size, size, true);
    setBaseDirectory(sceneState.resourceManager, dir.path + "/");
    const double unitsPerPixelAtOne = 2.0 * std::tan(22.5 * 3.14159265358979323846 / 180.0) / size;
    for (const Sheet& sheet : sheets) {
        std::string problem;
        PackFile* installed = loadPack(std::string(SYLVARA_INSTALL_TREE) + "/" + sheet.pack, &problem);
        ASSERT_NE(installed, nullptr) << problem;
        const std::string picture = std::string(sheet.model) + ".png";
        EntryBytes cut = findEntryBytes(*installed, sheet.model);
        EntryBytes pixels = findEntryBytes(*installed, picture);
        ASSERT_TRUE(cut.data && pixels.data) << sheet.model;
        ModelMaterial blended;
        blended.transparent = true;
        writeFixturePack(dir, "sheet.pak",
                         {{"cut", std::vector<unsigned char>(cut.data, cut.data + cut.size)},
                          {picture, std::vector<unsigned char>(pixels.data, pixels.data + pixels.size)},
                          {"whole", encodeModel({makeQuadPart(picture, sheet.x0, sheet.y0, sheet.x1, sheet.y1,
                                                              blended)})}});
        destroyPack(installed);

        for (double texelsPerPixel : {1.0, 2.0, 4.0}) {
            double depth = sheet.unitsPerTexel * texelsPerPixel / unitsPerPixelAtOne;
            if (depth > 240.0) // past the far plane
                continue;
            std::vector<unsigned char> shown[2];
            for (int which = 0; which < 2; ++which) {
                SceneNode* node = new SceneNode;
                loadModel(*node, "sheet.pak", which == 0 ? "whole" : "cut");
                setPosition(*node, 0.37 * sheet.unitsPerTexel, -0.21 * sheet.unitsPerTexel, -depth);
                glClearColor(0.2f, 0.35f, 0.5f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                glLoadIdentity();
                drawNode(*node);
                drawTransparent();
                shown[which] = readWindow(size, size);
                takeDownTree(node);
            }
            int largest = 0;
            size_t inked = 0;
            for (size_t i = 0; i < shown[0].size(); i += 4) {
                for (size_t k = 0; k < 3; ++k)
                    largest = std::max(largest, std::abs(shown[0][i + k] - shown[1][i + k]));
                inked += shown[0][i] != shown[0][0] || shown[0][i + 1] != shown[0][1];
            }
            EXPECT_LE(largest, 1) << sheet.model << " at " << texelsPerPixel << " texels a pixel";
            EXPECT_GT(inked, 0u) << sheet.model << ": the sheet should show something";
        }
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(sceneState.resourceManager.packs.empty());
}
