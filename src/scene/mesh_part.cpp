// Reading models and drawing their parts. A model entry is read in two passes: first every part's
// layout is checked against the entry's bytes with the bounded cursor (name length, terminated
// name, header, material, triangle count, the three arrays), and only when the whole model fits
// are the textures taken, so a damaged model gives no parts and holds no texture. The parts keep
// pointers into the pack's bytes; nothing is copied. Transparent parts are not drawn at once but
// queued with the modelview matrix and the render state of the moment, and drawn after all opaque
// geometry with depth writes off.
#include "scene/mesh_part.h"

#include "resources/byte_cursor.h"
#include "resources/pack_texture.h"
#include "scene/scene_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

constexpr size_t kHeaderBytes = 80;
constexpr size_t kMaterialBytes = 60;
constexpr size_t kPositionBytes = 72; // per triangle: 3 vertices x (x, y, z) doubles
constexpr size_t kNormalBytes = 72;
constexpr size_t kTexCoordBytes = 48; // per triangle: 3 vertices x (s, t) doubles
// Name length (4) + at least a terminator (1) + header + material + triangle count (4) + reserved (1).
constexpr size_t kSmallestPartBytes = 4 + 1 + kHeaderBytes + kMaterialBytes + 4 + 1;

struct Material {
    bool alphaTest = false;
    bool transparent = false;
    float ambient[4] = {};
    float diffuse[4] = {};
    float specular[4] = {};
    float shininess = 0.0f;
};

// The 60-byte block: two flags, two bytes of padding, 13 floats, four bytes of padding; the
// caller has checked that all of it is there.
Material readMaterial(const unsigned char* block)
{
    Material m;
    ByteCursor cursor = makeCursor(block, kMaterialBytes);
    uint8_t flag = 0;
    readU8(cursor, flag);
    m.alphaTest = flag != 0;
    readU8(cursor, flag);
    m.transparent = flag != 0;
    skip(cursor, 2);
    for (float* colour : {m.ambient, m.diffuse, m.specular})
        for (int i = 0; i < 4; ++i)
            readF32(cursor, colour[i]);
    readF32(cursor, m.shininess);
    return m;
}

const char* nameOf(const MeshPart& part)
{
    return reinterpret_cast<const char*>(part.textureName);
}

bool isDynamicName(const char* name)
{
    return name[0] != '\0' && name[1] == '#';
}

// The box around the part's vertices; told when it has vertices and all of them are finite.
void findBox(MeshPart& part)
{
    part.boxTold = part.vertices && part.triangleCount > 0;
    for (int a = 0; a < 3; ++a) {
        part.boxLow[a] = HUGE_VAL;
        part.boxHigh[a] = -HUGE_VAL;
    }
    const int32_t vertexCount = part.boxTold ? part.triangleCount * 3 : 0;
    for (int32_t v = 0; v < vertexCount && part.boxTold; ++v) {
        double xyz[3];
        std::memcpy(xyz, part.vertices + static_cast<size_t>(v) * sizeof xyz, sizeof xyz);
        for (int a = 0; a < 3; ++a) {
            part.boxTold = part.boxTold && std::isfinite(xyz[a]);
            part.boxLow[a] = std::min(part.boxLow[a], xyz[a]);
            part.boxHigh[a] = std::max(part.boxHigh[a], xyz[a]);
        }
    }
}

// Whether the box of the part's model lies wholly outside the view volume under the modelview
// matrix and the current projection: all eight corners beyond one side of the clip volume. A
// box that cannot be told counts as inside.
bool outsideView(const MeshPart& part, const double modelview[16])
{
    if (!part.boxTold)
        return false;
    double projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    double m[16]; // projection x modelview, by columns
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += projection[k * 4 + r] * modelview[c * 4 + k];
            m[c * 4 + r] = sum;
        }
    // The corners beyond each of the six sides of the clip volume: -w <= x, y, z <= w.
    int beyond[6] = {};
    for (int corner = 0; corner < 8; ++corner) {
        const double p[3] = {(corner & 1) ? part.boxHigh[0] : part.boxLow[0],
                             (corner & 2) ? part.boxHigh[1] : part.boxLow[1],
                             (corner & 4) ? part.boxHigh[2] : part.boxLow[2]};
        double clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
        for (int a = 0; a < 3; ++a) {
            beyond[2 * a] += clip[a] > clip[3];
            beyond[2 * a + 1] += clip[a] < -clip[3];
        }
    }
    for (int side : beyond)
        if (side == 8)
            return true;
    return false;
}

// Points the part into the bytes and moves the cursor past it; takes nothing. False when the
// part does not fit in what is left, has a negative count, or its name has no terminator.
bool parsePartLayout(MeshPart& part, ByteCursor& cursor)
{
    int32_t nameLength = 0;
    if (!readI32(cursor, nameLength) || nameLength < 0 || static_cast<size_t>(nameLength) > bytesLeft(cursor))
        return false;
    const unsigned char* name = cursor.data + cursor.pos;
    if (!std::memchr(name, 0, static_cast<size_t>(nameLength)))
        return false;
    skip(cursor, static_cast<size_t>(nameLength));

    if (bytesLeft(cursor) < kHeaderBytes + kMaterialBytes)
        return false;
    const unsigned char* header = cursor.data + cursor.pos;
    skip(cursor, kHeaderBytes);
    const unsigned char* material = cursor.data + cursor.pos;
    skip(cursor, kMaterialBytes);

    int32_t triangles = 0;
    if (!readI32(cursor, triangles) || triangles < 0 || !skip(cursor, 1))
        return false;
    size_t t = static_cast<size_t>(triangles);
    size_t perTriangle = kPositionBytes + kNormalBytes + kTexCoordBytes;
    if (t > bytesLeft(cursor) / perTriangle)
        return false;
    const unsigned char* arrays = cursor.data + cursor.pos;
    skip(cursor, t * perTriangle);

    part.textureName = name;
    part.header = header;
    part.material = material;
    part.triangleCount = triangles;
    part.vertices = arrays;
    part.normals = arrays + t * kPositionBytes;
    part.texCoords = arrays + t * (kPositionBytes + kNormalBytes);
    findBox(part);
    return true;
}

// A name with '#' as its second character is a dynamic texture; anything else is a picture
// entry of the model's own pack.
void acquirePartTexture(MeshPart& part, const std::string& packName)
{
    const char* name = nameOf(part);
    if (isDynamicName(name)) {
        part.textureSource = name;
        part.dynamicTexture = true;
        part.texture = acquireDynamicTexture(sceneState.dynamicTextures, part.textureSource);
    } else {
        part.textureSource = packName;
        part.dynamicTexture = false;
        part.texture = getTexture(sceneState.resourceManager, packName, name);
    }
}

void drawArrays(const MeshPart& part, const Material& m)
{
    glBindTexture(GL_TEXTURE_2D, part.texture);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.shininess);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient);
    glVertexPointer(3, GL_DOUBLE, 0, part.vertices);
    glNormalPointer(GL_DOUBLE, 0, part.normals);
    glTexCoordPointer(2, GL_DOUBLE, 0, part.texCoords);
    // The count fits: the arrays were checked to lie inside an entry of at most 4 GiB.
    glDrawArrays(GL_TRIANGLES, 0, 3 * part.triangleCount);
}

// The lights the transparent pass may re-enable: GL_LIGHT1 onwards, as many as the driver has.
int recordableLights()
{
    GLint maxLights = kLightCount;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    return std::min(kLightCount, std::max(0, static_cast<int>(maxLights) - 1));
}

void setCapability(GLenum capability, bool enabled)
{
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

// With on, switches to the state a queued part was recorded with (depth test, normalize, lighting
// and its lights, alpha test, blending for a transparent part); without, switches back to the
// frame's own.
void setRecordedState(const MeshPart& part, bool alphaTest, bool blended, bool on)
{
    if (!part.savedDepthTest)
        setCapability(GL_DEPTH_TEST, !on);
    if (part.savedNormalize)
        setCapability(GL_NORMALIZE, on);
    if (part.savedLighting) {
        setCapability(GL_LIGHTING, on);
        // Only lights the driver has were recorded as on.
        for (size_t i = 0; i < std::size(part.savedLights); ++i)
            if (part.savedLights[i])
                setCapability(static_cast<GLenum>(GL_LIGHT1 + i), on);
    }
    if (alphaTest)
        setCapability(GL_ALPHA_TEST, on);
    if (blended)
        setCapability(GL_BLEND, on);
}

void drawDeferredPart(const MeshPart& part)
{
    Material m = readMaterial(part.material);
    setRecordedState(part, m.alphaTest, m.transparent, true);
    glLoadMatrixd(part.savedModelview);
    drawArrays(part, m);
    setRecordedState(part, m.alphaTest, m.transparent, false);
}

// The model's parts, their layouts read and checked, no texture taken; none when the entry is
// missing or any part does not fit.
std::vector<MeshPart*> readPartLayouts(EntryBytes entry)
{
    std::vector<MeshPart*> parts;
    if (!entry.data)
        return parts;

    ByteCursor cursor = makeCursor(entry.data, entry.size);
    uint8_t prefix = 0;
    int32_t count = 0;
    if (!readU8(cursor, prefix) || (prefix == 0xFF && !skip(cursor, 4)) || !readI32(cursor, count) ||
        count < 0 || static_cast<size_t>(count) > bytesLeft(cursor) / kSmallestPartBytes)
        return parts;

    // Every part must fit before any texture is taken.
    parts.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        MeshPart* part = new MeshPart;
        parts.push_back(part);
        if (!parsePartLayout(*part, cursor)) {
            for (MeshPart* p : parts)
                delete p;
            parts.clear();
            return parts;
        }
    }
    return parts;
}

} // namespace

std::vector<MeshPart*> readModel(const std::string& packName, const std::string& entryName)
{
    std::vector<MeshPart*> parts =
        readPartLayouts(getEntryBytes(sceneState.resourceManager, packName, entryName));
    for (MeshPart* part : parts)
        acquirePartTexture(*part, packName);
    return parts;
}

void decodeModelPictureAhead(const std::string& packName, const std::string& entryName)
{
    PackFile& pack = *acquirePack(sceneState.resourceManager, packName);
    std::vector<MeshPart*> parts = readPartLayouts(findEntryBytes(pack, entryName));
    for (const MeshPart* part : parts) {
        if (!isDynamicName(nameOf(*part))) {
            decodeEntryPictureAhead(pack, nameOf(*part));
            break;
        }
    }
    for (MeshPart* part : parts)
        delete part; // no texture was taken
}

void destroyMeshPart(MeshPart* part)
{
    if (!part)
        return;
    // Only a part whose layout was read holds a texture reference.
    if (part->textureName) {
        if (part->dynamicTexture)
            releaseDynamicTexture(sceneState.dynamicTextures, part->textureSource);
        else
            releaseTexture(sceneState.resourceManager, part->textureSource, part->texture);
    }
    // A part never outlives the frame it was queued in, but drop it from the queue to be sure.
    std::vector<MeshPart*>& queue = sceneState.transparentQueue;
    queue.erase(std::remove(queue.begin(), queue.end(), part), queue.end());
    delete part;
}

void drawMeshPart(MeshPart& part)
{
    Material m = readMaterial(part.material);
    double modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    if (sceneState.skipPartsOutsideView && outsideView(part, modelview)) {
        ++sceneState.partsLeftOut;
        return;
    }
    if (m.transparent || sceneState.deferOpaqueParts) {
        std::copy(modelview, modelview + 16, part.savedModelview);
        part.savedDepthTest = glIsEnabled(GL_DEPTH_TEST);
        part.savedNormalize = glIsEnabled(GL_NORMALIZE);
        part.savedLighting = glIsEnabled(GL_LIGHTING);
        if (part.savedLighting) {
            int lights = recordableLights();
            for (int i = 0; i < kLightCount; ++i)
                part.savedLights[i] = i < lights && glIsEnabled(static_cast<GLenum>(GL_LIGHT1 + i));
        }
        sceneState.transparentQueue.push_back(&part);
        return;
    }
    if (sceneState.partDrawn)
        sceneState.partDrawn(part);
    if (m.alphaTest)
        glEnable(GL_ALPHA_TEST);
    drawArrays(part, m);
    if (m.alphaTest)
        glDisable(GL_ALPHA_TEST);
}

void drawQueuedPart(const MeshPart& part)
{
    drawDeferredPart(part);
}

void drawTransparent()
{
    glDepthMask(GL_FALSE);
    for (MeshPart* part : sceneState.transparentQueue)
        drawDeferredPart(*part);
    glDepthMask(GL_TRUE);
    sceneState.transparentQueue.clear();
}
