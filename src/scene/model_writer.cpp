/*
 * Turns model parts into the byte layout model_writer.h describes, and builds the two-triangle
 * quad parts the content generator and tools place in models. encodeModel writes every part's
 * blocks in order, with all positions, then all normals, then all texture coordinates as three
 * separate runs.
 */
#include "scene/model_writer.h"

#include "resources/byte_writer.h"

#include <cstdint>

std::vector<unsigned char> encodeModel(const std::vector<ModelPartSource>& parts, bool lengthPrefix)
{
    std::vector<unsigned char> out;
    // With the prefix, 0xFF is followed by an int32 zero that the reader skips; without it, a
    // single zero byte stands alone.
    if (lengthPrefix) {
        out.push_back(0xFF);
        putI32(out, 0);
    } else {
        out.push_back(0);
    }
    putI32(out, static_cast<int32_t>(parts.size()));
    for (const ModelPartSource& part : parts) {
        // The length counts the terminating zero, so "leaf" is written as 5 followed by five
        // bytes.
        putI32(out, static_cast<int32_t>(part.textureName.size() + 1));
        putBytes(out, part.textureName.c_str(), part.textureName.size() + 1);
        out.insert(out.end(), 80, 0); // header block

        // The 60-byte material block: two flags, two bytes of padding, 13 floats, four bytes of padding.
        putU8(out, part.material.alphaTest ? 1 : 0);
        putU8(out, part.material.transparent ? 1 : 0);
        putU16(out, 0);
        for (const float* colour : {part.material.ambient, part.material.diffuse, part.material.specular})
            for (int i = 0; i < 4; ++i)
                putF32(out, colour[i]);
        putF32(out, part.material.shininess);
        putU32(out, 0);

        // Only whole triangles are written: seven vertices give 2 triangles, and the seventh
        // vertex is dropped.
        int32_t triangles = static_cast<int32_t>(part.vertices.size() / 3);
        putI32(out, triangles);
        out.push_back(0); // reserved
        size_t count = static_cast<size_t>(triangles) * 3;
        // Positions, normals and texture coordinates go in three separate passes over the same
        // vertices rather than interleaved, because a reader can then point straight at each run
        // as one array.
        for (size_t i = 0; i < count; ++i)
            for (double value : part.vertices[i].position)
                putF64(out, value);
        for (size_t i = 0; i < count; ++i)
            for (double value : part.vertices[i].normal)
                putF64(out, value);
        for (size_t i = 0; i < count; ++i)
            for (double value : part.vertices[i].texCoord)
                putF64(out, value);
    }
    return out;
}

ModelPartSource makeQuadPart(const std::string& textureName, double x0, double y0, double x1, double y1,
                             const ModelMaterial& material, const TextureWindow& window)
{
    ModelPartSource part;
    part.textureName = textureName;
    part.material = material;
    auto vertex = [](double x, double y, double s, double t) {
        ModelVertex v;
        v.position[0] = x;
        v.position[1] = y;
        v.texCoord[0] = s;
        v.texCoord[1] = t;
        return v;
    };
    // t1 belongs to the bottom edge because pictures are stored top row first; the corners run
    // counter-clockwise seen from +z, matching the default normal (0, 0, 1).
    ModelVertex bottomLeft = vertex(x0, y0, window.s0, window.t1);
    ModelVertex bottomRight = vertex(x1, y0, window.s1, window.t1);
    ModelVertex topRight = vertex(x1, y1, window.s1, window.t0);
    ModelVertex topLeft = vertex(x0, y1, window.s0, window.t0);
    // The two triangles share the bottom-left to top-right diagonal.
    part.vertices = {bottomLeft, bottomRight, topRight, bottomLeft, topRight, topLeft};
    return part;
}
