// The OpenGL start-up check with a real OpenGL 3.3 core context current:
// the driver line, the loader's table and the calls outside it.
#include "tests/frontend/video/gl_window_fixture.h"

#include "video/gl_context.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using GlContextOnWindow = gltest::GlWindowTest;

TEST_F(GlContextOnWindow, AcceptsTheContextLogsTheDriverAndFillsTheTable)
{
    testing::internal::CaptureStderr();
    const bool loaded = cx::initOpenGLLoader();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << err;
    // One line: the version the context reports, then its vendor and
    // renderer.
    const std::string version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    const std::string vendor = reinterpret_cast<const char *>(glGetString(GL_VENDOR));
    const std::string renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    EXPECT_EQ(err, "[gl] version=" + version + "; vendor=" + vendor + "; renderer=" + renderer + "\n");
    std::string refusal;
    EXPECT_TRUE(cx::openGLVersionAccepted(version.c_str(), refusal)) << refusal;
    // The renderer's table and the two calls outside it.
    EXPECT_NE(glGenTextures, nullptr);
    EXPECT_NE(glTexSubImage2D, nullptr);
    EXPECT_NE(glScissor, nullptr);
    EXPECT_NE(cx::gl::bindFramebuffer(), nullptr);
    EXPECT_NE(cx::gl::getFloatv(), nullptr);
}

}  // namespace
