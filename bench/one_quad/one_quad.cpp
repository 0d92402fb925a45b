// The one-quad program: the ceiling the saver's whole frame is measured against from outside.
// It opens the display exactly as the saver does (SDL video, the full-screen GL mode with its
// 4x multisampling and swap control, the fixed GL state and the projection) and then, until
// SIGTERM, SIGINT or Escape, draws what a program that only shows one picture draws: a clear,
// one full-screen quad with a 2048 x 1024 texture (the size of the background pictures) without
// the depth test, and a swap; the events are drained before each frame, as the saver does.
// It ends with status 0 (so that whatever waits for its exit, the swap counter among them,
// sees a normal end).
#include "display/display.h"
#include "../reference_picture.h"

#include <SDL.h>
#include <GL/gl.h>

#include <csignal>
#include <cstddef>
#include <vector>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

} // namespace

int main(int, char**)
{
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    Display* display = openDisplay(0, 0, 0);
    GLuint picture = makeReferencePicture(2048, 1024);
    // A little larger than the view, 200 units away, where the saver's background lies.
    const double halfWidth = -viewEdgeX(*display, -200.0) * 1.05;
    const double halfHeight = -viewEdgeY(*display, -200.0) * 1.05;
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, picture);
    bool escape = false;
    while (!stopRequested && !escape) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            escape = escape || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) ||
                     event.type == SDL_QUIT;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, -100.0f);
        glBegin(GL_QUADS);
        glTexCoord2d(0.0, 1.0);
        glVertex3d(-halfWidth, -halfHeight, -100.0);
        glTexCoord2d(1.0, 1.0);
        glVertex3d(halfWidth, -halfHeight, -100.0);
        glTexCoord2d(1.0, 0.0);
        glVertex3d(halfWidth, halfHeight, -100.0);
        glTexCoord2d(0.0, 0.0);
        glVertex3d(-halfWidth, halfHeight, -100.0);
        glEnd();
        SDL_GL_SwapBuffers();
    }
    glDeleteTextures(1, &picture);
    closeDisplay(display);
    delete display;
    return 0;
}
