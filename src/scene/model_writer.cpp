#include "scene/model_writer.h"

#include <cstdint>
#include <cstring>

static void putBytes(std::vector<unsigned char>& out, const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

static void putI32(std::vector<unsigned char>& out, int32_t value)
{
    uint32_t u = static_cast<uint32_t>(value);
    unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                          static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    putBytes(out, b, 4);
}

std::vector<unsigned char> encodeModel(const std::vector<ModelPartSource>& parts, bool lengthPrefix)
{
    std::vector<unsigned char> out;
    if (lengthPrefix) {
        out.push_back(0xFF);
        putI32(out, 0);
    } else {
        out.push_back(0);
    }
    putI32(out, static_cast<int32_t>(parts.size()));
    for (const ModelPartSource& part : parts) {
        putI32(out, static_cast<int32_t>(part.textureName.size() + 1));
        putBytes(out, part.textureName.c_str(), part.textureName.size() + 1);
        out.insert(out.end(), 80, 0); // header block

        unsigned char material[60] = {0};
        material[0] = part.material.alphaTest ? 1 : 0;
        material[1] = part.material.transparent ? 1 : 0;
        std::memcpy(material + 4, part.material.ambient, 16);
        std::memcpy(material + 20, part.material.diffuse, 16);
        std::memcpy(material + 36, part.material.specular, 16);
        std::memcpy(material + 52, &part.material.shininess, 4);
        putBytes(out, material, sizeof material);

        int32_t triangles = static_cast<int32_t>(part.vertices.size() / 3);
        putI32(out, triangles);
        out.push_back(0); // reserved
        size_t count = static_cast<size_t>(triangles) * 3;
        for (size_t i = 0; i < count; ++i)
            putBytes(out, part.vertices[i].position, sizeof(double) * 3);
        for (size_t i = 0; i < count; ++i)
            putBytes(out, part.vertices[i].normal, sizeof(double) * 3);
        for (size_t i = 0; i < count; ++i)
            putBytes(out, part.vertices[i].texCoord, sizeof(double) * 2);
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
    ModelVertex bottomLeft = vertex(x0, y0, window.s0, window.t1);
    ModelVertex bottomRight = vertex(x1, y0, window.s1, window.t1);
    ModelVertex topRight = vertex(x1, y1, window.s1, window.t0);
    ModelVertex topLeft = vertex(x0, y1, window.s0, window.t0);
    part.vertices = {bottomLeft, bottomRight, topRight, bottomLeft, topRight, topLeft};
    return part;
}
