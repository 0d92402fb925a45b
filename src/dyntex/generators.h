// The two procedural generators a dynamic texture name can choose: "Plasma", thin coloured
// contour bands of a moving sum of sines over a grid, and "Fire", a palette-mapped heat field
// that rises and cools by one step per call.
#pragma once

#include <cstdint>
#include <vector>

struct PlasmaColour {
    unsigned char red = 0, green = 0, blue = 0;
};

struct FireState {
    unsigned char palette[256][4] = {};     // RGBA by heat
    std::vector<unsigned char> currentHeat; // stride * rows
    std::vector<unsigned char> nextHeat;    // stride * rows
    int32_t stride = 0;                     // texture width
    int32_t rows = 0;                       // texture height + 3 (three hidden planting rows)
};

void plasmaGenerator(int32_t ticks, int32_t width, int32_t height, unsigned char* pixels, void* userData);
void fireGenerator(int32_t ticks, int32_t width, int32_t height, unsigned char* pixels, void* userData);
void initFireState(FireState& state, int32_t width, int32_t height);
void releaseFireState(void* state); // frees both heat buffers and the record
void fillPaletteRamp(FireState& state, uint8_t from, uint8_t to, uint8_t startRed, uint8_t startGreen,
                     uint8_t startBlue, uint8_t startAlpha, uint8_t endRed, uint8_t endGreen, uint8_t endBlue,
                     uint8_t endAlpha);
