#include "support/gl_window.h"

#include <SDL.h>
#include <GL/gl.h>
#include <stdexcept>
#include <stdlib.h>

GlTestWindow::GlTestWindow(int width, int height, bool multisample)
{
    // A virtual X server resets when its last client leaves and turns new connections away while
    // it does; with test programs running side by side, one may knock during another's exit. Stay
    // on X11 (SDL would otherwise fall back to a driver without OpenGL) and knock again.
    setenv("SDL_VIDEODRIVER", "x11", 0);
    int tries = 0;
    while (SDL_Init(SDL_INIT_VIDEO) < 0) {
        if (++tries == 40)
            throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
        SDL_Quit();
        SDL_Delay(50);
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? 4 : 0);
    if (!SDL_SetVideoMode(width, height, 32, SDL_OPENGL))
        throw std::runtime_error(std::string("SDL_SetVideoMode: ") + SDL_GetError());
    display.width = width;
    display.height = height;
    display.bits = 32;
    applyFixedGlState();
    setupProjection(display, width, height);
    open = true;
}

GlTestWindow::~GlTestWindow()
{
    SDL_Quit();
}

void readPixel(int x, int y, unsigned char rgba[4])
{
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

std::vector<unsigned char> readWindow(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::vector<unsigned char> readTexture(unsigned int texture, int& width, int& height)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    width = w;
    height = h;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!pixels.empty())
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
