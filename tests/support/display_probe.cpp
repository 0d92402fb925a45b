// Opens the saver's display on the X server named by DISPLAY and prints what the GL tests
// check, one "name value..." line each, then closes it. openDisplay ends the process on a
// failure, so the tests run this in a child process, under a server of the size they want.
// Arguments: width height bits (default 0 0 0, the desktop's mode).
#include "display/display.h"

#include <SDL.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Doubles are printed with %.17g so that they convert back exactly and tests can compare exact
// values.
static void printValues(const char* name, const double* values, int count)
{
    std::printf("%s", name);
    for (int i = 0; i < count; ++i)
        std::printf(" %.17g", values[i]);
    std::printf("\n");
}

// Prints one line, such as "viewport 0 0 800 600".
static void printInts(const char* name, const GLint* values, int count)
{
    std::printf("%s", name);
    for (int i = 0; i < count; ++i)
        std::printf(" %d", values[i]);
    std::printf("\n");
}

// Prints 1 if the capability is enabled, else 0.
static void printEnabled(const char* name, GLenum capability)
{
    std::printf("%s %d\n", name, glIsEnabled(capability) ? 1 : 0);
}

static void printInteger(const char* name, GLenum what)
{
    GLint value = 0;
    glGetIntegerv(what, &value);
    printInts(name, &value, 1);
}

int main(int argc, char** argv)
{
    // atoi gives 0 for a missing or non-numeric argument, which asks for the desktop mode just
    // like the defaults do.
    int width = argc > 1 ? std::atoi(argv[1]) : 0;
    int height = argc > 2 ? std::atoi(argv[2]) : 0;
    int bits = argc > 3 ? std::atoi(argv[3]) : 0;
    Display* display = openDisplay(width, height, bits);

    // Reports the mode the display actually took, which may differ from the request, for example
    // when 0 asked for the desktop's mode.
    GLint mode[3] = {display->width, display->height, display->bits};
    printInts("mode", mode, 3);
    const SDL_Surface* surface = SDL_GetVideoSurface();
    // Only the OpenGL and fullscreen bits of the surface flags are kept. The fullscreenFlags line
    // prints the same mask, so tests can compare the two without knowing SDL's constants.
    GLint surfaceInfo[3] = {surface ? surface->w : 0, surface ? surface->h : 0,
                            surface ? static_cast<GLint>(surface->flags & (SDL_OPENGL | SDL_FULLSCREEN)) : 0};
    printInts("surface", surfaceInfo, 3);
    std::printf("fullscreenFlags %d\n", static_cast<int>(SDL_OPENGL | SDL_FULLSCREEN));
    // SDL_QUERY reads the cursor's state without changing it.
    std::printf("cursorShown %d\n", SDL_ShowCursor(SDL_QUERY));

    printValues("corner", display->cornerPoint, 3);
    // Each edge line gives a depth followed by viewEdgeX and viewEdgeY at that depth, sampled at
    // negative, positive and zero depths.
    const double depths[] = {-100.0, 100.0, 0.0, -211.0, 183.0};
    for (double z : depths) {
        double edges[3] = {z, viewEdgeX(*display, z), viewEdgeY(*display, z)};
        printValues("edge", edges, 3);
    }

    printEnabled("texture2D", GL_TEXTURE_2D);
    printEnabled("depthTest", GL_DEPTH_TEST);
    printEnabled("blend", GL_BLEND);
    printEnabled("alphaTest", GL_ALPHA_TEST);
    printEnabled("lighting", GL_LIGHTING);
    printEnabled("vertexArray", GL_VERTEX_ARRAY);
    printEnabled("normalArray", GL_NORMAL_ARRAY);
    printEnabled("texCoordArray", GL_TEXTURE_COORD_ARRAY);
    printEnabled("colorArray", GL_COLOR_ARRAY);
    printInteger("depthFunc", GL_DEPTH_FUNC);
    printInteger("depthWriteMask", GL_DEPTH_WRITEMASK);
    printInteger("blendSrc", GL_BLEND_SRC);
    printInteger("blendDst", GL_BLEND_DST);
    printInteger("alphaFunc", GL_ALPHA_TEST_FUNC);
    printInteger("shadeModel", GL_SHADE_MODEL);
    printInteger("perspectiveHint", GL_PERSPECTIVE_CORRECTION_HINT);
    printInteger("matrixMode", GL_MATRIX_MODE);
    printInteger("lightModelColorControl", GL_LIGHT_MODEL_COLOR_CONTROL);
    printInteger("sampleBuffers", GL_SAMPLE_BUFFERS);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    printInts("viewport", viewport, 4);
    // The 16-slot buffer fits a matrix and is reused for the smaller queries, of which only the
    // first count values are printed.
    GLdouble value[16];
    glGetDoublev(GL_ALPHA_TEST_REF, value);
    printValues("alphaRef", value, 1);
    glGetDoublev(GL_COLOR_CLEAR_VALUE, value);
    printValues("clearColor", value, 4);
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, value);
    printValues("clearDepth", value, 1);
    glGetDoublev(GL_MODELVIEW_MATRIX, value);
    // GL returns matrices in column-major order, so the 16 values are printed in that order.
    printValues("modelview", value, 16);
    glGetDoublev(GL_PROJECTION_MATRIX, value);
    printValues("projection", value, 16);
    // glGetString may return null, and then the extension is reported as 0.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    std::printf("separateSpecularExtension %d\n",
                extensions && std::strstr(extensions, "GL_EXT_separate_specular_color") ? 1 : 0);
    // glGetError is read last, so it reports a recorded error from the display setup or from any
    // of the queries above.
    std::printf("glError %d\n", static_cast<int>(glGetError()));
    // In the tests stdout is a file and so fully buffered; flushing writes every line out before
    // the display is closed.
    std::fflush(stdout);

    closeDisplay(display);
    delete display;
    return 0;
}
