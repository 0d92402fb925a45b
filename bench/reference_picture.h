// The picture of the frame's ceiling, the same for the in-process reference of bench_frame and
// for the one-quad program: smooth gradients, so that every texel is read and filtered as a
// photograph's is, made into a texture with linear filtering in the current GL context.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <vector>

inline GLuint makeReferencePicture(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x / 8);
            p[1] = static_cast<unsigned char>(y / 4);
            p[2] = static_cast<unsigned char>((x + y) / 12);
            p[3] = 255;
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return texture;
}
