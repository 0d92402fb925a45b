// The "Plasma" picture computed literally: six sines per pixel, summed left to right. Slow on
// purpose; the unit tests and the benchmark hold the product's generator against it. Not part of
// the product.
#pragma once

#include "dyntex/generators.h"

#include <cmath>
#include <cstdint>

inline void plasmaReference(int32_t ticks, int32_t width, int32_t height, unsigned char* pixels,
                            const PlasmaColour& colour)
{
    const double t = ticks;
    const double kx = 6.28 / width;
    const double ky = 6.28 / height;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const double s = std::sin(kx * x - 0.00012 * t) + std::sin(2 * kx * x - 0.00024 * t) +
                             std::sin(4 * kx * x - 0.0048 * t) + std::sin(ky * y - 0.00012 * t) +
                             std::sin(2 * ky * y - 0.00024 * t) + std::sin(4 * ky * y - 0.0048 * t);
            const double v = s * 21 + 128;
            const unsigned char b = static_cast<unsigned char>(static_cast<int16_t>(v));
            const unsigned char d = static_cast<unsigned char>(b - 120);
            unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
            p[0] = static_cast<unsigned char>(colour.red + d);
            p[1] = static_cast<unsigned char>(colour.green + d);
            p[2] = static_cast<unsigned char>(colour.blue + d);
            const signed char sb = static_cast<signed char>(b);
            p[3] = (sb >= 121 && sb <= 126) ? 255 : 0;
            if (x % 16 == 0 || y % 16 == 0 || x == width - 1 || y == height - 1) {
                p[1] = 127;
                p[3] = 255;
            }
        }
    }
}
