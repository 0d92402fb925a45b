#include "support/gl_window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

// The test window carries the baseline GL state every module draws under.
TEST(GlTestWindow, CarriesTheBaselineState)
{
    GlTestWindow window(32, 32);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
}
