// Models: a pack entry holding textured, material-coloured triangle lists. Mesh parts point
// straight into the entry's bytes (never copied), which the loading node keeps alive through
// its pack reference. Opaque parts draw at once; transparent parts are queued with a snapshot
// of the render state and drawn at the end of the frame with depth writes off.
#pragma once

#include <GL/gl.h>
#include <cstdint>
#include <string>
#include <vector>

// How many lights, GL_LIGHT1 onwards, a queued transparent part records and switches back on.
constexpr int kLightCount = 8;

struct MeshPart {
    const unsigned char* header = nullptr; // 80 bytes, not interpreted
    // 60 bytes: alphaTest, transparent, ambient, diffuse, specular, shininess
    const unsigned char* material = nullptr;
    bool savedDepthTest = false;
    bool savedNormalize = false;
    bool savedLighting = false;
    bool savedLights[kLightCount] = {}; // GL_LIGHT1 + i was on
    int32_t triangleCount = 0;
    const unsigned char* vertices = nullptr;  // 9 doubles per triangle
    const unsigned char* normals = nullptr;   // 9 doubles per triangle
    const unsigned char* texCoords = nullptr; // 6 doubles per triangle
    std::string textureSource;                // pack name, or the whole dynamic texture name
    const unsigned char* textureName = nullptr;
    GLuint texture = 0;
    bool dynamicTexture = false;
    double savedModelview[16] = {};
    // The box around the model's vertices, found when the part is read; told: the part has
    // vertices and all of them are finite.
    bool boxTold = false;
    double boxLow[3] = {};
    double boxHigh[3] = {};
};

// The model's parts in file order; no parts when the entry is missing or damaged (then any
// texture taken while reading is given back). Takes one pack reference in every case, which
// the caller gives back with releasePack.
std::vector<MeshPart*> readModel(const std::string& packName, const std::string& entryName);
// Starts decoding the first picture the model names (a picture entry of its pack) on a thread of
// its own (decodeEntryPictureAhead), so that reading the model later only uploads it; nothing
// when the model is missing or damaged. Needs no GL context. Takes one pack reference in every
// case, which the caller gives back with releasePack once the model has been read.
void decodeModelPictureAhead(const std::string& packName, const std::string& entryName);
void destroyMeshPart(MeshPart* part); // releases the texture reference and deletes the part

// Draws an opaque part at once, or queues a transparent one. A part whose box lies wholly
// outside the view (every corner beyond one side of it: the spawner's model above the screen,
// a leaf before it falls into sight) puts no pixel on the screen and is neither drawn nor
// queued while sceneState.skipPartsOutsideView is set: the driver is spared its vertices, and
// the program a state needs is made only when something in sight first needs it.
void drawMeshPart(MeshPart& part);
void drawTransparent(); // the parts queued this frame, in queue order
// One queued part with the matrix and render state it was queued with (blended when its
// material is transparent); leaves the modelview matrix at the part's. The caller keeps depth
// writes off around it, as drawTransparent does.
void drawQueuedPart(const MeshPart& part);
