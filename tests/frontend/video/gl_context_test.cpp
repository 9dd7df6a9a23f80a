// The OpenGL start-up check: which version texts pass, the texts the user is
// shown for the others, and the check without a current context.
#include "video/gl_context.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <string>

namespace {

// Builds the exact text the check is expected to give the user for a refused version text; the
// no-context case passes "no current OpenGL context" in place of a version.
std::string GlContextRefusalFor(const char *version)
{
    return std::string("Corvane requires desktop OpenGL 3.3 or newer; this driver provides ") + version +
           ". Use a compatible graphics driver or a software OpenGL implementation.";
}

TEST(GlContext, VersionTexts)
{
    // Accepted texts start with a major and a minor number, and the minor is compared as a number,
    // so "3.10" passes; "4" and "4." lack a minor and fail, as does a text starting with "OpenGL
    // ES".
    const struct {
        const char *version;
        bool accepted;
    } cases[] = {
        {"4.6 (Core Profile) Mesa 22.3.6", true},
        {"3.3.0", true},
        {"3.3 (Core Profile) Mesa 22.3.6", true},
        {"3.10", true},
        {"10.0", true},
        {"3.2 Mesa 22.3.6", false},
        {"2.1 Mesa 10.0", false},
        {"OpenGL ES 3.2", false},
        {"4", false},
        {"4.", false},
        {"", false},
    };
    for (const auto &c : cases) {
        // Preset so that an accepted text shows the check left the refusal alone.
        std::string refusal = "untouched";
        EXPECT_EQ(cx::openGLVersionAccepted(c.version, refusal), c.accepted) << c.version;
        if (c.accepted)
            EXPECT_EQ(refusal, "untouched") << c.version;
        else
            EXPECT_EQ(refusal, GlContextRefusalFor(c.version));
    }
    std::string refusal;
    // A null version text is the no-context case.
    EXPECT_FALSE(cx::openGLVersionAccepted(nullptr, refusal));
    EXPECT_EQ(refusal, GlContextRefusalFor("no current OpenGL context"));
}

// SDL's dummy video driver offers no OpenGL at all: nothing can be asked.
TEST(GlContext, WithoutAContextTheCheckFailsWithTheUsersText)
{
    // Set before SDL_Init so the dummy driver is chosen, and reset after SDL_Quit so later tests
    // get the normal driver.
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    testing::internal::CaptureStderr();
    const bool loaded = cx::initOpenGLLoader();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string error = SDL_GetError();
    SDL_Quit();
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error, GlContextRefusalFor("no current OpenGL context"));
    // Two lines: the driver line with every field "unavailable", then the refusal after the same
    // "[gl] " prefix.
    EXPECT_EQ(err, "[gl] version=unavailable; vendor=unavailable; renderer=unavailable\n[gl] " +
                       GlContextRefusalFor("no current OpenGL context") + "\n");
}

}  // namespace
