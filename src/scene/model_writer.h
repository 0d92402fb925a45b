// Writes models in the format the saver reads: a prefix byte (0xFF adds an int32 that is read
// past), an int32 part count, then per part: int32 name length N, N bytes of zero-terminated
// texture name, an 80-byte header block, a 60-byte material block, int32 triangle count T, a
// reserved byte, then T x 3 positions, T x 3 normals (x, y, z doubles) and T x 3 texture
// coordinates (s, t doubles). Used by the content generator, the tools and the tests.
#pragma once

#include <string>
#include <vector>

struct ModelMaterial {
    bool alphaTest = false;
    bool transparent = false;
    float ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 0.0f;
};

struct ModelVertex {
    double position[3] = {0.0, 0.0, 0.0};
    double normal[3] = {0.0, 0.0, 1.0};
    double texCoord[2] = {0.0, 0.0};
};

struct ModelPartSource {
    std::string textureName; // a picture entry of the same pack, or a dynamic name ("x#Fire64,64")
    ModelMaterial material;
    std::vector<ModelVertex> vertices; // three per triangle
};

std::vector<unsigned char> encodeModel(const std::vector<ModelPartSource>& parts, bool lengthPrefix = false);

// The part of a picture a quad shows: s from s0 to s1 left to right, t from t0 at the quad's
// top to t1 at its bottom (pictures are stored top row first).
struct TextureWindow {
    double s0 = 0.0, t0 = 0.0, s1 = 1.0, t1 = 1.0;
};

// A flat rectangle in the xy plane facing +z, from (x0, y0) to (x1, y1), showing the window of
// the texture (the whole of it unless told). Two triangles.
ModelPartSource makeQuadPart(const std::string& textureName, double x0, double y0, double x1, double y1,
                             const ModelMaterial& material, const TextureWindow& window = TextureWindow());
