// The full-screen mode's loop: drain the events, draw a frame, repeat. Escape (or mouse
// motion after 3000 ms, when the settings allow it) kills both roots; frames go on until the
// scene graph has taken both trees down, then the scene, settings and display are released.
#pragma once

#include <SDL.h>

void runMainLoop();
bool renderFrame();
// Handles one event; true when it asked the scene to quit.
bool handleEvent(const SDL_Event& event, bool& quitting);
