// The floor of start-up time and memory on this machine: opens the display exactly as the saver
// does (SDL video, the GL mode with its multisampling, the fixed GL state and the projection),
// swaps one frame cleared to grey, so that a watcher of the screen sees it, and waits to be
// killed. What the saver takes beyond this is its own: packs, textures, the scene.
#include "display/display.h"

#include <SDL.h>
#include <GL/gl.h>

int main(int, char**)
{
    openDisplay(0, 0, 0);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapBuffers();
    for (;;) {
        SDL_PumpEvents();
        SDL_Delay(100);
    }
}
