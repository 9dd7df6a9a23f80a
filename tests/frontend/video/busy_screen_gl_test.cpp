// The busy screen drawn on a real OpenGL 3.3 context: its background and
// dots in the window's own framebuffer, read back, and the OpenGL state it
// puts back, also when the calls outside the loader's table are missing.
#include "tests/frontend/video/gl_window_fixture.h"

#include "video/busy_screen.h"
#include "video/video.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// An offscreen colour buffer that stands for whatever the interface had
// bound when the busy screen began.
class BusyScreenGl : public gltest::GlWindowTest
{
protected:
    void SetUp() override
    {
        gltest::GlWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        texture_ = cx::VideoOut::createTextureRGBA(std::vector<uint8_t>(16 * 16 * 4, 0).data(), 16, 16);
        ASSERT_NE(texture_, 0u);
        calls().genFramebuffers(1, &framebuffer_);
        calls().bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        calls().framebufferTexture2D(GL_FRAMEBUFFER, 0x8CE0 /* GL_COLOR_ATTACHMENT0 */, GL_TEXTURE_2D, texture_, 0);
        ASSERT_EQ(calls().checkFramebufferStatus(GL_FRAMEBUFFER), (GLenum)0x8CD5 /* GL_FRAMEBUFFER_COMPLETE */);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override
    {
        if (framebuffer_)
            calls().deleteFramebuffers(1, &framebuffer_);
        cx::VideoOut::destroyTexture(texture_);
        gltest::GlWindowTest::TearDown();
    }

    // The state the interface left: a scissor box, a viewport and a clear
    // colour of its own, its framebuffer bound.
    void SetInterfaceState(bool scissorOn)
    {
        calls().bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        if (scissorOn)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
        glScissor(1, 2, 3, 4);
        glViewport(5, 6, 7, 8);
        glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    }

    void ExpectStateBack(bool scissorOn, const float clear[4])
    {
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), scissorOn ? GL_TRUE : GL_FALSE);
        GLint box[4] = {}, viewport[4] = {}, drawn = -1;
        glGetIntegerv(GL_SCISSOR_BOX, box);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
        EXPECT_EQ(box[0], 1);
        EXPECT_EQ(box[1], 2);
        EXPECT_EQ(box[2], 3);
        EXPECT_EQ(box[3], 4);
        EXPECT_EQ(viewport[0], 5);
        EXPECT_EQ(viewport[1], 6);
        EXPECT_EQ(viewport[2], 7);
        EXPECT_EQ(viewport[3], 8);
        EXPECT_EQ((GLuint)drawn, framebuffer_);
        GLfloat colour[4] = {-1, -1, -1, -1};
        calls().getFloatv(GL_COLOR_CLEAR_VALUE, colour);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(colour[i], clear[i], 1e-6) << "clear colour " << i;
    }

    // The default framebuffer's pixels, bottom row first.
    std::vector<uint8_t> WindowPixels()
    {
        calls().bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        std::vector<uint8_t> pixels((size_t)gltest::kWindowSize * gltest::kWindowSize * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, gltest::kWindowSize, gltest::kWindowSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    GLuint texture_ = 0;
    GLuint framebuffer_ = 0;
};

bool BusyGrey(const uint8_t *p, float r, float g, float b)
{
    auto near = [](uint8_t got, float want) { return std::abs((int)got - (int)(want * 255.0f + 0.5f)) <= 1; };
    return near(p[0], r) && near(p[1], g) && near(p[2], b) && p[3] == 255;
}

// Every pixel of the 100 x 100 window: a dot's 4 x 4 square in its grey,
// the background elsewhere.
void ExpectBusyPicture(const std::vector<uint8_t> &pixels, int lit)
{
    const int corners[8][2] = {{60, 48}, {56, 56}, {48, 60}, {40, 56}, {36, 48}, {40, 40}, {48, 36}, {56, 40}};
    int wrong = 0;
    for (int y = 0; y < gltest::kWindowSize; ++y)
        for (int x = 0; x < gltest::kWindowSize; ++x) {
            int dot = -1;
            for (int i = 0; i < 8; ++i)
                if (x >= corners[i][0] && x < corners[i][0] + 4 && y >= corners[i][1] && y < corners[i][1] + 4)
                    dot = i;
            const uint8_t *p = pixels.data() + ((size_t)y * gltest::kWindowSize + x) * 4;
            const float grey = dot == lit ? 0.9f : 0.3f;
            const bool ok = dot < 0 ? BusyGrey(p, 0.06f, 0.06f, 0.07f) : BusyGrey(p, grey, grey, grey);
            if (!ok && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " (dot " << dot << ") is " << (int)p[0] << ","
                              << (int)p[1] << "," << (int)p[2] << "," << (int)p[3];
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(BusyScreenGl, DrawsIntoTheWindowAndPutsTheStateBack)
{
    for (bool scissorOn : {false, true}) {
        SCOPED_TRACE(scissorOn ? "scissor test on" : "scissor test off");
        SetInterfaceState(scissorOn);
        cx::VideoOut video;
        video.drawBusy(gltest::kWindowSize, gltest::kWindowSize, 0.0);
        ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        const float clear[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        ExpectStateBack(scissorOn, clear);
        ExpectBusyPicture(WindowPixels(), 0);
        // The interface's own framebuffer was not drawn into.
        calls().bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        EXPECT_TRUE(BusyGrey(Pixel(8, 8).data(), 0.0f, 0.0f, 1.0f));
    }
}

TEST_F(BusyScreenGl, TheLightMovesOnWithTheTime)
{
    SetInterfaceState(false);
    cx::VideoOut video;
    video.drawBusy(gltest::kWindowSize, gltest::kWindowSize, 0.35);
    ExpectBusyPicture(WindowPixels(), 3);
}

TEST_F(BusyScreenGl, WithoutTheOptionalCallsOnlyTheirStepsAreLeftOut)
{
    SetInterfaceState(false);
    cx::drawBusyScreen(gltest::kWindowSize, gltest::kWindowSize, 0.0, nullptr, nullptr);
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // No clear colour could be saved: opaque black goes back.
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ExpectStateBack(false, black);
    // No framebuffer switch: the busy screen went where the interface drew.
    calls().bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    EXPECT_TRUE(BusyGrey(Pixel(8, 8).data(), 0.06f, 0.06f, 0.07f));
}

TEST_F(BusyScreenGl, NoSizeDrawsNothing)
{
    SetInterfaceState(true);
    cx::VideoOut video;
    video.drawBusy(0, gltest::kWindowSize, 0.0);
    video.drawBusy(gltest::kWindowSize, -5, 0.0);
    const float clear[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    ExpectStateBack(true, clear);
    calls().bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    EXPECT_TRUE(BusyGrey(Pixel(8, 8).data(), 0.0f, 0.0f, 1.0f));
}

}  // namespace
